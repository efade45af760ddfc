// Frames of the story drawn through the GL device: each stage's boss with the packed sprite
// sheet, and a dialogue with the packed font. The pictures are left under
// build/test_artefacts/story/.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "gfx/quad_vertex.h"
#include "gfx/sprite_batch.h"
#include "platform/render/gl33/gl_device.h"
#include "platform/render/png_codec.h"
#include "platform/window/system_alloc_scope.h"
#include "qiv/qiv.h"
#include "story/story_support.h"
#include "support/gl_frame.h"
#include "support/gl_test_window.h"

namespace {

using namespace story_test;

std::string artefactDir() { return std::string(VELKO_BUILD_DIR) + "/test_artefacts/story"; }

int litPixels(const Image& img, int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) n += (img.at(x, y) & 0xFFFFFFu) != 0;
    }
    return n;
}

class BossRenderTest : public testing::Test {
protected:
    void SetUp() override {
        if (Pack::get() == nullptr) GTEST_SKIP() << "the pack is not built";
        SystemAllocScope scope;
        std::string error;
        ASSERT_TRUE(gl.open("story", error)) << error;
        device = gl.device();
        std::vector<uint8_t> bytes;
        Image sheet;
        ASSERT_TRUE(Pack::get()->read("sprite.png", bytes));
        ASSERT_FALSE(failed(decodePng(bytes.data(), bytes.size(), sheet)));
        sprites = device->createTexture(1024, 1024, TextureFormat::a8r8g8b8);
        ASSERT_NE(sprites, nullptr);
        sprites->writeRect(0, 0, std::min(1024, sheet.width), std::min(1024, sheet.height),
                           sheet.pixels.data(), sheet.width);
        gltest::setBlendStates(*device);
        std::filesystem::create_directories(artefactDir());
    }
    void TearDown() override {
        SystemAllocScope scope;
        qivUninit();
        sprites.reset();
        gl.close();
    }
    void fillBlack() { gltest::fillScreen(*device, 0xFF000000u); }
    Image readBack(const std::string& name) {
        Image img;
        EXPECT_EQ(device->readBackBuffer(img), RenderResult::ok);
        EXPECT_EQ(writePngRgb(artefactDir() + "/" + name, img), RenderResult::ok);
        return img;
    }
    Image shoot(fieldsim::FieldSim& sim, const std::string& name) {
        EXPECT_EQ(device->beginScene(), RenderResult::ok);
        fillBlack();
        device->setTexture(sprites.get());
        sim.fieldBatch().draw(*device);
        device->endScene();
        return readBack(name);
    }

    GlTestWindow gl;
    GlDevice* device = nullptr;
    std::unique_ptr<Texture> sprites;
};

// Four seconds into the boss's second sub-phase on Hard, for each stage of each protagonist.
TEST_F(BossRenderTest, EachStageBossIsDrawnWithHerBullets) {
    for (StageId s : builtStages()) {
        const std::string name = imageName(s, 2);
        SCOPED_TRACE(name);
        int since = -1;
        Image img;
        runStage(*Pack::get(), s, 2, true, 4 * 60 * 60,
                 [&](fieldsim::FieldSim& sim, const StageRun& run) {
                     if (since < 0 && !run.started.empty() && run.started.back() == "Phase01_01")
                         since = 0;
                     if (since >= 0 && ++since == 240) {
                         img = shoot(sim, name.substr(0, 5) + "_boss.png");
                         return false;
                     }
                     return true;
                 });
        ASSERT_EQ(img.width, 640) << "the boss's second sub-phase never came";
        // Her bullets fill the field; the screen is not blank on either half.
        EXPECT_GT(litPixels(img, 320, 0, 640, 480), 1500);
        EXPECT_GT(litPixels(img, 0, 0, 640, 480), 3000);
    }
}

// The same moment at the four difficulties side by side, for each stage: Easy and Normal on
// top, Hard and Extra below, each at half size; Extra's screen holds more of the opponent's
// bullets than Easy's.
TEST_F(BossRenderTest, EachStageAtTheFourDifficultiesOnOneSheet) {
    constexpr int kTileW = 320, kTileH = 240;
    for (StageId s : builtStages()) {
        const std::string name = imageName(s, 0).substr(0, 4) + "_difficulties.png";
        SCOPED_TRACE(name);
        Image sheet;
        sheet.width = 2 * kTileW;
        sheet.height = 2 * kTileH;
        sheet.pixels.assign(static_cast<size_t>(sheet.width * sheet.height), 0xFF202020u);
        int bullets[4] = {};
        for (int d = 0; d < 4; ++d) {
            int since = -1;
            Image img;
            runStage(
                *Pack::get(), s, d, true, 4 * 60 * 60,
                [&](fieldsim::FieldSim& sim, const StageRun& run) {
                    if (since < 0 && !run.started.empty() && run.started.back() == "Phase01_01")
                        since = 0;
                    if (since >= 0 && ++since == 240) {
                        EXPECT_EQ(device->beginScene(), RenderResult::ok);
                        fillBlack();
                        device->setTexture(sprites.get());
                        sim.fieldBatch().draw(*device);
                        device->endScene();
                        EXPECT_EQ(device->readBackBuffer(img), RenderResult::ok);
                        bullets[d] = sim.field(1).list(0).size();
                        return false;
                    }
                    return true;
                });
            ASSERT_EQ(img.width, 640) << "difficulty " << d;
            const int ox = (d % 2) * kTileW, oy = (d / 2) * kTileH;
            for (int y = 0; y < kTileH - 1; ++y) {
                for (int x = 0; x < kTileW - 1; ++x) {
                    sheet.pixels[static_cast<size_t>((oy + y) * sheet.width + ox + x)] =
                        img.at(2 * x, 2 * y) | 0xFF000000u;
                }
            }
        }
        std::printf("%s: the opponent's bullets %d %d %d %d\n", name.c_str(), bullets[0],
                    bullets[1], bullets[2], bullets[3]);
        EXPECT_GT(bullets[3], bullets[0]);
        EXPECT_EQ(writePngRgb(artefactDir() + "/" + name, sheet), RenderResult::ok);
    }
}

// The boss talk of Ageha's first stage, a second in: Ruri's line typed into her text frame at
// the foot of the screen, nothing in Ageha's at the top yet.
TEST_F(BossRenderTest, ADialogueTypesItsLineIntoTheSpeakersFrame) {
    SystemAllocScope scope;
    ASSERT_TRUE(qivInit(nullptr, device, 0,
                        std::string(VELKO_BUILD_DIR).append("/data/stg00.dat").c_str()));
    qivChange("st01_01");
    QivInput idle;
    for (int f = 0; f < 60; ++f) ASSERT_TRUE(qivUpdate(&idle));
    ASSERT_EQ(device->beginScene(), RenderResult::ok);
    fillBlack();
    qivDraw();
    device->endScene();
    const Image img = readBack("st01_01_dialogue.png");
    ASSERT_EQ(img.width, 640);
    EXPECT_GT(litPixels(img, 20, 410, 620, 474), 800) << "Ruri's line in the lower frame";
    EXPECT_LT(litPixels(img, 20, 70, 620, 134), litPixels(img, 20, 410, 620, 474))
        << "Ageha has not spoken yet";
}

}  // namespace
