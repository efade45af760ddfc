/*
 * Runs the sound room as a coroutine, resumed once per frame the way the title would, against a
 * fake engine, host and title frame. The room shows twelve tracks through four row objects that
 * are reused while scrolling, and tells the engine what to draw by writing numbers to NextMode.
 * Most checks therefore compare the exact sequence of those writes, counted in frames or key
 * presses. The export tests check the files written to a folder of the test's own, including what
 * remains on disk after a failure.
 */
#include "scenes/sound_room.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/coroutine.h"
#include "gfx/sprite_batch.h"
#include "scenes/ui_host.h"
#include "support/fake_scene_engine.h"
#include "support/fake_title_frame.h"
#include "support/file_size_limit.h"

namespace {

namespace fs = std::filesystem;
using Keys = std::initializer_list<std::pair<int, int>>;

constexpr int kP1 = 0;
constexpr int kP2 = 1;

class RoomHost : public scenetest::UiHost {
public:
    // The three music calls share one list, so a test can check their order as well as their
    // number.
    void loadBgm(const char* name) override { music.push_back(std::string("load ") + name); }
    void playBgm() override { music.emplace_back("play"); }
    void stopBgm() override { music.emplace_back("stop"); }
    std::vector<std::string> music;
};

using Frame = testsupport::FakeTitleFrame;

std::vector<unsigned char> readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class SoundRoomTest : public testing::Test {
protected:
    void SetUp() override {
        // Clear what an interrupted earlier run may have left, or an old export could pass for a
        // new one.
        fs::remove_all(folder);
        fs::create_directories(folder);
        co.setTask([this](Corocont& c) { return room.run(c); });
    }
    void TearDown() override { fs::remove_all(folder); }

    // One frame: the input, then the title's resume.
    void step(Keys keys = {}) {
        // The input has to be set before the resume, because the room reads this frame's keys
        // while it runs.
        host.frame(keys);
        co.resume();
        ++frames;
    }
    // A fresh press: a frame without the key, then one with it.
    void press(Keys keys) {
        step();
        step(keys);
    }
    // Through the fade-in and the filling of the rows, up to the first frame that reads keys.
    void enter() {
        while (frames < 53) step();
        // Forget the writes that filled the rows, so that tests see just those caused by their own
        // keys.
        engine.intWrites.clear();
    }
    std::vector<int> nextModes() { return engine.writesTo("NextMode"); }

    // Named after the running test, so tests running side by side do not share exports.
    std::string folder = testing::TempDir() + "sound_room_" +
                         testing::UnitTest::GetInstance()->current_test_info()->name();
    RoomHost host;
    testsupport::FakeSceneEngine engine;
    Frame frame;
    SpriteBatch batch{64, 96};
    SoundRoom room{host, engine, frame, &batch, folder};
    // Declared after the room and so destroyed before it. Several tests end with the coroutine
    // still suspended inside room.run, which uses the room and its host, engine and frame.
    Coroutine co{65536};
    int frames = 0;
};

TEST_F(SoundRoomTest, RowsFillEveryEightFramesAfterTheFadeIn) {
    std::vector<std::pair<int, int>> writes;  // (frame, value)
    while (frames < 60) {
        step();
        const auto seen = nextModes();
        // A longer list means that this frame wrote a value; it is kept together with the frame's
        // number.
        if (seen.size() > writes.size()) writes.emplace_back(frames, seen.back());
    }
    // Each value is (object + 1) * 100 + track, so object 2 with track 2 is 302. The writes start
    // on frame 21 and come eight frames apart.
    EXPECT_EQ(writes,
              (std::vector<std::pair<int, int>>{{21, 100}, {29, 201}, {37, 302}, {45, 403}}));
    EXPECT_EQ(engine.layouts, (std::vector<std::string>{"soundRoom"}));
    EXPECT_EQ(frame.caption, SoundRoom::kCaptionCell);
    EXPECT_EQ(frame.logo, 255);
    EXPECT_EQ(host.hints[0], "全12曲です。ごゆっくりどうぞ。");
    for (int r = 0; r < 4; ++r) {
        const int o = host.menuLayer(r);
        // The rows are 36 apart, at 136, 172, 208 and 244.
        EXPECT_EQ(engine.getPosY(o), 136 + 36 * r);
        EXPECT_EQ(engine.objects[o].alpha, 255);
        EXPECT_TRUE(engine.getVisible(o));
    }
    EXPECT_TRUE(room.cursor().isShown());
}

TEST_F(SoundRoomTest, MovingScrollingPlayingAndLeavingWriteTheirValues) {
    enter();
    press({{kP1, kButtonUp}});  // at track 0: only the move sound
    EXPECT_TRUE(nextModes().empty());
    EXPECT_EQ(host.takeSounds(), (std::vector<int>{45}));

    for (int n = 0; n < 3; ++n) press({{kP2, kButtonDown}});
    EXPECT_EQ(room.selectedTrack(), 3);
    EXPECT_TRUE(nextModes().empty()) << "the cursor moves down without a scroll";
    press({{kP1, kButtonDown}});  // scrolls: object 0 goes round to the bottom with track 4
    // Object 0 now shows track 4: (0 + 1) * 100 + 4 = 104. The other three objects just move up a
    // row and need no write.
    EXPECT_EQ(nextModes(), (std::vector<int>{104}));
    EXPECT_EQ(room.top(), 1);
    EXPECT_EQ(room.rowObject(0), 1) << "row 0 shows the object that was at row 1";
    EXPECT_EQ(room.rowObject(3), 0);
    EXPECT_EQ(engine.getPosY(host.menuLayer(0)), 136 + 36 * 3);
    EXPECT_EQ(engine.getPosY(host.menuLayer(1)), 136);

    press({{kP1, kButtonUp}});  // row 2, no scroll
    press({{kP1, kButtonUp}});
    press({{kP1, kButtonUp}});
    press({{kP1, kButtonUp}});  // past the top: object 0 comes back up with track 0
    // The fourth Up scrolls back, and object 0 is given track 0 again: 100.
    EXPECT_EQ(nextModes(), (std::vector<int>{104, 100}));
    EXPECT_EQ(room.rowObject(0), 0);

    // Three downs move the cursor from row 0 to row 3, and two more scroll, which makes track 5.
    for (int n = 0; n < 5; ++n) press({{kP1, kButtonDown}});
    EXPECT_EQ(room.selectedTrack(), 5);
    host.music.clear();
    engine.intWrites.clear();
    press({{kP2, kButtonShot}});
    // Playing track 5 writes -(5 + 1) = -6; the negative sign keeps it apart from the row values.
    EXPECT_EQ(nextModes(), (std::vector<int>{-6}));
    EXPECT_EQ(host.music, (std::vector<std::string>{"stop", "load bgm05.ogg", "play"}));
    press({{kP2, kButtonShot}});  // the same track again is written again
    EXPECT_EQ(nextModes(), (std::vector<int>{-6, -6}));

    host.takeSounds();
    host.music.clear();
    press({{kP1, kButtonBomb}});
    EXPECT_EQ(nextModes().back(), SoundRoom::kLeaving);
    EXPECT_EQ(host.takeSounds(), (std::vector<int>{47}));
    // The fade-out has to end within 12 frames. The loop stops as soon as the coroutine is done,
    // so a finished one is not resumed.
    for (int k = 0; k < 12 && !co.isDone(); ++k) step();
    EXPECT_TRUE(co.isDone());
    // Leaving stops the chosen track and puts the title's own music back on.
    EXPECT_EQ(host.music, (std::vector<std::string>{"stop", "load bgm00.ogg", "play"}));
    EXPECT_EQ(frame.caption, -1);
    EXPECT_FALSE(room.cursor().isShown());
    EXPECT_EQ(host.hints[1], "");
    EXPECT_EQ(host.hintAlpha[1], 255);
    for (int o = 0; o < 4; ++o) EXPECT_FALSE(engine.getVisible(host.menuLayer(o)));
}

TEST_F(SoundRoomTest, TheLastTrackIsElevenAndDownThereOnlySounds) {
    enter();
    // Three downs move the cursor, eight scroll, and the last four change nothing but still sound.
    // That makes top 8 plus row 3, track 11, with 15 sounds.
    for (int n = 0; n < 15; ++n) press({{kP1, kButtonDown}});
    EXPECT_EQ(room.top(), 8);
    EXPECT_EQ(room.row(), 3);
    EXPECT_EQ(room.selectedTrack(), 11);
    EXPECT_EQ(nextModes().size(), 8u) << "eight scrolls, none at the end";
    // Eight scrolls take the four objects round twice, so object 3 is at the bottom again and the
    // value is 411.
    EXPECT_EQ(nextModes().back(), (room.rowObject(3) + 1) * 100 + 11);
    EXPECT_EQ(host.takeSounds(), std::vector<int>(15, 45));
}

TEST_F(SoundRoomTest, F1ExportsTheTrackEveryFrameItIsHeld) {
    // Holds a zero and a 255, so a copy that treated the track as text would not match.
    const std::vector<unsigned char> track = {'O', 'g', 'g', 'S', 1, 2, 3, 0, 255};
    engine.files["bgm00.ogg"] = track;
    // the first player on a joypad: F1 still comes from the keyboard
    const uint8_t codes[kButtonCount] = {0, 1, 2, 3, 4, 5, 6, 7};
    host.inputs.player(0).configure(1, codes, 8);
    enter();
    const std::string path = room.exportPath(0);
    EXPECT_TRUE(fs::path(path).is_absolute());
    for (int f = 0; f < 3; ++f) {
        // The key is set and polled by hand instead of through step, and it stays down from one
        // pass to the next.
        host.backend.keyboard[SoundRoom::kF1] = 0x80;
        host.inputs.pollInput();
        // Removed before each resume, so finding the file afterwards proves that this very frame
        // wrote it.
        fs::remove(path);
        co.resume();
        EXPECT_EQ(readAll(path), track) << f;
        EXPECT_EQ(host.hints[1], "完了＞" + path);
    }
    // The temporary file must not remain beside the finished export.
    EXPECT_FALSE(fs::exists(path + ".tmp"));
}

TEST_F(SoundRoomTest, ExportsReportTheirFailures) {
    // missing from the archive
    EXPECT_FALSE(room.exportTrack(3));
    EXPECT_EQ(host.hints[1], "失敗＞" + room.exportPath(3));
    EXPECT_FALSE(fs::exists(room.exportPath(3)));
    // larger than the buffer: the archive gives nothing rather than a cut track
    engine.files["bgm04.ogg"].assign(SoundRoom::kExportCapacity + 1, 7);
    EXPECT_FALSE(room.exportTrack(4));
    EXPECT_EQ(host.hints[1], "失敗＞" + room.exportPath(4));
    // a write that fails keeps the old file as it was
    engine.files["bgm05.ogg"] = {1, 2, 3};
    // A good export of three bytes comes first, to give the failing one an old file that it must
    // not damage.
    ASSERT_TRUE(room.exportTrack(5));
    engine.files["bgm05.ogg"].assign(4096, 9);
    {
        // The 4096 bytes exceed the limit of 1024, so the write fails partway.
        testsupport::FileSizeLimit limit(1024);
        EXPECT_FALSE(room.exportTrack(5));
    }
    EXPECT_EQ(host.hints[1], "失敗＞" + room.exportPath(5));
    EXPECT_EQ(readAll(room.exportPath(5)), (std::vector<unsigned char>{1, 2, 3}));
    // A failed write also has to clean up its partial temporary file.
    EXPECT_FALSE(fs::exists(room.exportPath(5) + ".tmp"));
}

}  // namespace
