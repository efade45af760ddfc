// The ending and the sound room with the packed layouts, music and font: the engine drawing
// through the GL device on SDL's offscreen driver, audio on the dummy driver. What the screen
// shows is checked by where ink lies; each shot is left under build/test_artefacts/keep/ for
// people to look at.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/coroutine.h"
#include "gfx/quad.h"
#include "gfx/quad_vertex.h"
#include "gfx/sprite_batch.h"
#include "platform/render/png_codec.h"
#include "qiv/archive.h"
#include "qiv/engine.h"
#include "qiv/qiv.h"
#include "scenes/scene_ending.h"
#include "scenes/scene_engine.h"
#include "scenes/sound_room.h"
#include "support/fake_scene_host.h"
#include "support/fake_title_frame.h"
#include "support/gl_test_window.h"

namespace {

namespace fs = std::filesystem;

// The environment variable overrides the build folder; set but empty counts as not set.
std::string packPath() {
    if (const char* d = std::getenv("VELKO_DATA_DIR"); d && *d)
        return std::string(d) + "/stg00.dat";
    return std::string(VELKO_BUILD_DIR) + "/data/stg00.dat";
}
std::string artefactDir() { return std::string(VELKO_BUILD_DIR) + "/test_artefacts/keep"; }

// The application's engine services over the real engine: hints, music, 1P's SHOT and BOMB.
class EngineHost : public testsupport::FakeSceneHost {
public:
    // Looks the handles up once and keeps them, so the engine must already be initialised. The
    // fixture's SetUp takes care of that before a test body creates a host.
    explicit EngineHost(QivEngine& e) : engine(e) {
        for (int i = 0; i < 4; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "layMenu%d", i);
            layers[i] = engine.getVar(name);
        }
        bgm = engine.getVar("BGM");
    }
    // advance and skip stay as the test set them, so a value left at 1 acts as a button held down
    // through every following frame.
    bool updateQiv() override {
        QivInput in;
        in.words[0] = advance;
        in.words[2] = skip;
        return engine.update(&in);
    }
    void putHintText(int line, const char* text) override {
        const int h = engine.getVar(line == 0 ? "txtHint1" : "txtHint2");
        engine.clearText(h);
        engine.putText(h, text);
        engine.setVisible(engine.getVar(line == 0 ? "Hint1" : "Hint2"), true);
        engine.setVisible(engine.getVar(line == 0 ? "HintBack1" : "HintBack2"), true);
    }
    void loadBgm(const char* name) override { engine.load(bgm, name); }
    void playBgm() override { engine.play(bgm); }
    void stopBgm() override { engine.stop(bgm); }
    // The index has to be within 0..3, the size of layers.
    int menuLayer(int index) const override { return layers[index]; }
    bool musicPlaying() { return engine.soundInfo(bgm).playing; }

    // Held by reference, so the engine must outlive the host; here it belongs to the fixture and
    // the host to the test body.
    QivEngine& engine;
    int layers[4] = {};
    int bgm = 0;
    int advance = 0;
    int skip = 0;
};

using NoFrame = testsupport::FakeTitleFrame;

// Pixels brighter than a dim grey in the rectangle.
int inked(const Image& img, int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            const uint32_t p = img.at(x, y);
            // Compares the sum of the three channels with 288, an average of 96. A grey of exactly
            // 96 does not count, and neither does pure blue, whose sum is 255. The right and
            // bottom edges of the rectangle are excluded.
            n += ((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF) > 3 * 96;
        }
    }
    return n;
}

