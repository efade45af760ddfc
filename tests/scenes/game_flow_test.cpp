// The stage flow of the game scene: a story stage of dialogues, an ordinary phase and boss
// sub-phases, its clear with the tally, the running record and the next stage's set-up.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "core/my_file.h"
#include "field/play_field.h"
#include "game_fixture.h"

namespace {

using namespace gametest;

class GameFlowTest : public ::testing::Test {
protected:
    void start(const PlayRecord& record) {
        host.play.currentRecord = record;
        host.play.replaySlot = -1;
        storyLayouts(qiv);
        GameOptions options;
        options.folder = folder;
        options.withBackground = false;
        scene = std::make_unique<SceneGame>(host, qiv, parts, options);
    }

    std::string folder = testFolder();
    GameHost host;
    FakeQiv qiv;
    StandInParts parts{7};
    std::unique_ptr<SceneGame> scene;
};

TEST_F(GameFlowTest, StoryStageRunsDialoguesPhasesAndItsClear) {
    start(storyRecord());
    EXPECT_EQ(scene->phase(), 0);  // the set-up started dialogue 00
    ASSERT_GE(qiv.changes.size(), 2u);
    EXPECT_EQ(qiv.changes[0], "reset");
    EXPECT_EQ(qiv.changes[1], "st01_00");

    std::vector<int> subPhases;
    bool tallySeen = false;
    int64_t tallyTotal = -1;
    const RunResult r = runGame(
        host, *scene,
        [&](int f, const SceneGame& s) {
            if (subPhases.empty() || subPhases.back() != s.subPhase())
                subPhases.push_back(s.subPhase());
            if (s.taskRunning() && s.held() && !tallySeen && s.tallyText(0).isShown()) {
                tallySeen = true;
                tallyTotal = s.gameScore();
            }
            return Frame{storyButtons(f)};
        },
        1, 20000);

    // dialogue 00, ordinary phase 00, dialogue 01, boss sub-phases 0 and 1 of phase 01, dialogue 02
    EXPECT_EQ(qiv.changes, (std::vector<std::string>{"reset", "st01_00", "st01_01", "st01_02"}));
    EXPECT_NE(std::find(subPhases.begin(), subPhases.end(), 1), subPhases.end());
    EXPECT_NE(std::find(subPhases.begin(), subPhases.end(), 2), subPhases.end());
    ASSERT_TRUE(tallySeen);
    EXPECT_EQ(std::count(host.allSounds.begin(), host.allSounds.end(), 50), 1);

    // the tally: (1 + 1 + 1) x 50,000, the panel score, lives x 20,000, chain 10 x 2,000
    const PlayRecord& rec = host.play.currentRecord;
    const int lives = scene->panel(0).lifeCount();
    const int64_t expected =
        150000 + scene->panel(0).targetScore() + lives * 20000 + scene->panel(0).maxChain() * 2000;
    EXPECT_EQ(tallyTotal, expected);
    EXPECT_EQ(rec.stageScore[1], expected);
    EXPECT_EQ(host.play.progress.bestStage[0][1], 1);
    EXPECT_EQ(rec.stage, 2);  // the next stage was posted
    EXPECT_EQ(rec.lives[1], scene->field(0).player()->hitPoints());
    EXPECT_TRUE(host.sceneChanges.empty());

    // temp.dat: stage 1's offset points at its block, which holds every recorded frame
    MyFile f;
    ASSERT_TRUE(f.open((folder + "/temp.dat").c_str(), "rb"));
    EXPECT_EQ(f.readInt(), 32);
    for (int s = 1; s < 8; ++s) EXPECT_EQ(f.readInt(), 0) << s;
    const int n = f.readInt();
    EXPECT_EQ(n, static_cast<int>(host.inputs.player(0).recordBytes().size()));
    EXPECT_GT(n, 0);
}

TEST_F(GameFlowTest, NextStageSetUpStartsFromTheClearedStagesScore) {
    start(storyRecord());
    runGame(
        host, *scene, [](int f, const SceneGame&) { return Frame{storyButtons(f)}; }, 2, 20000);
    const PlayRecord& rec = host.play.currentRecord;
    EXPECT_EQ(rec.stage, 3);
    EXPECT_EQ(host.play.progress.bestStage[0][1], 2);
    EXPECT_GT(rec.stageScore[2], rec.stageScore[1]);
    // the stage-2 opponent is character 2 and its dialogues are stage 2's
    EXPECT_NE(std::find(qiv.changes.begin(), qiv.changes.end(), "st02_00"), qiv.changes.end());
}

TEST_F(GameFlowTest, MissingSubPhaseEndsTheBossPartAtOnce) {
    qiv.layouts["st01_00"] = {1, 1};  // boss sub-phases of phase 00: there are none
    start(storyRecord());
    std::vector<std::string> seen;
    runGame(
        host, *scene,
        [&](int f, const SceneGame& s) {
            (void)s;
            return Frame{f % 2 == 0 ? std::vector<std::pair<int, int>>{{0, kButtonShot}}
                                    : std::vector<std::pair<int, int>>{}};
        },
        1, 5);
    // "Phase00_00" is missing: the sub-phase drops back at once and the next dialogue follows
    ASSERT_GE(qiv.changes.size(), 3u);
    EXPECT_EQ(qiv.changes[2], "st01_01");
    EXPECT_EQ(scene->phase(), 2);
    EXPECT_EQ(scene->subPhase(), -1);
}

TEST_F(GameFlowTest, UnwritableRecordLeavesPlayGoingOnUnrecorded) {
    host.play.recordLost = true;
    start(storyRecord());
    EXPECT_TRUE(scene->recording());
    EXPECT_FALSE(host.play.recordLost);
    scene.reset();

    folder += "/no/such/folder";
    start(storyRecord());
    EXPECT_FALSE(scene->recording());
    EXPECT_TRUE(host.play.recordLost) << "nothing may be saved from an older temp.dat";
    const RunResult r = runGame(
        host, *scene, [](int f, const SceneGame&) { return Frame{storyButtons(f)}; }, 1, 600);
    EXPECT_GT(r.steps, 500);
}

// The tally: (difficulty + stage + 1) x 50,000, the panel's score, 20,000 a life and 2,000 a
// tenth of the highest chain, added to the score brought into the stage; a SHOT held from
// before the tally does not end it.
TEST_F(GameFlowTest, StageClearTallyAddsItsBonusesToTheScoreBroughtIn) {
    struct Case {
        const char* name;
        int stage, difficulty;
        int64_t broughtIn;
        int stageBonus;
    } cases[] = {
        {"stage 2 on Normal", 2, 1, 0, 200000},
        {"stage 1 on Easy", 1, 0, 12345, 100000},
        {"stage 5 on Extra", 5, 3, 999, 450000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        host.sceneChanges.clear();
        host.allSounds.clear();
        qiv.layouts.clear();
        char name[16];
        std::snprintf(name, sizeof name, "st0%d_00", c.stage);
        qiv.layouts[name] = {1, 2};  // the first talk clears the stage
        PlayRecord r = storyRecord(c.stage);
        r.difficulty = static_cast<int8_t>(c.difficulty);
        r.stageScore[c.stage - 1] = c.broughtIn;
        host.play.scoreTables[0][0].finalScore = 777;
        start(r);
        EXPECT_EQ(scene->gameScore(), c.broughtIn);
        // a press ends the talk and the tally starts (the set-up's first poll only acquires)
        for (int f = 0; f < 4 && !scene->taskRunning(); ++f) {
            host.press({{0, kButtonShot}}, false);
            scene->update();
        }
        ASSERT_TRUE(scene->taskRunning());
        EXPECT_EQ(std::count(host.allSounds.begin(), host.allSounds.end(), 50), 1);
        const int lives = scene->panel(0).lifeCount();
        const int64_t total = c.broughtIn + c.stageBonus + scene->panel(0).targetScore() +
                              lives * 20000 + scene->panel(0).maxChain() * 2000;
        EXPECT_EQ(scene->gameScore(), total);
        EXPECT_EQ(host.play.currentRecord.stageScore[c.stage], total);
        for (int f = 0; f < 200; ++f) {  // SHOT held from before: no new press
            host.press({{0, kButtonShot}}, false);
            scene->update();
        }
        EXPECT_TRUE(scene->taskRunning());
        host.press({}, false);
        scene->update();
        host.press({{0, kButtonShot}}, false);  // a fresh press ends it after the fade-out
        scene->update();
        for (int f = 0; f < 31; ++f) {
            host.press({}, false);
            scene->update();
        }
        if (c.stage < 5) {
            EXPECT_TRUE(static_cast<bool>(host.loadTask));
            EXPECT_EQ(host.play.currentRecord.stage, c.stage + 1);
        } else {
            EXPECT_EQ(host.sceneChanges, (std::vector<std::pair<int, bool>>{{4, true}}));
        }
        EXPECT_EQ(host.play.progress.bestStage[0][c.difficulty], c.stage);
        host.loadTask = nullptr;
        scene.reset();
    }
}

}  // namespace
