/*
 * Draws layouts into an in-memory frame and judges the pixels. The fixture starts the engine on a
 * zip with one group, two texts and a rectangle; the tests change objects, draw, and count bright
 * pixels or strokes. Drawing adds to what is already in the frame, so a test that draws again
 * wipes it to black where old ink would spoil the count.
 */
#include <gtest/gtest.h>
#include <png.h>

#include "qiv/qiv.h"
#include "qiv/qiv_fixture.h"
#include "qiv/software_canvas.h"

namespace {

using qivtest::SoftwareCanvas;

// Line sits in Box, so its text starts at 20, 20 on the screen. The pixel ranges in the tests are
// worked out from these positions and sizes.
constexpr const char* kGlobal =
    "font \"gothic.ttf\"\n"
    "group Box x=20 y=20\n"
    "text Line parent=Box x=0 y=0 w=200 h=64 size=48 color=FFFFFF\n"
    "rect Back x=300 y=300 w=10 h=10 color=FF0000 alpha=128\n"
    "text Typed x=20 y=200 w=300 h=40 size=32 speed=4\n";

class Drawing : public qivtest::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        const std::string font = qivtest::japaneseFontPath();
        ASSERT_FALSE(font.empty()) << "fonts-ipafont-gothic is part of the set-up";
        qivtest::ZipWriter zip;
        zip.add("global.lay", std::string(kGlobal));
        zip.add("gothic.ttf", qivtest::readWhole(font));
        ASSERT_TRUE(start(zip, &canvas));
    }

    // Runs of ink (red above 128) along one column, top to bottom, inside [y0, y1).
    int inkRuns(int x, int y0, int y1) const {
        int runs = 0;
        bool in = false;
        for (int y = y0; y < y1; ++y) {
            const bool ink = SoftwareCanvas::red(canvas.at(x, y)) > 128;
            if (ink && !in) ++runs;
            in = ink;
        }
        return runs;
    }
    // Uses the same threshold as inkRuns; the right and bottom edges are left out.
    int inkInRect(int x0, int y0, int x1, int y1) const {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) n += SoftwareCanvas::red(canvas.at(x, y)) > 128;
        return n;
    }
    // Leaves a picture in the scratch folder for a person to look at. The write result is not
    // checked, so a failed save does not fail the test.
    void savePng(const char* name) const {
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        image.width = SoftwareCanvas::kWidth;
        image.height = SoftwareCanvas::kHeight;
        // A pixel is a 0xAARRGGBB word, which lies in memory as B, G, R, A on a little-endian
        // machine.
        image.format = PNG_FORMAT_BGRA;
        const std::string path = qivtest::scratchDir() + "/" + name;
        png_image_write_to_file(&image, path.c_str(), 0, canvas.frame.data(), 0, nullptr);
    }

    SoftwareCanvas canvas;
};

TEST_F(Drawing, JapaneseGlyphsAreVisibleInTheirShapes) {
    qivPutText(qivGetVar("Line"), "日口");
    qivDraw();
    savePng("glyphs.png");
    // 日 has three horizontal strokes across its middle column, 口 two
    EXPECT_EQ(inkRuns(20 + 24, 20, 84), 3);
    // The second glyph starts one full 48-pixel step to the right, so its middle column is 92.
    EXPECT_EQ(inkRuns(20 + 48 + 24, 20, 84), 2);
    EXPECT_GT(inkInRect(20, 20, 68, 84), 150) << "strokes of a 48-pixel glyph";
    EXPECT_EQ(inkInRect(0, 0, 640, 20), 0) << "nothing above the text box";
    EXPECT_EQ(inkInRect(220, 0, 640, 300), 0) << "nothing right of it";
    // the half-transparent red backing over black
    EXPECT_NEAR(SoftwareCanvas::red(canvas.at(305, 305)), 128, 2);
    // One pixel left of the rectangle the frame is still opaque black.
    EXPECT_EQ(canvas.at(299, 305), 0xFF000000u);
}

TEST_F(Drawing, ParentsHideAndFadeTheirChildren) {
    const int box = qivGetVar("Box");
    qivPutText(qivGetVar("Line"), "日");
    qivSetVisible(box, false);
    qivDraw();
    EXPECT_EQ(inkInRect(20, 20, 220, 84), 0);
    qivSetVisible(box, true);
    // The text keeps its own alpha of 255; the 100 reaches it through the parent.
    qivSetAlpha(box, 100);
    qivDraw();
    int brightest = 0;
    for (int y = 20; y < 84; ++y)
        for (int x = 20; x < 70; ++x)
            brightest = std::max(brightest, SoftwareCanvas::red(canvas.at(x, y)));
    EXPECT_NEAR(brightest, 100, 3) << "white text at alpha 100 over black";
    qivSetAlpha(box, 255);
    qivSetPos(box, 300, 20);
    // Without this the glyph from the previous draw would stay at the old place and the check for
    // no ink there would fail.
    std::fill(canvas.frame.begin(), canvas.frame.end(), 0xFF000000u);
    qivDraw();
    EXPECT_EQ(inkInRect(20, 20, 70, 84), 0);
    EXPECT_GT(inkInRect(300, 20, 350, 84), 0) << "the child moves with its parent";
}

TEST_F(Drawing, TypingShowsMoreGlyphsFrameByFrame) {
    const int typed = qivGetVar("Typed");
    qivPutText(typed, "日日日");
    std::vector<int> ink;
    for (int f = 0; f < 3; ++f) {
        // Typed has speed=4, so four updates bring out one more glyph. The three glyphs are the
        // same, so the ink should grow as 1, 2, 3 times the first count, give or take a tenth of
        // one glyph.
        for (int k = 0; k < 4; ++k) qivUpdateObject(typed);
        std::fill(canvas.frame.begin(), canvas.frame.end(), 0xFF000000u);
        qivDraw();
        ink.push_back(inkInRect(20, 200, 320, 240));
    }
    EXPECT_GT(ink[0], 0);
    EXPECT_NEAR(ink[1], 2 * ink[0], ink[0] / 10);
    EXPECT_NEAR(ink[2], 3 * ink[0], ink[0] / 10);
    const int uploads = canvas.uploads;
    qivDraw();
    EXPECT_EQ(canvas.uploads, uploads) << "an unchanged text is not uploaded again";
}

TEST_F(Drawing, ResetReleasesTexturesAndRestoreBringsThemBack) {
    qivPutText(qivGetVar("Line"), "日");
    qivDraw();
    // Only Line holds text; the rectangle and the empty Typed need no texture.
    EXPECT_EQ(canvas.liveTextures(), 1u);
    qivReset();
    EXPECT_EQ(canvas.liveTextures(), 0u);
    // The text is not set again after this, so the engine must rebuild the glyphs from what it
    // kept through the reset.
    qivRestore();
    // Wiped so that the strokes counted below cannot come from the first draw.
    std::fill(canvas.frame.begin(), canvas.frame.end(), 0xFF000000u);
    qivDraw();
    EXPECT_EQ(canvas.liveTextures(), 1u);
    EXPECT_EQ(inkRuns(20 + 24, 20, 84), 3);
}

}  // namespace
