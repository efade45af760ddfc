/*
 * Feeds PNG files built in memory to ColorMap::decode and checks the pixels it stores, or that it
 * refuses the file. A PngLayout picks size and colour type, filled or a loop supplies the samples,
 * writePng turns them into file bytes, and width, height, pixel and pixels show the result. Most
 * images are 9 rows high because decode refuses 8.
 */
#include "bg/color_map.h"

#include <gtest/gtest.h>

#include <memory>

#include "png_fixture.h"

namespace {

using bgtest::PngLayout;
using bgtest::writePng;

// Every pixel of a w x h image gets the same samples.
std::vector<uint8_t> filled(const PngLayout& s, std::vector<uint8_t> pixel) {
    // The pixel vector holds bytes, not samples, so a 16-bit RGB pixel needs six entries.
    std::vector<uint8_t> out;
    for (int i = 0; i < s.width * s.height; ++i) out.insert(out.end(), pixel.begin(), pixel.end());
    return out;
}

// Each kind decodes to blue, green, red, alpha bytes: read as a word, 0xAARRGGBB.
TEST(ColorMapTest, EveryKindBecomesBgra) {
    struct Case {
        const char* name;
        PngLayout layout;
        std::vector<uint8_t> pixel;
        uint32_t expected;
    };
    // Expected words can be read off the samples: 10, 20, 30 are 0A, 14, 1E, alpha 40 is 28 and
    // grey 77 is 4D repeated three times. Kinds without alpha come out opaque. The 16-bit samples
    // have a zero low byte, so they reduce to the same words as the 8-bit rows.
    const Case cases[] = {
        {"rgb", {4, 9, PNG_COLOR_TYPE_RGB, 8, false, false}, {10, 20, 30}, 0xFF0A141Eu},
        {"rgba", {4, 9, PNG_COLOR_TYPE_RGB_ALPHA, 8, false, false}, {10, 20, 30, 40}, 0x280A141Eu},
        {"grey", {4, 9, PNG_COLOR_TYPE_GRAY, 8, false, false}, {77}, 0xFF4D4D4Du},
        {"grey alpha", {4, 9, PNG_COLOR_TYPE_GRAY_ALPHA, 8, false, false}, {77, 5}, 0x054D4D4Du},
        {"rgb16", {4, 9, PNG_COLOR_TYPE_RGB, 16, false, false}, {10, 0, 20, 0, 30, 0}, 0xFF0A141Eu},
        {"rgba16",
         {4, 9, PNG_COLOR_TYPE_RGB_ALPHA, 16, false, false},
         {10, 0, 20, 0, 30, 0, 40, 0},
         0x280A141Eu},
        {"interlaced", {5, 11, PNG_COLOR_TYPE_RGB, 8, true, false}, {10, 20, 30}, 0xFF0A141Eu},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> file = writePng(c.layout, filled(c.layout, c.pixel));
        ASSERT_FALSE(file.empty());
        ColorMap map;
        ASSERT_TRUE(map.decode(file.data(), file.size()));
        EXPECT_EQ(map.width(), c.layout.width);
        EXPECT_EQ(map.height(), c.layout.height);
        EXPECT_EQ(map.pixel(0, 0), c.expected);
        EXPECT_EQ(map.pixel(c.layout.width - 1, c.layout.height - 1), c.expected);
    }
}

// Entries 1 and 2 of writePng's palette are (10, 20, 30) and (40, 50, 60). With transparency on,
// entry 1 gets alpha 0 but keeps its colour, while entry 2 lies past the end of the alpha table
// and so stays opaque.
TEST(ColorMapTest, PaletteWithAndWithoutTransparency) {
    // 8-bit indices: row r of a 2-wide image holds entries 1 and 2.
    for (bool trns : {false, true}) {
        PngLayout s{2, 9, PNG_COLOR_TYPE_PALETTE, 8, false, trns};
        std::vector<uint8_t> idx;
        for (int r = 0; r < 9; ++r) idx.insert(idx.end(), {1, 2});
        const std::vector<uint8_t> file = writePng(s, idx);
        ColorMap map;
        ASSERT_TRUE(map.decode(file.data(), file.size()));
        EXPECT_EQ(map.pixel(0, 3), trns ? 0x000A141Eu : 0xFF0A141Eu);
        EXPECT_EQ(map.pixel(1, 3), 0xFF28323Cu);
    }
}

TEST(ColorMapTest, PixelsKeepTheirPlace) {
    PngLayout s{3, 9, PNG_COLOR_TYPE_RGB, 8, false, false};
    std::vector<uint8_t> samples;
    for (int y = 0; y < 9; ++y) {
        for (int x = 0; x < 3; ++x) {
            // Red carries x and green carries y, so a swapped axis or a wrong row stride changes
            // the word read back: pixel (2, 8) must be FF 02 08 07.
            samples.insert(samples.end(), {static_cast<uint8_t>(x), static_cast<uint8_t>(y), 7});
        }
    }
    const std::vector<uint8_t> file = writePng(s, samples);
    ColorMap map;
    ASSERT_TRUE(map.decode(file.data(), file.size()));
    EXPECT_EQ(map.pixel(2, 8), 0xFF020807u);
    EXPECT_EQ(map.pixel(1, 4), 0xFF010407u);
    // bytes in memory: blue, green, red, alpha
    const auto* bytes = reinterpret_cast<const uint8_t*>(map.pixels().data());
    // Four bytes a pixel, three pixels a row: pixel (2, 8) starts at byte 104.
    const size_t at = 4 * (8 * 3 + 2);
    EXPECT_EQ(bytes[at + 0], 7);
    EXPECT_EQ(bytes[at + 1], 8);
    EXPECT_EQ(bytes[at + 2], 2);
    EXPECT_EQ(bytes[at + 3], 255);
}

// Damaged files are refused and nothing past their bytes is read: each cut is copied into a
// buffer of exactly its own size, so the sanitizer sees any overread.
TEST(ColorMapTest, TruncatedDamagedAndTooSmallAreRefused) {
    PngLayout s{8, 9, PNG_COLOR_TYPE_RGB, 8, false, false};
    const std::vector<uint8_t> good = writePng(s, filled(s, {1, 2, 3}));
    // The cuts fall inside the signature, right after it, right after the header chunk (8 + 25 =
    // 33 bytes), halfway, and one byte before the 12-byte end chunk, which clips the checksum of
    // the image data.
    for (size_t cut : {size_t{1}, size_t{8}, size_t{33}, good.size() / 2, good.size() - 13}) {
        auto part = std::make_unique<uint8_t[]>(cut);
        std::copy(good.begin(), good.begin() + static_cast<long>(cut), part.get());
        ColorMap map;
        EXPECT_FALSE(map.decode(part.get(), cut)) << cut;
        EXPECT_EQ(map.width(), 0);
        EXPECT_TRUE(map.pixels().empty());
    }
    std::vector<uint8_t> corrupt = good;
    // Image data starts at 41: 33 bytes of signature and header, then 8 of chunk length and type.
    // The last 12 bytes, the end chunk, stay intact, so the refusal comes from the damaged data.
    for (size_t i = 41; i < corrupt.size() - 12; i += 3) corrupt[i] ^= 0x5A;
    ColorMap map;
    EXPECT_FALSE(map.decode(corrupt.data(), corrupt.size()));
    EXPECT_FALSE(map.decode(nullptr, 0));

    PngLayout eight{8, 8, PNG_COLOR_TYPE_RGB, 8, false, false};
    const std::vector<uint8_t> shortMap = writePng(eight, filled(eight, {1, 2, 3}));
    EXPECT_FALSE(map.decode(shortMap.data(), shortMap.size()));

    PngLayout wide{ColorMap::kMaxSide + 1, 9, PNG_COLOR_TYPE_GRAY, 8, false, false};
    // No samples are needed, since writePng fills the image with zeros. The check for a non-empty
    // file proves that the writer succeeded and that decode is refusing a real PNG.
    const std::vector<uint8_t> huge = writePng(wide, {});
    ASSERT_FALSE(huge.empty());
    EXPECT_FALSE(map.decode(huge.data(), huge.size()));
}

}  // namespace
