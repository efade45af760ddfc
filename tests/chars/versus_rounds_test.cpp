// Versus rounds between every pairing of characters on one stage, computer against computer:
// each ends inside five minutes of game time and replays to the same result.
#include <gtest/gtest.h>

#include <cstdio>
#include <utility>
#include <vector>

#include "chars_support.h"

namespace chars_test {
namespace {

constexpr int kRoundFrames = 5 * 60 * 60;

std::vector<std::pair<int, int>> pairings() {
    std::vector<std::pair<int, int>> v;
    for (int a = 0; a < kCharacters; ++a) {
        for (int b = a; b < kCharacters; ++b) v.emplace_back(a, b);
    }
    return v;
}

class VersusRound : public ::testing::TestWithParam<std::pair<int, int>> {};

TEST_P(VersusRound, EndsAndReplaysToTheSameResult) {
    ASSERT_TRUE(pack().ok);
    const auto [a, b] = GetParam();
    const RoundResult first = playRound(a, b, 1, kRoundFrames);
    const RoundResult second = playRound(a, b, 1, kRoundFrames);
    std::printf("%d vs %d: winner %d after %d frames, lives %d / %d\n", a, b, first.winner,
                first.frames, first.lives[0], first.lives[1]);
    EXPECT_LE(first.frames, kRoundFrames);
    EXPECT_EQ(first.winner, second.winner);
    EXPECT_EQ(first.frames, second.frames);
    EXPECT_EQ(first.finalHash, second.finalHash);
}

INSTANTIATE_TEST_SUITE_P(StageOne, VersusRound, ::testing::ValuesIn(pairings()));

}  // namespace
}  // namespace chars_test

namespace chars_test {
namespace {

// The full round robin over every stage: not run in CI (scripts/round_robin.sh runs it). Each
// pairing plays both side assignments; the pairing goes to whoever wins more of the two.
TEST(RoundRobin, DISABLED_WinTableOverEveryStage) {
    ASSERT_TRUE(pack().ok);
    int wins[kCharacters] = {};
    int pairingsPlayed[kCharacters] = {};
    int rounds[kCharacters] = {};
    int roundWins[kCharacters] = {};
    for (int stage = 1; stage <= kStages; ++stage) {
        for (int a = 0; a < kCharacters; ++a) {
            for (int b = a + 1; b < kCharacters; ++b) {
                int score[2] = {};
                for (int swap = 0; swap < 2; ++swap) {
                    const int c0 = swap ? b : a;
                    const int c1 = swap ? a : b;
                    const RoundResult r = playRound(c0, c1, stage, kRoundFrames);
                    if (r.winner < 0) continue;
                    const int w = r.winner == 0 ? c0 : c1;
                    ++score[w == a ? 0 : 1];
                    ++roundWins[w];
                }
                rounds[a] += 2;
                rounds[b] += 2;
                ++pairingsPlayed[a];
                ++pairingsPlayed[b];
                if (score[0] > score[1]) ++wins[a];
                if (score[1] > score[0]) ++wins[b];
            }
        }
    }
    std::printf("character  pairings won / played  rounds won / played\n");
    for (int c = 0; c < kCharacters; ++c) {
        std::printf("  %d        %2d / %2d                %3d / %3d\n", c, wins[c],
                    pairingsPlayed[c], roundWins[c], rounds[c]);
        EXPECT_LE(wins[c] * 4, pairingsPlayed[c] * 3) << "character " << c;
    }
}

}  // namespace
}  // namespace chars_test
