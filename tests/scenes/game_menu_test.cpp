// The in-game menus over a frozen game, their timing and choices, and the replays the game
// refuses to play.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/my_file.h"
#include "field/play_field.h"
#include "game_fixture.h"

namespace {

using namespace gametest;
using Keys = std::vector<std::pair<int, int>>;

class GameMenuTest : public ::testing::Test {
protected:
    void start(const PlayRecord& record, int slot = -1) {
        host.play.currentRecord = record;
        host.play.replaySlot = slot;
        storyLayouts(qiv);
        versusLayouts(qiv);
        readReplayHeaders(folder, &host.play.replayHeaders);
        GameOptions options;
        options.folder = folder;
        options.withBackground = false;
        scene = std::make_unique<SceneGame>(host, qiv, parts, options);
    }
    // One frame: input, update.
    void frame(const Keys& keys = {}, bool pause = false) {
        host.press(keys, pause);
        scene->update();
    }
    void frames(int n, const Keys& keys = {}, bool pause = false) {
        for (int i = 0; i < n; ++i) frame(keys, pause);
    }

    std::string folder = testFolder();
    GameHost host;
    FakeQiv qiv;
    StandInParts parts{7};
    std::unique_ptr<SceneGame> scene;
};

// The pause menu opens on the frame the key is down; its 21 frames of fade-in take no decision;
// after the choice 21 frames fade it out and the play goes on a frame later.
TEST_F(GameMenuTest, PauseMenuTimingAndChoices) {
    struct Step {
        int at;  // frames after the one that opened the menu
        Keys keys;
        bool pause;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        int until;  // frames run after the opening one
        bool open;  // a task still runs then
        int hold;   // the hold flag then
        int loads;  // a stage set-up posted
        std::vector<std::pair<int, bool>> changes;
    } cases[] = {
        {"SHOT in the fade-in is no decision",
         {{10, {{0, kButtonShot}}, false}},
         60,
         true,
         1,
         0,
         {}},
        {"SHOT after it: back to the game", {{25, {{0, kButtonShot}}, false}}, 46, true, 1, 0, {}},
        {"and 21 frames later the play goes on",
         {{25, {{0, kButtonShot}}, false}},
         47,
         false,
         0,
         0,
         {}},
        {"the pause key closes it without SHOT", {{30, {}, true}}, 52, false, 0, 0, {}},
        {"the second player's SHOT decides too",
         {{25, {{1, kButtonShot}}, false}},
         47,
         false,
         0,
         0,
         {}},
        {"restart",
         {{25, {{0, kButtonDown}}, false}, {27, {{0, kButtonShot}}, false}},
         60,
         false,
         1,
         1,
         {}},
        {"title",
         {{25, {{0, kButtonUp}}, false}, {27, {{0, kButtonShot}}, false}},
         60,
         false,
         1,
         0,
         {{1, true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        host.sceneChanges.clear();
        host.loadTask = nullptr;
        PlayRecord r = storyRecord(2);
        r.stageScore[1] = 5000;
        start(r);
        frames(100, {{0, kButtonShot}});
        const long steps = scene->playSteps();
        frame({}, true);  // the pause key: the frame still plays, then the menu opens
        EXPECT_EQ(scene->playSteps(), steps + 1);
        ASSERT_TRUE(scene->taskRunning());
        EXPECT_TRUE(scene->held());
        EXPECT_EQ(host.hints[1], "ゲームに戻ります。");
        for (int f = 1; f <= c.until; ++f) {
            Keys keys;
            bool pause = false;
            for (const Step& s : c.steps) {
                if (s.at == f) keys = s.keys, pause = s.pause;
            }
            frame(keys, pause);
        }
        EXPECT_EQ(scene->taskRunning(), c.open);
        EXPECT_EQ(scene->held() ? 1 : 0, c.hold);
        EXPECT_EQ(host.loadTask ? 1 : 0, c.loads);
        EXPECT_EQ(host.sceneChanges, c.changes);
        if (c.loads != 0) {
            EXPECT_EQ(host.play.currentRecord.stage, 1);  // a story restart starts the game over
            EXPECT_EQ(host.play.currentRecord.stageScore[1], 0);
        }
        if (!c.changes.empty()) {
            EXPECT_EQ(host.play.currentRecord.stageScore[2], 5000 + scene->panel(0).targetScore());
        }
        scene.reset();
    }
}

TEST_F(GameMenuTest, PauseKeyHeldClosesAtOnceAndOpensAgain) {
    start(storyRecord());
    frames(10);
    frame({}, true);
    frames(21, {}, true);  // the fade-in, then the first frame of choice closes it
    EXPECT_EQ(scene->menu().selected(), 0);
    frames(21, {}, true);  // the fade-out
    EXPECT_TRUE(scene->held());
    frame({}, true);  // cleaned up: the game stands this one frame
    EXPECT_FALSE(scene->taskRunning());
    frame({}, true);  // and the key, still down, opens it again
    EXPECT_TRUE(scene->taskRunning());
}

// The continue menu: 30 frames of play, then the frozen game with the countdown.
TEST_F(GameMenuTest, ContinueMenuOffersWhatIsLeftAndGivesUpAfterTwentySeconds) {
    struct Case {
        const char* name;
        int used;
        Keys decide;  // held after the fade-in; none: left alone
        int mask;     // the menu's first item then
        int continues;
        bool leaves;
    } cases[] = {
        {"continue", 0, {{0, kButtonShot}}, 0, 1, false},
        {"the last continue", 2, {{0, kButtonShot}}, 0, 3, false},
        {"none left: only giving up", 3, {{0, kButtonShot}}, 1, 3, true},
        {"the second player cannot choose (F10)", 0, {{1, kButtonShot}}, 0, 0, true},
        {"left alone", 0, {}, 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        host.sceneChanges.clear();
        PlayRecord r = storyRecord();
        r.continues[0] = static_cast<int16_t>(c.used);
        start(r);
        frames(60, {{0, kButtonShot}});
        scene->field(0).player()->setHitPoints(0);
        frame();
        ASSERT_TRUE(scene->taskRunning());
        EXPECT_FALSE(scene->held());
        const long steps = scene->playSteps();
        frames(30);
        EXPECT_EQ(scene->playSteps(),
                  steps + 29);  // the game went on (the opening frame is the first)
        EXPECT_TRUE(scene->held());
        EXPECT_TRUE(scene->countdownText().isShown());
        EXPECT_EQ(scene->menu().selected(), c.mask);
        frames(21);  // the fade-in
        for (int f = 0; f < 1300 && scene->held(); ++f) frame(f % 2 == 0 ? c.decide : Keys{});
        EXPECT_EQ(host.play.currentRecord.continues[1], c.continues);
        if (c.leaves) {
            EXPECT_EQ(host.sceneChanges, (std::vector<std::pair<int, bool>>{{1, true}}));
        } else {
            EXPECT_TRUE(host.sceneChanges.empty());
            EXPECT_EQ(scene->field(0).player()->hitPoints(), 7);
            EXPECT_EQ(scene->gameScore(), 0);
            EXPECT_FALSE(scene->countdownText().isShown());
        }
        scene.reset();
    }
}

TEST_F(GameMenuTest, CountdownRunsOutAfterTwentySeconds) {
    start(storyRecord());
    frames(5);
    scene->field(0).player()->setHitPoints(0);
    frame();
    frames(30 + 20);  // 30 frames of play, the fade-in
    EXPECT_EQ(scene->countdown(), 1200);
    frames(1199);
    EXPECT_EQ(scene->countdown(), 1);
    EXPECT_TRUE(host.sceneChanges.empty());
    frames(1);
    EXPECT_EQ(scene->countdown(), 0);
    frames(1 + 1 + 21);  // given up at 0, then the fade-out
    EXPECT_EQ(host.sceneChanges, (std::vector<std::pair<int, bool>>{{1, true}}));
}

// A replay that changed since start-up is not played: the game goes back to the title.
TEST_F(GameMenuTest, DamagedReplaysGoBackToTheTitle) {
    struct Case {
        const char* name;
        int8_t stage;
        int8_t character;
        bool removed;
        int32_t length;
        bool endMenu;  // opens the replay end menu at once instead of leaving
    } cases[] = {
        {"header with stage 9", 9, 0, false, 3, false},
        {"header with character -3", 1, -3, false, 3, false},
        {"removed after start-up", 1, 0, true, 3, false},
        {"length 0x7fffffff", 1, 0, false, 0x7fffffff, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        host.sceneChanges.clear();
        {
            MyFile f;
            ASSERT_TRUE(startRunningRecord(&f, folder + "/temp.dat"));
            beginStageBlock(&f, 1);
            const uint8_t bytes[3] = {0x10, 0x10, 0x10};
            f.writeInt(c.length);
            f.write(bytes, 3);
        }
        PlayRecord h = storyRecord();
        h.stage = c.stage;
        h.character[0] = c.character;
        ReplayHeaders headers{};
        ASSERT_TRUE(saveReplay(folder, folder + "/temp.dat", 0, h, &headers));
        if (c.removed) std::filesystem::remove(replayPath(folder, 0));
        start(storyRecord(), 0);
        frame();
        if (c.endMenu) {
            EXPECT_TRUE(scene->taskRunning());
            EXPECT_TRUE(scene->held());
            EXPECT_TRUE(host.sceneChanges.empty());
        } else {
            EXPECT_EQ(host.sceneChanges, (std::vector<std::pair<int, bool>>{{1, true}}));
            EXPECT_EQ(scene->playSteps(), 0);
        }
        scene.reset();
    }
}

}  // namespace
