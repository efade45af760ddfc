// The packed font reaches the engine through the archive and draws Japanese.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "qiv/archive.h"
#include "qiv/text_raster.h"

namespace {

// The built pack open, its font's bytes read.
class PackedFont : public ::testing::Test {
protected:
    // A pack that was never built skips the test, while one that exists but won't open, or lacks
    // the font, fails it; either way the test body does not run.
    void SetUp() override {
        const std::string archive = std::string(VELKO_BUILD_DIR) + "/data/stg00.dat";
        if (!std::filesystem::exists(archive)) GTEST_SKIP() << "the pack is not built: " << archive;
        ASSERT_TRUE(pack.open(archive));
        ASSERT_TRUE(pack.readAll("gothic.ttf", font));
    }
    qiv::Archive pack;
    // GoogleTest builds a fresh fixture for each test, so a body may move these bytes away without
    // emptying them for the next.
    std::vector<uint8_t> font;
};

TEST_F(PackedFont, LoadsFromTheArchiveAndDrawsKana) {
    EXPECT_GT(font.size(), 1000000u) << "a full Japanese font";
    qiv::TextRaster raster;
    ASSERT_TRUE(raster.loadFont(std::move(font)));
    qiv::Picture pic;
    raster.render(qiv::decodeUtf8("あ"), 1, 32, 40, 0xFFFFFF, 40, 40, pic);
    int ink = 0;
    // The top byte of a pixel is its coverage: 0xFFFFFFFF gives 255 and counts, 0x80FFFFFF gives
    // 128 and does not.
    for (uint32_t p : pic.pixels) ink += (p >> 24) > 128;
    EXPECT_GT(ink, 50);
}

TEST_F(PackedFont, ReadInPlaceDrawsTheSameAsFromItsBytes) {
    {
        qiv::TextRaster inMemory;
        qiv::TextRaster inPlace;
        ASSERT_TRUE(inMemory.loadFont(std::move(font)));
        ASSERT_TRUE(inPlace.loadFont(pack.openFile("gothic.ttf")));
        const std::u32string text = qiv::decodeUtf8("弾幕の彼方へ、Velko 123\n二行目");
        for (int size : {12, 16, 24}) {
            SCOPED_TRACE(size);
            qiv::Picture a;
            qiv::Picture b;
            inMemory.render(text, text.size(), size, size + 4, 0xFFEEDD, 320, 80, a);
            inPlace.render(text, text.size(), size, size + 4, 0xFFEEDD, 320, 80, b);
            EXPECT_EQ(a.pixels, b.pixels);
            // Two blank pictures would also compare equal, so one of them must hold ink as well.
            EXPECT_GT(std::count_if(b.pixels.begin(), b.pixels.end(),
                                    [](uint32_t p) { return (p >> 24) > 128; }),
                      100);
        }
        // A name absent from the archive must make the load fail and leave the raster not ready.
        qiv::TextRaster none;
        EXPECT_FALSE(none.loadFont(pack.openFile("missing.ttf")));
        EXPECT_FALSE(none.ready());
    }
}

}  // namespace
