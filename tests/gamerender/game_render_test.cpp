// A game frame in story (during a dialogue) and in versus (during a round), drawn through the
// GL device with the packed sprite sheet, font, portraits and object types, and the test
// scripts of the scenes' tests. The pictures are left under build/test_artefacts/game/ and
// checked region by region: the fields hold their players and bullets, the panels are drawn
// where they belong, the portraits show during the dialogue and the divider in versus.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "gfx/quad_vertex.h"
#include "platform/render/gl33/gl_device.h"
#include "platform/render/png_codec.h"
#include "platform/window/system_alloc_scope.h"
#include "qiv/archive.h"
#include "scenes/field_game_parts.h"
#include "scenes/game_fixture.h"
#include "support/gl_frame.h"
#include "support/gl_test_window.h"

namespace {

using namespace gametest;

std::string dataDir() {
    if (const char* d = std::getenv("VELKO_DATA_DIR"); d && *d) return d;
    return std::string(VELKO_BUILD_DIR) + "/data";
}
std::string artefactDir() { return std::string(VELKO_BUILD_DIR) + "/test_artefacts/game"; }

// The scene host over the GL device and the pack's pictures.
class RenderHost : public GameHost {
public:
    RenderHost(GlDevice& gl, qiv::Archive& pack) : gl_(gl), pack_(pack) {
        for (int i = 0; i < kSharedTextureCount; ++i) {
            const int size = i == kFontTexture ? 512 : 1024;
            textures[static_cast<size_t>(i)] =
                gl.createTexture(size, size, TextureFormat::a8r8g8b8);
        }
        loadImageInto(textures[kSpriteTexture].get(), Rect(0, 0, 1024, 1024), "sprite.png");
        loadImageInto(textures[kFontTexture].get(), Rect(0, 384, 512, 128), "font.png");
        loadImageInto(textures[kPortraitTexture].get(), Rect(0, 0, 1024, 1024), "tachigra.png");
        std::vector<uint8_t> rows;
        if (pack.readAll("bullet.dat", rows) && rows.size() >= kObjectTypeTableBytes) {
            std::memcpy(objectTypes.data(), rows.data(), kObjectTypeTableBytes);
            rowsLoaded = true;
        }
    }
    RenderDevice& renderDevice() override { return gl_; }
    // The test scripts first, then the pack (the stage backgrounds' pictures and maps).
    IFileSource& files() override { return both_; }
    Texture* sharedTexture(int i) const override { return textures[static_cast<size_t>(i)].get(); }
    void loadImageInto(Texture* texture, const Rect& rect, const char* name) override {
        std::vector<uint8_t> bytes;
        Image img;
        if (texture == nullptr || !pack_.readAll(name, bytes) ||
            failed(decodePng(bytes.data(), bytes.size(), img))) {
            ++missingImages;
            return;
        }
        const int w = std::min(rect.width(), img.width);
        const int h = std::min(rect.height(), img.height);
        std::vector<uint32_t> cut(static_cast<size_t>(w) * static_cast<size_t>(h));
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) cut[static_cast<size_t>(y * w + x)] = img.at(x, y);
        }
        texture->writeRect(rect.left, rect.top, w, h, cut.data(), w);
    }

    std::unique_ptr<Texture> textures[kSharedTextureCount];
    bool rowsLoaded = false;
    int missingImages = 0;

private:
    class Both final : public IFileSource {
    public:
        Both(IFileSource& first, IFileSource& then) : a(first), b(then) {}
        bool load(const char* name, std::vector<uint8_t>& out) override {
            return a.load(name, out) || b.load(name, out);
        }

    private:
        IFileSource& a;
        IFileSource& b;
    };

    GlDevice& gl_;
    qiv::Archive& pack_;
    Both both_{memoryFiles, pack_};
};

// The brightest channel's mean over a rectangle.
int brightness(const Image& img, const Rect& r) {
    long sum = 0;
    for (int y = r.top; y < r.bottom; ++y) {
        for (int x = r.left; x < r.right; ++x) {
            const uint32_t p = img.at(x, y);
            sum += std::max({(p >> 16) & 0xFFu, (p >> 8) & 0xFFu, p & 0xFFu});
        }
    }
    return static_cast<int>(sum / (static_cast<long>(r.width()) * r.height()));
}

// Pixels of a rectangle that are not black.
int litPixels(const Image& img, const Rect& r) {
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y) {
        for (int x = r.left; x < r.right; ++x) n += (img.at(x, y) & 0xFFFFFFu) != 0;
    }
    return n;
}

