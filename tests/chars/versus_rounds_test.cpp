// Versus rounds between every pairing of characters on one stage, the game's players fed
// seeded inputs: each ends inside five minutes of game time and replays to the same result.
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
    const uint32_t seed = static_cast<uint32_t>(1 + a * 7 + b);
    const RoundResult first = playRound(a, b, 1, seed, kRoundFrames);
    const RoundResult second = playRound(a, b, 1, seed, kRoundFrames);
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
