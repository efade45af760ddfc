// The story stages of the pack: every opponent image loads and holds the entries its dialogues
// lead to and nothing unused, every dialogue ends with NextMode set, and every stage at every
// difficulty reaches its clear in bounded time, the same way twice, harder on each step.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>

#include "story_support.h"

namespace story_test {
namespace {

constexpr int kDialogueFrames = 60 * 60;
constexpr int kStageFrames = 4 * 60 * 60;  // four minutes of game time

const Pack& pack() {
    const Pack* p = Pack::get();
    if (p == nullptr) throw std::runtime_error("the pack is not built");
    return *p;
}

class StoryStages : public testing::Test {
protected:
    void SetUp() override {
        if (Pack::get() == nullptr) GTEST_SKIP() << "the pack is not built";
    }
};

TEST_F(StoryStages, EveryDialogueEndsWithNextModeSetAndClearsTheScreen) {
    for (StageId s : builtStages()) {
        bool cleared = false;
        for (int i = 0; !cleared && i < 10; ++i) {
            const std::string name = dialogueName(s, i);
            SCOPED_TRACE(name);
            qiv::EntryTable table;
            qiv::Layout layout;
            std::string error;
            ASSERT_TRUE(pack().layout(name, table, layout, error)) << error;
            const DialogueRun run = playDialogue(pack(), name, kDialogueFrames);
            EXPECT_TRUE(run.ended);
            EXPECT_TRUE(run.nextMode >= 0 && run.nextMode <= 2) << run.nextMode;
            EXPECT_FALSE(run.leftShown) << "a portrait or a text stays through the fight";
            if (i == 0 || run.nextMode == 1) {
                EXPECT_FALSE(run.music.empty()) << "the stage or the boss theme starts";
            }
            cleared = run.nextMode == 2;
        }
        EXPECT_TRUE(cleared) << "no dialogue clears the stage";
    }
}

// Each stage at each difficulty, played twice with side 0 unhittable: it reaches its clear in
// time the same way both times, it starts every entry of its image that its dialogues lead to
// and no entry is left unused, and the opponent's bullets per second rise with the difficulty.
class Stage : public testing::TestWithParam<size_t> {
protected:
    void SetUp() override {
        if (Pack::get() == nullptr) GTEST_SKIP() << "the pack is not built";
    }
};

TEST_P(Stage, ClearsAtEveryDifficultyTheSameWayTwiceAndHarderEachStep) {
    const StageId s = builtStages()[GetParam()];
    double bps[4] = {};
    for (int d = 0; d < 4; ++d) {
        SCOPED_TRACE(imageName(s, d));
        std::vector<uint8_t> image;
        ASSERT_TRUE(pack().read(imageName(s, d), image));
        ASSERT_LE(image.size(), 262144u);
        std::set<std::string> phases;
        for (const std::string& e : imageEntries(image))
            if (e.rfind("Phase", 0) == 0) phases.insert(e);
        ASSERT_FALSE(phases.empty());

        const StageRun a = runStage(pack(), s, d, true, kStageFrames);
        std::string seen;
        for (const std::string& e : a.started) seen.append(e).append(" ");
        ASSERT_TRUE(a.cleared) << a.frames << " frames, " << a.dialogues.size()
                               << " dialogues, started " << seen;
        EXPECT_LT(a.frames, kStageFrames);
        EXPECT_EQ(std::set<std::string>(a.started.begin(), a.started.end()), phases);
        int boss = 0;
        for (const std::string& e : a.started) boss += e.size() > 7;
        EXPECT_GE(boss, 3) << "a boss with sub-phases";

        const StageRun b = runStage(pack(), s, d, true, kStageFrames);
        ASSERT_EQ(a.hashes.size(), b.hashes.size());
        const auto diverge = std::mismatch(a.hashes.begin(), a.hashes.end(), b.hashes.begin());
        EXPECT_TRUE(diverge.first == a.hashes.end())
            << "first divergent frame " << (diverge.first - a.hashes.begin());
        bps[d] = a.bulletsPerSecond();
        std::printf(
            "%s: cleared in %d frames (%d in fights), %.1f opponent bullets/s, %d hits "
            "taken and put back\n",
            imageName(s, d).c_str(), a.frames, a.fightFrames, bps[d], a.hitsTaken);
    }
    std::printf("stage    Easy  Normal   Hard  Extra   (opponent bullets per second)\n");
    std::printf("st%d%d   %6.1f %7.1f %6.1f %6.1f\n", s.protagonist, s.stage, bps[0], bps[1],
                bps[2], bps[3]);
    EXPECT_LT(bps[0], bps[1]);
    EXPECT_LT(bps[1], bps[2]);
    EXPECT_LT(bps[2], bps[3]);
}

// Not in CI (scripts/story-hits.sh runs it): the hits the computer brain takes without the
// switch, per stage and difficulty, and the continues it needs.
TEST_P(Stage, DISABLED_HitsTheBrainTakes) {
    const StageId s = builtStages()[GetParam()];
    int hits[4], continues[4];
    for (int d = 0; d < 4; ++d) {
        const StageRun run = runStage(pack(), s, d, false, kStageFrames);
        EXPECT_TRUE(run.cleared) << imageName(s, d);
        hits[d] = run.hitsTaken;
        continues[d] = run.continues;
    }
    std::printf(
        "hits st%d%d   %3d (%d) %3d (%d) %3d (%d) %3d (%d)   Easy Normal Hard Extra "
        "(continues)\n",
        s.protagonist, s.stage, hits[0], continues[0], hits[1], continues[1], hits[2], continues[2],
        hits[3], continues[3]);
}

INSTANTIATE_TEST_SUITE_P(Story, Stage, testing::Range<size_t>(0, builtStages().size()),
                         [](const testing::TestParamInfo<size_t>& i) {
                             const StageId s = builtStages()[i.param];
                             return dialogueName(s, 0).substr(0, 4);
                         });

}  // namespace
}  // namespace story_test
