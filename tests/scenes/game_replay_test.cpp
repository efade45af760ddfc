// A game played live from scripted input, kept as a replay and played back: the play steps'
// state hashes agree one for one and the record runs out on the step the live game ended.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "core/my_file.h"
#include "field/play_field.h"
#include "game_fixture.h"
#include "input/cpu_brain.h"
#include "scenes/field_game_parts.h"

namespace {

using namespace gametest;

// A computer side that steers by the field: towards the other player's line, shooting while
// level with it, with a slow cycle of its own.
class FieldBrain final : public ICpuBrain {
public:
    explicit FieldBrain(PlayField& field) : field_(field) {}
    void evaluate() override {
        ++frame_;
        const PlayerCore* me = field_.player();
        const PlayerCore* them = field_.other()->player();
        bits_ = 0;
        if (!active_ || me == nullptr || them == nullptr) return;
        const int dy = them->y().toInt() - me->y().toInt();
        if (dy < -8) bits_ |= 1u << kButtonUp;
        if (dy > 8) bits_ |= 1u << kButtonDown;
        if (frame_ % 50 < 44) bits_ |= 1u << kButtonShot;
        if ((frame_ / 90) % 2 == 1) bits_ |= 1u << kButtonSlow;
    }
    uint8_t inputBits() override { return active_ ? static_cast<uint8_t>(bits_) : 0; }
    void setActive(bool on) override { active_ = on; }

private:
    PlayField& field_;
    int frame_ = 0;
    unsigned bits_ = 0;
    bool active_ = false;
};

struct Game {
    Game(int startLives, bool realParts) : standIn(startLives), real(host.inputs) {
        parts = realParts ? static_cast<IGameParts*>(&real) : &standIn;
    }
    GameHost host;
    FakeQiv qiv;
    StandInParts standIn;
    FieldGameParts real;
    IGameParts* parts;
    std::unique_ptr<SceneGame> scene;
    int switches = 0;  // the developer switches a live game is played with

    void start(const PlayRecord& record, int slot, const std::string& folder) {
        host.play.currentRecord = record;
        host.play.replaySlot = slot;
        if (record.mode == 1) {
            versusLayouts(qiv);
        } else {
            storyLayouts(qiv);
        }
        readReplayHeaders(folder, &host.play.replayHeaders);
        GameOptions options;
        options.folder = folder;
        options.withBackground = false;
        options.switches = switches;
        options.makeBrain = [](PlayField& f) { return std::make_unique<FieldBrain>(f); };
        scene = std::make_unique<SceneGame>(host, qiv, *parts, options);
    }
};

// Menus over a live game: a pause on the frames listed (left again with SHOT once it shows),
// the continue menu taken with DOWN held 40 frames and then SHOT, leaving through the pause
// menu's title item at `quitAt`.
struct LiveScript {
    std::vector<int> pauses;
    int quitAt = -1;
    int menuFrames = 0;
    bool quitting = false;
    // The pause key once, on the frame that would open the continue menu.
    bool pauseAtGameOver = false;
    bool pausedAtGameOver = false;

    Frame operator()(int f, const SceneGame& s) {
        if (s.taskRunning() && s.held()) {
            ++menuFrames;
            if (s.countdownText().isShown()) {  // the continue menu
                if (menuFrames < 40) return Frame{{{0, kButtonDown}}};
                if (menuFrames % 2 != 0) return {};
                if (s.menu().selected() != 0) return Frame{{{0, kButtonUp}}};
                return Frame{{{0, kButtonShot}}};
            }
            if (quitting && s.menu().selected() != 2) {
                return Frame{menuFrames % 2 == 0 ? std::vector<std::pair<int, int>>{{0, kButtonUp}}
                                                 : std::vector<std::pair<int, int>>{}};
            }
            // pause or tally: a fresh SHOT press every other frame
            return Frame{menuFrames > 22 && menuFrames % 2 == 0
                             ? std::vector<std::pair<int, int>>{{0, kButtonShot}}
                             : std::vector<std::pair<int, int>>{}};
        }
        menuFrames = 0;
        Frame in{storyButtons(f)};
        if (std::find(pauses.begin(), pauses.end(), f) != pauses.end()) in.pause = true;
        if (pauseAtGameOver && !pausedAtGameOver && !s.taskRunning() &&
            s.field(0).player()->hitPoints() <= 0) {
            in.pause = true;
            pausedAtGameOver = true;
        }
        if (f == quitAt) {
            in.pause = true;
            quitting = true;
        }
        return in;
    }
};

// The viewer of a replay: SHOT through the tally, then "next scene" where there is one, else
// the title.
struct ViewerScript {
    int menuFrames = 0;
    Frame operator()(int, const SceneGame& s) {
        if (!(s.taskRunning() && s.held())) {
            menuFrames = 0;
            return {};
        }
        ++menuFrames;
        if (menuFrames % 2 != 0) return {};
        if (s.menu().selected() == 1) return Frame{{{0, kButtonDown}}};
        return Frame{{{0, kButtonShot}}};
    }
};

class ReplayTest : public ::testing::Test {
protected:
    // Plays live, keeps temp.dat as replay slot 0 with the record as it ended (its stage the
    // last one played), then plays the replay from the starting record.
    void liveThenReplay(const PlayRecord& start, const InputScript& live, int lastStage,
                        int startLives) {
        Game a(startLives, realParts);
        a.host.play.versusCpu = versusCpu;
        a.switches = liveSwitches;
        a.start(start, -1, folder);
        liveRun = runGame(a.host, *a.scene, live, lastStage, 30000);
        liveRecorded = a.host.inputs.player(0).recordBytes().size();
        const auto& second = a.host.inputs.player(1).recordBytes();
        liveSecondPressed =
            std::count_if(second.begin(), second.end(), [](uint8_t b) { return b != 0; });
        PlayRecord header = a.host.play.currentRecord;
        header.stage = static_cast<int8_t>(std::min<int>(header.stage, lastStage));
        liveEnd = header;
        if (dropSwitches) header.continues[PlayRecord::kSwitchesEntry] = 0;
        a.scene.reset();
        ASSERT_TRUE(
            saveReplay(folder, folder + "/temp.dat", 0, header, &a.host.play.replayHeaders));

        Game b(startLives, realParts);
        b.host.play.versusCpu = versusCpu;
        b.start(start, 0, folder);
        replayRun = runGame(b.host, *b.scene, ViewerScript{}, lastStage, 30000);
        replayPos = b.host.inputs.player(0).position();
        replayChanges = b.host.sceneChanges;
    }