class SceneRender : public testing::Test {
protected:
    void SetUp() override {
#ifdef VELKO_SANITIZE
        GTEST_SKIP() << "the GL driver's own leftovers fail the leak check";
#endif
        if (!fs::exists(packPath())) GTEST_SKIP() << "the pack is not built";
        ::setenv("SDL_VIDEODRIVER", "offscreen", 0);
        ::setenv("SDL_AUDIODRIVER", "dummy", 0);
        std::string error;
        // The window comes first because the engine is given its device. The driver variables are
        // set before either, as SDL reads them when it starts its subsystems; the 0 passed to
        // setenv keeps a driver chosen from outside.
        ASSERT_TRUE(gl.open("scenes", error)) << error;
        ASSERT_TRUE(engine.init(nullptr, gl.device(), 0, packPath().c_str())) << engine.lastError();
        fs::create_directories(artefactDir());
    }
    // Runs after a skipped SetUp as well, when neither the engine nor the window was opened. The
    // engine goes first because it draws through the window's device.
    void TearDown() override {
        engine.uninit();
        gl.close();
    }
    // The frame over what the screen held before (the title's black letterbox by default),
    // then the drawing.
    Image shot(const char* name, const std::function<void()>& draw, int under = 0) {
        GlDevice& device = *gl.device();
        EXPECT_EQ(device.beginScene(), RenderResult::ok);
        // Despite its name the quad takes the grey level in under: 0 is black and 255 white. A
        // scene drawn over white has to paint its own background, which is how the first ending
        // shot proves that the screen is covered.
        Quad black;
        black.setRect(Rect(0, 0, 640, 480));
        black.setColor(Color(255, under, under, under));
        device.setVertexFormat(kFvfXyzRhwDiffuseTex1);
        // No texture, so the quad shows its plain colour whatever was bound by an earlier shot.
        device.setTexture(nullptr);
        black.draw(device);
        draw();
        EXPECT_EQ(device.endScene(), RenderResult::ok);
        Image img;
        EXPECT_EQ(device.readBackBuffer(img), RenderResult::ok);
        EXPECT_EQ(writePngRgb(artefactDir() + "/" + name, img), RenderResult::ok);
        return img;
    }

    GlTestWindow gl;
    QivEngine engine;
};

TEST_F(SceneRender, TheEndingTellsItsStoryRollsItsCreditsAndEnds) {
    QivSceneEngine scenes(engine);
    EngineHost host(engine);
    host.play.currentRecord.stage = 5;
    host.play.currentRecord.difficulty = 1;
    SceneEnding ending(host, scenes);
    ending.update();
    // Counts the updates made so far, and one has been made above.
    int frame = 1;
    const Image first = shot(
        "ending_first.png", [&] { ending.draw(); }, 255);
    EXPECT_EQ(inked(first, 0, 0, 640, 480), 0) << "black over the whole screen from the start";
    // Takes an absolute frame number, not a distance: runTo(200) from frame 1 makes 199 updates.
    // It stops early once the scene posts a change, so after runTo(4000) frame holds the moment at
    // which the ending left.
    auto runTo = [&](int f) {
        while (frame < f && host.sceneChanges.empty()) {
            ending.update();
            ++frame;
        }
    };
    runTo(200);
    EXPECT_TRUE(host.musicPlaying()) << "the ending theme";
    const Image story = shot("ending_story.png", [&] { ending.draw(); });
    EXPECT_GT(inked(story, 60, 140, 580, 300), 500) << "the first page";
    // The story keeps to the lower part of the screen, so the top 120 rows must stay dark.
    EXPECT_EQ(inked(story, 0, 0, 640, 120), 0);

    runTo(1100);  // the last page with the unlock message
    const Image message = shot("ending_message.png", [&] { ending.draw(); });
    EXPECT_GT(inked(message, 30, 320, 610, 390), 300) << "the unlock message";

    runTo(2000);
    // The credits shot means something only while the ending is still running.
    ASSERT_TRUE(host.sceneChanges.empty());
    EXPECT_TRUE(host.musicPlaying());
    const Image credits = shot("ending_credits.png", [&] { ending.draw(); });
    EXPECT_GT(inked(credits, 150, 0, 490, 480), 300) << "the credits on their way up";
    EXPECT_EQ(inked(credits, 0, 0, 140, 480), 0);

    runTo(4000);
    ASSERT_EQ(host.sceneChanges.size(), 1u) << "the ending must end";
    EXPECT_EQ(host.sceneChanges[0], (std::pair<int, bool>{1, true}));
    EXPECT_GT(frame, 2500);
    EXPECT_EQ(host.saves, 1);
}

