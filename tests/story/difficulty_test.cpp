// How hard the story is, measured: every stage at every difficulty played once by the computer
// brain standing in for a player, kept whole by the test switch. The hits it takes and the
// bullets the opponent keeps on screen rise from Easy to Extra on every stage (the bullets by a
// quarter at each step), the stages get harder one after another, and the bosses' rows pay
// more on each stage.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "story_support.h"

namespace story_test {
namespace {

constexpr int kStageFrames = 4 * 60 * 60;

struct Figures {
    int hits = 0;
    double bullets = 0;  // on screen, on average over the fights
    int peak = 0;
    int bossScore = 0;
};

TEST(Difficulty, RisesWithEachStepAndThroughTheStages) {
    const Pack* pack = Pack::get();
    if (pack == nullptr) GTEST_SKIP() << "the pack is not built";
    const std::vector<StageId>& stages = builtStages();
    std::vector<std::vector<Figures>> f(stages.size(), std::vector<Figures>(4));
    for (size_t i = 0; i < stages.size(); ++i) {
        for (int d = 0; d < 4; ++d) {
            const StageRun run = runStage(*pack, stages[i], d, true, kStageFrames);
            EXPECT_TRUE(run.cleared) << imageName(stages[i], d);
            f[i][static_cast<size_t>(d)] = {run.hitsTaken, run.meanBullets(), run.peakBullets,
                                            run.bossScore};
        }
    }
    std::printf("hits taken (bullets on screen on average / at most)\n");
    std::printf("stage   Easy           Normal         Hard           Extra          boss row\n");
    for (size_t i = 0; i < stages.size(); ++i) {
        std::printf("st%d%d ", stages[i].protagonist, stages[i].stage);
        for (const Figures& x : f[i]) std::printf("  %3d (%5.1f/%3d)", x.hits, x.bullets, x.peak);
        std::printf("  %6d\n", f[i][0].bossScore);
    }

    for (size_t i = 0; i < stages.size(); ++i) {
        SCOPED_TRACE(imageName(stages[i], 0));
        for (size_t d = 1; d < 4; ++d) {
            EXPECT_LT(f[i][d - 1].hits, f[i][d].hits) << "difficulty " << d;
            // By a quarter at least: the record's difficulty alone (companions per kills, the
            // opponent's pace) moves the figures a little, so an Extra that fired Hard's patterns
            // would still edge past Hard by a hit and a few bullets.
            EXPECT_GE(f[i][d].bullets, f[i][d - 1].bullets * 1.25) << "difficulty " << d;
            EXPECT_EQ(f[i][d].bossScore, f[i][0].bossScore) << "difficulty " << d;
        }
        EXPECT_GT(f[i][0].bossScore, 0);
    }
    // Per protagonist: the last stage is harder than the first at every difficulty; over all
    // four difficulties together each stage is at least as hard as the one before and stages 3
    // to 5 are each harder than stages 1 and 2; and each stage's boss pays more than the one
    // before.
    for (int p : {0, 5}) {
        std::vector<size_t> order;
        for (size_t i = 0; i < stages.size(); ++i)
            if (stages[i].protagonist == p) order.push_back(i);
        ASSERT_EQ(order.size(), 5u);
        for (size_t d = 0; d < 4; ++d) {
            EXPECT_GT(f[order[4]][d].hits, f[order[0]][d].hits) << p << " difficulty " << d;
        }
        int total[5] = {};
        for (size_t k = 0; k < 5; ++k) {
            for (const Figures& x : f[order[k]]) total[k] += x.hits;
            if (k > 0) {
                EXPECT_GT(f[order[k]][0].bossScore, f[order[k - 1]][0].bossScore)
                    << p << " stage " << k + 1;
            }
        }
        std::printf("protagonist %d, hits over the four difficulties by stage: %d %d %d %d %d\n", p,
                    total[0], total[1], total[2], total[3], total[4]);
        for (int k = 1; k < 5; ++k) EXPECT_GE(total[k], total[k - 1]) << p << " stage " << k + 1;
        for (int late = 2; late < 5; ++late) {
            EXPECT_GT(total[late], std::max(total[0], total[1])) << p << " stage " << late + 1;
        }
    }
}

}  // namespace
}  // namespace story_test