    std::string folder = testFolder();
    bool realParts = false;  // the game's player, circle, effects and panels
    int versusCpu = 0;
    int liveSwitches = 0;       // PlayRecord::kSwitch... bits of the live game
    bool dropSwitches = false;  // the kept replay's header loses them
    RunResult liveRun, replayRun;
    size_t liveRecorded = 0;
    long liveSecondPressed = 0;  // recorded frames of the second side with a button down
    uint32_t replayPos = 0;
    PlayRecord liveEnd;
    std::vector<std::pair<int, bool>> replayChanges;
};

TEST_F(ReplayTest, StoryWithPausesAndTheNextSceneReplaysStepForStep) {
    LiveScript live;
    live.pauses = {200, 201, 700};
    liveThenReplay(storyRecord(), std::ref(live), 2, 7);
    EXPECT_EQ(liveRun.stagesPlayed, (std::vector<int>{1, 2}));
    EXPECT_EQ(replayRun.stagesPlayed, (std::vector<int>{1, 2}));  // through "next scene"
    ASSERT_GT(liveRun.hashes.size(), 1000u);
    EXPECT_EQ(firstDifference(replayRun.hashes, liveRun.hashes), -1);
    EXPECT_EQ(replayRun.steps, liveRun.steps);
    // stage 2's record was read to its end, and the viewer left for the title
    EXPECT_EQ(replayPos, liveRecorded);
    EXPECT_EQ(replayChanges, (std::vector<std::pair<int, bool>>{{1, true}}));
}

TEST_F(ReplayTest, ContinueMidStageAndLeavingThroughThePauseMenu) {
    LiveScript live;
    live.quitAt = 1000;
    liveThenReplay(storyRecord(), std::ref(live), 1, 1);
    EXPECT_EQ(liveEnd.continues[1], 1);  // the continue was taken
    EXPECT_EQ(liveRun.sceneChanges, (std::vector<std::pair<int, bool>>{{1, true}}));
    EXPECT_EQ(firstDifference(replayRun.hashes, liveRun.hashes), -1);
    // the record runs out on the step on which the live game was left
    EXPECT_EQ(replayRun.playbackEndStep, liveRun.steps);
    EXPECT_EQ(replayPos, liveRecorded);
}

// The pause opens first and the continue menu after it; the replay, which never paused, opens
// the continue menu on that frame's input and must still keep step.
TEST_F(ReplayTest, PauseOnTheFrameOfTheLastLifeLostReplaysStepForStep) {
    LiveScript live;
    live.quitAt = 1000;
    live.pauseAtGameOver = true;
    liveThenReplay(storyRecord(), std::ref(live), 1, 1);
    EXPECT_TRUE(live.pausedAtGameOver);
    EXPECT_EQ(liveEnd.continues[1], 1);
    EXPECT_EQ(firstDifference(replayRun.hashes, liveRun.hashes), -1);
    EXPECT_EQ(replayRun.playbackEndStep, liveRun.steps);
    EXPECT_EQ(replayPos, liveRecorded);
}

TEST_F(ReplayTest, VersusMatchReplaysStepForStep) {
    PlayRecord start = versusRecord();
    auto live = [](int f, const SceneGame&) {
        Frame in{storyButtons(f)};
        for (auto [p, b] : storyButtons(f + 50)) in.down.emplace_back(1, b);  // SHOT in step
        return in;
    };
    liveThenReplay(start, live, 1, 3);
    // a round and the win dialogue ending with "NextMode" 1: the versus end leaves for the title
    EXPECT_EQ(liveRun.sceneChanges, (std::vector<std::pair<int, bool>>{{1, true}}));
    ASSERT_GT(liveRun.hashes.size(), 100u);
    EXPECT_EQ(firstDifference(replayRun.hashes, liveRun.hashes), -1);
    EXPECT_EQ(replayRun.steps, liveRun.steps);
    EXPECT_EQ(replayPos, liveRecorded);
}

// The same with the game's own player, which reads its input itself, its companions, the magic
// circle, the effect pools and the status panels.
TEST_F(ReplayTest, StoryWithTheGamesPlayerReplaysStepForStep) {
    realParts = true;
    LiveScript live;
    live.pauses = {330};  // no direction key pressed on that frame: the menu opens on item 0
    live.quitAt = 1200;
    liveThenReplay(storyRecord(), std::ref(live), 2, 3);
    EXPECT_EQ(liveRun.sceneChanges, (std::vector<std::pair<int, bool>>{{1, true}}));
    EXPECT_EQ(liveEnd.stage, 1);
    ASSERT_GT(liveRun.hashes.size(), 1000u);
    EXPECT_EQ(firstDifference(replayRun.hashes, liveRun.hashes), -1);
    EXPECT_EQ(replayRun.steps, liveRun.steps);
    EXPECT_EQ(replayPos, liveRecorded);
}

TEST_F(ReplayTest, VersusWithTheGamesPlayersReplaysStepForStep) {
    realParts = true;
    auto live = [](int f, const SceneGame&) {
        Frame in{storyButtons(f)};
        for (auto [p, b] : storyButtons(f + 50)) in.down.emplace_back(1, b);
        return in;
    };
    liveThenReplay(versusRecord(), live, 1, 3);
    ASSERT_GT(liveRun.hashes.size(), 100u);
    EXPECT_EQ(firstDifference(replayRun.hashes, liveRun.hashes), -1);
    EXPECT_EQ(replayRun.steps, liveRun.steps);
    EXPECT_EQ(replayPos, liveRecorded);
}

// Against the computer: its buttons are recorded as the second side's, so the replay, which
// has no brain, plays the same match.
TEST_F(ReplayTest, VersusAgainstTheComputerReplaysStepForStep) {
    realParts = true;
    versusCpu = 1;
    auto live = [](int f, const SceneGame&) { return Frame{storyButtons(f)}; };
    liveThenReplay(versusRecord(), live, 1, 3);
    EXPECT_EQ(liveRun.sceneChanges, (std::vector<std::pair<int, bool>>{{1, true}}));
    EXPECT_GT(liveSecondPressed, 100);  // the brain played, nobody pressed the second keys
    ASSERT_GT(liveRun.hashes.size(), 100u);
    EXPECT_EQ(firstDifference(replayRun.hashes, liveRun.hashes), -1);
    EXPECT_EQ(replayRun.steps, liveRun.steps);
    EXPECT_EQ(replayPos, liveRecorded);
}

// The test switches: side 0 loses no life and every dialogue ends on its first frame. The
// play records them, so its replay plays the same game without being told; a replay whose
// header has lost them does not.
TEST_F(ReplayTest, TheTestSwitchesAreRecordedAndTheReplayPlaysWithThem) {
    realParts = true;
    struct Watch {
        int dialogueFrames = 0;
        int lowestLives = 99;
        Frame operator()(int f, const SceneGame& s) {
            if (s.phase() % 2 == 0 && !s.taskRunning()) ++dialogueFrames;
            lowestLives = std::min(lowestLives, s.field(0).player()->hitPoints());
            if (s.taskRunning() && s.held())
                return f % 2 == 0 ? Frame{{{0, kButtonShot}}} : Frame{};
            return Frame{storyButtons(f)};
        }
    };
    Watch plain;
    liveThenReplay(storyRecord(), std::ref(plain), 1, 3);
    ASSERT_LT(plain.lowestLives, liveEnd.lives[0] + 1);  // without the switch it is hit

    Watch switched;
    liveSwitches = PlayRecord::kSwitchUnhittable | PlayRecord::kSwitchSkipDialogue;
    liveThenReplay(storyRecord(), std::ref(switched), 1, 3);
    EXPECT_EQ(liveEnd.switches(), liveSwitches);
    EXPECT_GE(switched.lowestLives, plain.lowestLives + 1);
    EXPECT_EQ(liveEnd.continues[1], 0);
    // st01_00, st01_01 and st01_02: one frame each instead of one SHOT press after another
    EXPECT_EQ(switched.dialogueFrames, 3);
    EXPECT_GT(plain.dialogueFrames, 50);
    ASSERT_GT(liveRun.hashes.size(), 500u);
    EXPECT_EQ(firstDifference(replayRun.hashes, liveRun.hashes), -1);
    EXPECT_EQ(replayRun.steps, liveRun.steps);

    dropSwitches = true;
    Watch again;
    liveThenReplay(storyRecord(), std::ref(again), 1, 3);
    EXPECT_NE(firstDifference(replayRun.hashes, liveRun.hashes), -1);
}

}  // namespace
