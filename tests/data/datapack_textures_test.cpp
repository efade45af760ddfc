// The shared textures in stg00.dat: sizes, and pictures where the game cuts them.
#include <gtest/gtest.h>

#include <string>

#include "datapack_support.h"

namespace datapack_test {
namespace {

// A missing or undecodable texture gives an image of width 0, so the tests below that look at
// pixels first assert the width.
Image packImage(const std::string& name) { return decodePng(packFile(name)); }

TEST(DataTextures, EveryTextureDecodesAtItsSize) {
    struct Case {
        const char* name;
        int w, h;
    } cases[] = {
        {"sprite.png", 1024, 1024},    {"font.png", 512, 128},     {"tachigra.png", 1024, 1024},
        {"backLoading.png", 640, 480}, {"backOP.png", 1024, 1024}, {"magic00.png", 512, 512},
        {"magic01.png", 512, 512},     {"magic02.png", 512, 512},  {"magic03.png", 512, 512},
        {"magic04.png", 512, 512},     {"magic05.png", 512, 512},  {"icon.png", 64, 64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Image img = packImage(c.name);
        EXPECT_EQ(img.width, c.w);
        EXPECT_EQ(img.height, c.h);
    }
}

// The cell of character c in a SpriteText font grid: 32 cells a row from the first cell.
struct Cell {
    // y counts in the 512-pixel texture and not in font.png itself; the test subtracts kBand
    // before it looks at pixels.
    int x, y, w, h;
};
// c must not lie before the grid's first character. For the small font 'A' is 65 - 32 = 33, column
// 1 of row 1, so its cell starts at x 16, y 384 + 20 = 404.
Cell glyphCell(Cell first, int c, bool digitsOnly) {
    const int k = c - (digitsOnly ? '0' : ' ');
    return {first.x + (k % 32) * first.w, first.y + (k / 32) * first.h, first.w, first.h};
}

TEST(DataTextures, FontCellsHoldGlyphsWhereSpriteTextLooks) {
    const Image font = packImage("font.png");
    ASSERT_EQ(font.width, 512);
    constexpr int kBand = 384;  // font.png lies at y 384 of the 512 texture
    struct Font {
        const char* name;
        Cell first;
        bool digits;
        int from, to;
    } fonts[] = {
        {"small", {0, 384, 16, 20}, false, '!', '~'},
        {"medium", {0, 448, 16, 26}, true, '0', '9'},
        {"large", {256, 448, 24, 40}, true, '0', '9'},
    };
    // The small font fills three rows of 20 and ends at y 444, above the digits at 448. It starts
    // at '!' because the space has no ink and is checked separately below.
    for (const Font& f : fonts) {
        for (int c = f.from; c <= f.to; ++c) {
            const Cell cell = glyphCell(f.first, c, f.digits);
            SCOPED_TRACE(std::string(f.name) + " '" + static_cast<char>(c) + "'");
            EXPECT_GT(font.inked(cell.x, cell.y - kBand, cell.w, cell.h), 4);
            // Comparing with the glyph before it catches one picture repeated over several cells,
            // which the ink count alone would let through.
            if (c > f.from) {
                const Cell prev = glyphCell(f.first, c - 1, f.digits);
                EXPECT_FALSE(
                    font.same(cell.x, cell.y - kBand, prev.x, prev.y - kBand, cell.w, cell.h));
            }
        }
    }
    // the space shows nothing: its cell may stay empty, but it must not bleed into its neighbour
    EXPECT_EQ(font.inked(0, 0, 16, 20), 0);
    // name entry buttons and the menu cursor
    EXPECT_GT(font.inked(160, 448 - kBand, 64, 16), 100);
    // The medium digits end at x 160 and the large ones begin at 256; between them sit two 64 x 16
    // buttons, one above the other, and the 32 x 26 cursor.
    EXPECT_GT(font.inked(160, 464 - kBand, 64, 16), 100);
    EXPECT_FALSE(font.same(160, 448 - kBand, 160, 464 - kBand, 64, 16));
    EXPECT_GT(font.inked(224, 448 - kBand, 32, 26), 50);
}

TEST(DataTextures, PortraitSheetHoldsEveryFrameOfTheSixCharacters) {
    const Image sheet = packImage("tachigra.png");
    ASSERT_EQ(sheet.width, 1024);
    for (int k = 0; k < 6; ++k) {
        SCOPED_TRACE(k);
        // Blocks of 320 x 320, three to a row: character 4 starts at (320, 320). Inside a block
        // the body takes 256 rows and the strips below it 20, 26 and 16, which makes 318 and stays
        // within the block.
        const int bx = 320 * (k % 3), by = 320 * (k / 3);
        EXPECT_GT(sheet.inked(bx, by, 160, 256), 160 * 256 / 2) << "body";
        EXPECT_GT(sheet.inked(bx + 160, by, 160, 256), 160 * 256 / 2) << "second colours";
        EXPECT_FALSE(sheet.same(bx, by, bx + 160, by, 160, 256));
        for (int n = 0; n < 4; ++n) EXPECT_GT(sheet.inked(bx + 60 * n, by + 256, 60, 20), 10);
        // All four cells need ink, but just the first three are compared with each other below.
        for (int n = 0; n < 4; ++n) EXPECT_GT(sheet.inked(bx + 50 * n, by + 276, 50, 26), 10);
        for (int n = 0; n < 6; ++n) EXPECT_GT(sheet.inked(bx + 28 * n, by + 302, 28, 16), 5);
        // open, half shut and shut eyes differ, as do the mouth frames of one cycle
        EXPECT_FALSE(sheet.same(bx, by + 276, bx + 50, by + 276, 50, 26));
        EXPECT_FALSE(sheet.same(bx + 50, by + 276, bx + 100, by + 276, 50, 26));
        // Frames are compared with their direct predecessor, so a cycle may show the same picture
        // again later.
        for (int n = 1; n < 6; ++n) {
            EXPECT_FALSE(sheet.same(bx + 28 * (n - 1), by + 302, bx + 28 * n, by + 302, 28, 16));
        }
    }
}

TEST(DataTextures, MagicCirclesFillThreeQuartersAndLeaveTheFourth) {
    for (int k = 0; k < 6; ++k) {
        char name[16];
        // The two-digit number gives magic00.png to magic05.png, 11 characters and the terminator,
        // which fits in 16.
        std::snprintf(name, sizeof name, "magic%02d.png", k);
        SCOPED_TRACE(name);
        const Image img = packImage(name);
        ASSERT_EQ(img.width, 512);
        EXPECT_GT(img.inked(0, 0, 256, 256), 5000);
        EXPECT_GT(img.inked(256, 0, 256, 256), 5000);
        EXPECT_GT(img.inked(0, 256, 256, 256), 5000);
        // The lower right quarter must be fully transparent: a single pixel with alpha above 0
        // fails.
        EXPECT_EQ(img.inked(256, 256, 256, 256), 0);
    }
}

TEST(DataTextures, LoadingAndOpeningPicturesCoverWhatTheScenesShow) {
    const Image loading = packImage("backLoading.png");
    ASSERT_EQ(loading.width, 640);
    // inked counts pixels with alpha above 0, so equality with the area means that no pixel is
    // fully transparent.
    EXPECT_EQ(loading.inked(0, 0, 640, 480), 640 * 480);  // the wipe's tiles are opaque

    const Image op = packImage("backOP.png");
    ASSERT_EQ(op.width, 1024);
    EXPECT_EQ(op.inked(0, 0, 1024, 480), 1024 * 480);  // the backdrop scrolls to x 1024
    EXPECT_GT(op.inked(0, 512, 320, 80), 1000);        // logo
    // Three strips of 48 rows start at y 604, 652 and 700, below the logo, which ends at 592.
    // Neighbouring strips must differ, so one picture cannot stand in for the next.
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        EXPECT_GT(op.inked(0, 604 + 48 * k, 640, 48), 1000);
        if (k > 0) {
            EXPECT_FALSE(op.same(0, 604 + 48 * (k - 1), 0, 604 + 48 * k, 640, 48));
        }
    }
}

}  // namespace
}  // namespace datapack_test
