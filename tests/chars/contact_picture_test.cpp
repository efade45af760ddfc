// A contact picture of each character's attacks, drawn headless through the GL device with the
// packed sprite.png: three moments of each entry (rows: ChargeShot 1 to 4, Material00 to 03 at
// level 5, VS_Stage of stage 1), each frame at half size. The sheets are left under
// build/test_artefacts/chars/ for people to look at.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "chars_support.h"
#include "platform/render/gl33/gl_device.h"
#include "platform/render/png_codec.h"
#include "platform/window/system_alloc_scope.h"
#include "qiv/archive.h"
#include "support/gl_frame.h"
#include "support/gl_test_window.h"

namespace chars_test {
namespace {

// Half of a 640 by 480 picture each way, matching the step of two pixels in the sampling loop
// below.
constexpr int kTileW = 320, kTileH = 240;

std::string dataDir() {
    if (const char* d = std::getenv("VELKO_DATA_DIR"); d && *d) return d;
    return std::string(VELKO_BUILD_DIR) + "/data";
}
std::string artefactDir() { return std::string(VELKO_BUILD_DIR) + "/test_artefacts/chars"; }

// The last moment must be the largest, since the run is capped one frame after it. Frames count
// from 1, as runEntry passes them to its hook.
struct Row {
    const char* entry;
    int level;
    int argCount;
    int moments[3];  // frames after the start
};
// The stage script's first flare falls after four seconds.
const Row kRows[] = {{"ChargeShot", 1, 1, {10, 40, 60}},  {"ChargeShot", 2, 1, {20, 60, 120}},
                     {"ChargeShot", 3, 1, {20, 60, 120}}, {"ChargeShot", 4, 1, {20, 60, 120}},
                     {"Material00", 5, 1, {20, 60, 120}}, {"Material01", 5, 1, {20, 60, 120}},
                     {"Material02", 5, 1, {20, 60, 120}}, {"Material03", 5, 1, {20, 60, 120}},
                     {"VS_Stage", 0, 0, {250, 300, 400}}};

// Each character's test gets its own window, device and sprite texture, and its shots are all
// drawn with the blend states set once in SetUp.
class ContactPicture : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        SystemAllocScope scope;
        qiv::Archive pack;
        ASSERT_TRUE(pack.open(dataDir() + "/stg00.dat")) << "no data pack in " << dataDir();
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(pack.readAll("sprite.png", bytes));
        Image sprites;
        ASSERT_EQ(decodePng(bytes.data(), bytes.size(), sprites), RenderResult::ok);
        std::string error;
        ASSERT_TRUE(gl.open("chars", error)) << error;
        device = gl.device();
        texture = device->createTexture(sprites.width, sprites.height, TextureFormat::a8r8g8b8);
        ASSERT_NE(texture, nullptr);
        texture->writeRect(0, 0, sprites.width, sprites.height, sprites.pixels.data(),
                           sprites.width);
        gltest::setBlendStates(*device);
    }
    // gtest calls this even after an assertion stopped SetUp, so the texture may still be null,
    // which reset accepts. The texture is released first, while the device that made it is still
    // open.
    void TearDown() override {
        SystemAllocScope scope;
        texture.reset();
        gl.close();
    }

    void fillBlack() { gltest::fillScreen(*device, 0xFF000000u); }

    // The batch on black; the picture read back.
    Image shoot(SpriteBatch& batch) {
        SystemAllocScope scope;
        Image shot;
        if (device->beginScene() != RenderResult::ok) return shot;
        fillBlack();
        // Set after the black fill, so that the batch does not depend on the format or texture the
        // fill used.
        device->setVertexFormat(kFvfXyzRhwDiffuseTex1);
        device->setTexture(texture.get());
        batch.draw(*device);
        device->endScene();
        device->readBackBuffer(shot);
        return shot;
    }

    GlTestWindow gl;
    GlDevice* device = nullptr;
    std::unique_ptr<Texture> texture;
};

// The sheet is 3 * 320 = 960 pixels wide and 9 * 240 = 2160 high, one row of tiles for each entry
// in kRows. Its grey ground shows wherever no picture is copied.
TEST_P(ContactPicture, EveryEntryLeavesThreeMomentsOnTheSheet) {
    ASSERT_TRUE(pack().ok);
    const int c = GetParam();
    Image sheet;
    sheet.width = kTileW * 3;
    sheet.height = kTileH * static_cast<int>(std::size(kRows));
    sheet.pixels.assign(static_cast<size_t>(sheet.width) * static_cast<size_t>(sheet.height),
                        0xFF202020u);
    int row = 0;
    for (const Row& r : kRows) {
        int lit = 0;
        // An entry that is over before a later moment ends the run early, so that moment's tile
        // stays grey. lit is summed over the moments that were reached.
        runEntry(c, 1, r.entry, r.level, r.argCount, r.moments[2] + 1, 0,
                 [&](int frame, SpriteBatch& batch) {
                     for (int m = 0; m < 3; ++m) {
                         if (frame != r.moments[m]) continue;
                         const Image shot = shoot(batch);
                         // A failed assertion leaves only this lambda: the test is marked failed,
                         // but the run goes on to the next frame.
                         ASSERT_EQ(shot.width, 640);
                         // Stopping one pixel short in both directions leaves a grey line between
                         // neighbouring tiles.
                         for (int y = 0; y < kTileH - 1; ++y) {
                             for (int x = 0; x < kTileW - 1; ++x) {
                                 // Takes every second pixel without averaging, so detail on odd
                                 // rows or columns does not reach the sheet or the count.
                                 const uint32_t p = shot.at(2 * x, 2 * y);
                                 // the two standing players, at half size, do not count
                                 const bool player = y > 96 && y < 144 && (x < 56 || x > 264);
                                 // Only the colour bits are compared, because the black fill has
                                 // full alpha and would otherwise count as lit. Players at (64,
                                 // 240) and (576, 240) fall on (32, 120) and (288, 120) here,
                                 // inside the masked boxes.
                                 lit += !player && (p & 0xFFFFFF) != 0;
                                 // For row 2 and moment 1, the tile's first pixel is at 480 * 960
                                 // + 320 = 461120. Alpha is forced to full whatever the read-back
                                 // holds.
                                 sheet.pixels[static_cast<size_t>(row * kTileH + y) *
                                                  static_cast<size_t>(sheet.width) +
                                              static_cast<size_t>(m * kTileW + x)] =
                                     p | 0xFF000000u;
                             }
                         }
                     }
                 });
        // Something besides the two players is drawn.
        EXPECT_GT(lit, 20) << r.entry << " " << r.level;
        ++row;
    }
    // Reached even when an entry drew too little, since that check does not stop the test, so the
    // sheet is there to show what went wrong.
    std::filesystem::create_directories(artefactDir());
    const std::string path = artefactDir() + "/character" + std::to_string(c) + ".png";
    EXPECT_EQ(writePngRgb(path, sheet), RenderResult::ok) << path;
}

// The parameter is the character number, 0 to 5, and also names the sheet, so the tests do not
// overwrite each other's pictures.
INSTANTIATE_TEST_SUITE_P(Characters, ContactPicture, ::testing::Range(0, kCharacters));

}  // namespace
}  // namespace chars_test