class GameRenderTest : public ::testing::Test {
protected:
    void SetUp() override {
        SystemAllocScope scope;
        ASSERT_TRUE(pack.open(dataDir() + "/stg00.dat")) << "no data pack in " << dataDir();
        std::string error;
        ASSERT_TRUE(gl.open("game", error)) << error;
        device = gl.device();
        gltest::setBlendStates(*device);
        host = std::make_unique<RenderHost>(*device, pack);
        ASSERT_TRUE(host->rowsLoaded) << "bullet.dat missing from the pack";
        parts = std::make_unique<FieldGameParts>(host->inputs);
        std::filesystem::create_directories(artefactDir());
    }
    void TearDown() override {
        SystemAllocScope scope;
        scene.reset();
        parts.reset();
        host.reset();
        gl.close();
    }
    void start(const PlayRecord& r, bool withBackground = false) {
        host->play.currentRecord = r;
        storyLayouts(qiv);
        versusLayouts(qiv);
        GameOptions options;
        options.folder = folder;
        options.withBackground = withBackground;
        scene = std::make_unique<SceneGame>(*host, qiv, *parts, options);
        scene->onResetDevice();
    }
    void fillBlack() { gltest::fillScreen(*device, 0xFF000000u); }
    Image shoot(const char* name) {
        EXPECT_EQ(device->beginScene(), RenderResult::ok);
        fillBlack();
        scene->draw();
        device->endScene();
        Image img;
        EXPECT_EQ(device->readBackBuffer(img), RenderResult::ok);
        EXPECT_EQ(writePngRgb(artefactDir() + "/" + name, img), RenderResult::ok);
        return img;
    }

    std::string folder = testFolder();
    qiv::Archive pack;
    GlTestWindow gl;
    GlDevice* device = nullptr;
    std::unique_ptr<RenderHost> host;
    std::unique_ptr<FieldGameParts> parts;
    FakeQiv qiv;
    std::unique_ptr<SceneGame> scene;
};

TEST_F(GameRenderTest, StoryDialogueShowsThePortraitsTheFieldAndThePanel) {
    start(storyRecord());
    for (int f = 0; f < 30; ++f) {
        host->press({}, false);
        scene->update();
    }
    ASSERT_EQ(scene->phase(), 0);  // the first dialogue runs
    const Image img = shoot("story_dialogue.png");
    ASSERT_EQ(img.width, 640);
    // the portraits at Chara1 and Chara2
    EXPECT_GT(litPixels(img, Rect(110, 160, 100, 160)), 2000);
    EXPECT_GT(litPixels(img, Rect(430, 160, 100, 160)), 2000);
    // side 0's panel in the top band at the left; side 1's is hidden in story
    EXPECT_GT(litPixels(img, Rect(4, 4, 150, 40)), 100);
    EXPECT_EQ(litPixels(img, Rect(500, 4, 136, 40)), 0);
    // no divider in story, no menu window
    EXPECT_EQ(litPixels(img, Rect(318, 0, 3, 100)), 0);
}

TEST_F(GameRenderTest, VersusRoundShowsBothFieldsPanelsAndTheDivider) {
    PlayRecord r = versusRecord();
    start(r);
    for (int f = 0; f < 150; ++f) {
        // SHOT pressed afresh every other frame: the talk before the round ends, then both shoot
        host->press(f % 2 == 0
                        ? std::vector<std::pair<int, int>>{{0, kButtonShot}, {1, kButtonShot}}
                        : std::vector<std::pair<int, int>>{},
                    false);
        scene->update();
    }
    ASSERT_EQ(scene->phase() % 2, 1);  // a round is being fought
    const Image img = shoot("versus_round.png");
    // both players at their starting lines with their shots
    EXPECT_GT(litPixels(img, Rect(20, 200, 120, 80)), 200);
    EXPECT_GT(litPixels(img, Rect(500, 200, 120, 80)), 200);
    // both panels
    EXPECT_GT(litPixels(img, Rect(4, 4, 150, 40)), 100);
    EXPECT_GT(litPixels(img, Rect(486, 4, 150, 40)), 100);
    // the divider: a lit column at 319 and 320 from the top to the bottom
    EXPECT_GT(brightness(img, Rect(319, 100, 2, 280)), brightness(img, Rect(300, 100, 2, 280)));
    // no portraits during a round
    EXPECT_LT(litPixels(img, Rect(110, 160, 100, 160)),
              litPixels(img, Rect(20, 200, 120, 80)) + 4000);
}

// Over each stage's own background: stages 2, 4 and 5 draw theirs in 3-D and used to leave
// that vertex format to the 2-D parts, whose pre-transformed corners then went through the
// camera: no panel, no player, no tally was seen on those stages.
TEST_F(GameRenderTest, ThePanelShowsOverEveryStageBackground) {
    for (int stage = 1; stage <= 5; ++stage) {
        SCOPED_TRACE(stage);
        TearDown();
        SetUp();
        start(storyRecord(stage), true);
        for (int f = 0; f < 30; ++f) {
            host->press({}, false);
            scene->update();
        }
        const std::string name = "story_stage" + std::to_string(stage) + ".png";
        const Image with = shoot(name.c_str());
        // the same frame without side 0's panel
        scene->panel(0).setShown(false);
        const Image without = shoot(("no_panel_" + name).c_str());
        int changed = 0;
        for (int y = 4; y < 44; ++y) {
            for (int x = 4; x < 154; ++x) changed += with.at(x, y) != without.at(x, y);
        }
        EXPECT_GT(changed, 1000);  // of 6000
    }
}

}  // namespace