TEST_F(SceneRender, ABombHeldFromTheFirstFrameSkipsTheStoryButNotTheThemeOrTheCredits) {
    QivSceneEngine scenes(engine);
    EngineHost host(engine);
    host.play.currentRecord.character[0] = 5;
    host.play.currentRecord.stage = 5;
    // Set before the first update and not released afterwards, so the skip is also held during the
    // credits, which must still run their full length.
    host.skip = 1;
    SceneEnding ending(host, scenes);
    for (int f = 0; f < 120; ++f) ending.update();
    EXPECT_TRUE(host.musicPlaying());
    const Image credits = shot("ending5_skipped.png", [&] { ending.draw(); });
    EXPECT_GT(inked(credits, 150, 0, 490, 480), 100) << "straight to the credits";
    EXPECT_TRUE(host.sceneChanges.empty());
    int frame = 120;
    // With the limit an ending that hangs fails the last check instead of blocking the run.
    while (host.sceneChanges.empty() && frame < 4000) {
        ending.update();
        ++frame;
    }
    EXPECT_GT(frame, 1500) << "the credits run their length";
    EXPECT_LT(frame, 4000);
}

TEST_F(SceneRender, TheSoundRoomListsTheTracksAndExportsThemFromThePack) {
    QivSceneEngine scenes(engine);
    EngineHost host(engine);
    host.inputs.initInput();
    // The first eight entries of the row are the buttons, and the ninth is passed separately as
    // the pause key.
    host.inputs.player(0).configure(
        0, std::span<const uint8_t, kButtonCount>(host.config.keys[0], 8), host.config.keys[0][8]);
    host.inputs.pollInput();
    NoFrame frame;
    SpriteBatch batch(64, 96);
    const std::string folder = artefactDir() + "/export";
    // Removes exports of earlier runs, so that an old file cannot satisfy the comparison at the
    // end.
    fs::remove_all(folder);
    fs::create_directories(folder);
    SoundRoom room(host, scenes, frame, &batch, folder);
    engine.change("reset");
    Coroutine co(262144);
    // The task refers to room, which is declared earlier and therefore destroyed after the
    // coroutine.
    co.setTask([&](Corocont& c) { return room.run(c); });
    // Plays one frame with at most one key down. The order matters: keys are polled first, then
    // the engine takes its frame, and the coroutine resumes last and sees the results of both.
    auto step = [&](uint8_t key) {
        host.backend.keyboard[200] = host.backend.keyboard[208] = host.backend.keyboard[44] = 0;
        if (key) host.backend.keyboard[key] = 0x80;
        host.inputs.pollInput();
        host.updateQiv();  // the title: the engine's frame, then the coroutine
        co.resume();
    };
    for (int f = 0; f < 60; ++f) step(0);
    // The empty step before each press releases the key, so that five separate presses are seen
    // instead of one long one. The selection starts at track 0, and five moves bring it to 5.
    for (int n = 0; n < 5; ++n) {  // DOWN to track 5: one scroll
        step(0);
        step(208);
    }
    step(0);
    step(44);  // SHOT plays it
    for (int f = 0; f < 3; ++f) step(0);
    EXPECT_TRUE(host.musicPlaying());
    const Image list = shot("sound_room.png", [&] { engine.draw(); });
    for (int r = 0; r < 4; ++r) {
        // The rows are centred 36 pixels apart, at 136, 172, 208 and 244. Each band is 28 pixels
        // high, so the bands do not overlap and a missing row cannot be covered by its neighbour's
        // text.
        const int y = 136 + 36 * r;
        EXPECT_GT(inked(list, 80, y - 14, 560, y + 14), 100) << "row " << r;
    }
    EXPECT_GT(inked(list, 80, 296, 560, 330), 100) << "what plays";
    EXPECT_GT(inked(list, 0, 424, 640, 480), 100) << "the hints";

    qiv::Archive pack;
    // The pack is opened a second time, apart from the engine, to get the bytes the export is
    // compared with.
    ASSERT_TRUE(pack.open(packPath()));
    std::vector<uint8_t> track;
    ASSERT_TRUE(pack.readAll("bgm05.ogg", track));
    ASSERT_TRUE(room.exportTrack(room.selectedTrack()));
    std::ifstream in(room.exportPath(5), std::ios::binary);
    // The braces make this a vector built from two iterators; with parentheses the line could be
    // read as a function declaration.
    const std::vector<uint8_t> written{std::istreambuf_iterator<char>(in), {}};
    EXPECT_EQ(written, track);
    EXPECT_FALSE(room.exportTrack(12)) << "no such track";
}

}  // namespace
