// How hard the story is, measured: every stage at every difficulty played by the computer
// brain standing in for a player (four of them, a frame apart), kept whole by the test switch.
// The hits it takes and the bullets the opponent keeps on screen rise from Easy to Extra on
// every stage (the bullets by a quarter at each step), the stages get harder one after another,
// and the bosses' rows pay more on each stage.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <iterator>
#include <thread>
#include <vector>

#include "story_support.h"

namespace story_test {
namespace {

constexpr int kStageFrames = 4 * 60 * 60;

// One brain's play moves the hits by chance: the same brain a frame or two late meets the
// patterns differently. Over eight such players (0 to 7 frames late) a stage's hits over the
// four difficulties spread with a standard deviation of 7 % of them (11 % at most), one
// difficulty's hits by 1.4 (2.3 at most). So every stage is played by four brains, 0 to 3
// frames late, and their hits are summed: the sum spreads by about 3.5 %, the difference of
// two stages' sums by about 5 %, of two difficulties' sums by about 4 hits.
constexpr int kDelays[] = {0, 1, 2, 3};
constexpr int kPlayers = static_cast<int>(std::size(kDelays));
// Each stage's sum over the four difficulties tops the one before by a tenth at least, twice
// what chance moves it by (the ladder's steps are 15 % and more, also for the players 4 to 7
// frames late).
constexpr double kStageRise = 1.10;
// Each difficulty step adds one hit a player at least, beyond chance's standard deviation.
constexpr int kStepRise = kPlayers;
// At a single difficulty a stage may fall short of the one before only within chance: one hit
// a player.
constexpr int kStageSlack = kPlayers;

struct Figures {
    int hits = 0;        // summed over the players
    double bullets = 0;  // on screen, on average over the fights and the players
    int peak = 0;
    int bossScore = 0;
    bool cleared = true;
};

TEST(Difficulty, RisesWithEachStepAndThroughTheStages) {
    const Pack* pack = Pack::get();
    if (pack == nullptr) GTEST_SKIP() << "the pack is not built";
    const std::vector<StageId>& stages = builtStages();
    // Every run on its own simulator; the pack is only read. Runs are spread over a few
    // threads (the plays are deterministic, so the figures do not depend on it).
    std::vector<StageRun> runs(stages.size() * 4 * kPlayers);
    std::atomic<size_t> next{0};
    std::vector<std::thread> workers;
    const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, 6u);
    for (unsigned w = 0; w < threads; ++w) {
        workers.emplace_back([&] {
            for (size_t j = next++; j < runs.size(); j = next++) {
                const size_t i = j / (4 * kPlayers);
                const int d = static_cast<int>(j / kPlayers % 4);
                runs[j] =
                    runStage(*pack, stages[i], d, true, kStageFrames, {}, kDelays[j % kPlayers]);
            }
        });
    }
    for (std::thread& t : workers) t.join();

    std::vector<std::vector<Figures>> f(stages.size(), std::vector<Figures>(4));
    for (size_t j = 0; j < runs.size(); ++j) {
        const StageRun& run = runs[j];
        Figures& x = f[j / (4 * kPlayers)][j / kPlayers % 4];
        EXPECT_TRUE(run.cleared) << imageName(stages[j / (4 * kPlayers)],
                                              static_cast<int>(j / kPlayers % 4))
                                 << " delay " << kDelays[j % kPlayers];
        x.cleared = x.cleared && run.cleared;
        x.hits += run.hitsTaken;
        x.bullets += run.meanBullets() / kPlayers;
        x.peak = std::max(x.peak, run.peakBullets);
        // The boss's score is the row's, whoever plays.
        if (j % kPlayers == 0) x.bossScore = run.bossScore;
        EXPECT_EQ(run.bossScore, x.bossScore);
    }
    std::printf("hits taken by %d players (bullets on screen on average / at most)\n", kPlayers);
    std::printf("stage   Easy           Normal         Hard           Extra          boss row\n");
    for (size_t i = 0; i < stages.size(); ++i) {
        std::printf("st%d%d ", stages[i].protagonist, stages[i].stage);
        for (const Figures& x : f[i]) std::printf("  %3d (%5.1f/%3d)", x.hits, x.bullets, x.peak);
        std::printf("  %6d\n", f[i][0].bossScore);
    }

    for (size_t i = 0; i < stages.size(); ++i) {
        SCOPED_TRACE(imageName(stages[i], 0));
        for (size_t d = 1; d < 4; ++d) {
            EXPECT_GE(f[i][d].hits, f[i][d - 1].hits + kStepRise) << "difficulty " << d;
            // By a quarter at least: the record's difficulty alone (companions per kills, the
            // opponent's pace) moves the figures a little, so an Extra that fired Hard's patterns
            // would still edge past Hard by a hit and a few bullets.
            EXPECT_GE(f[i][d].bullets, f[i][d - 1].bullets * 1.25) << "difficulty " << d;
            EXPECT_EQ(f[i][d].bossScore, f[i][0].bossScore) << "difficulty " << d;
        }
        EXPECT_GT(f[i][0].bossScore, 0);
    }
    // Per protagonist: the last stage is harder than the first at every difficulty, and no stage
    // is easier than the one before at any difficulty beyond chance; over all four difficulties
    // together each stage is harder than the one before by kStageRise; and each stage's boss
    // pays more than the one before.
    for (int p : {0, 5}) {
        std::vector<size_t> order;
        for (size_t i = 0; i < stages.size(); ++i)
            if (stages[i].protagonist == p) order.push_back(i);
        ASSERT_EQ(order.size(), 5u);
        for (size_t d = 0; d < 4; ++d) {
            EXPECT_GT(f[order[4]][d].hits, f[order[0]][d].hits) << p << " difficulty " << d;
            for (size_t k = 1; k < 5; ++k) {
                EXPECT_GE(f[order[k]][d].hits, f[order[k - 1]][d].hits - kStageSlack)
                    << p << " stage " << k + 1 << " difficulty " << d;
            }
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
        for (int k = 1; k < 5; ++k) {
            EXPECT_GE(total[k], total[k - 1] * kStageRise) << p << " stage " << k + 1;
        }
    }
}

}  // namespace
}  // namespace story_test
