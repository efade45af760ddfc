// The packed font reaches the engine through the archive and draws Japanese.
#include <gtest/gtest.h>

#include <filesystem>

#include "qiv/archive.h"
#include "qiv/text_raster.h"

namespace {

// Takes the font from the built archive, rasterises one kana and counts its solid pixels, skipping
// when no archive exists.
TEST(PackedFont, LoadsFromTheArchiveAndDrawsKana) {
    const std::string archive = std::string(VELKO_BUILD_DIR) + "/data/stg00.dat";
    if (!std::filesystem::exists(archive)) GTEST_SKIP() << "the pack is not built: " << archive;
    qiv::Archive pack;
    ASSERT_TRUE(pack.open(archive));
    std::vector<uint8_t> font;
    ASSERT_TRUE(pack.readAll("gothic.ttf", font));
    EXPECT_GT(font.size(), 1000000u) << "a full Japanese font";
    qiv::TextRaster raster;
    ASSERT_TRUE(raster.loadFont(std::move(font)));
    qiv::Picture pic;
    raster.render(qiv::decodeUtf8("あ"), 1, 32, 40, 0xFFFFFF, 40, 40, pic);
    int ink = 0;
    // The top byte is the pixel's alpha; requiring more than half leaves faint edge pixels out of
    // the count.
    for (uint32_t p : pic.pixels) ink += (p >> 24) > 128;
    EXPECT_GT(ink, 50);
}

}  // namespace
