// Versus rounds between every pairing of characters on one stage, computer against computer:
// each ends inside five minutes of game time and replays to the same result.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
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

// The family of a bullet.dat row by the table's layout (rows 1..128 come in families of eight).
std::string family(int row) {
    static const char* const kFamilies[] = {"dot",   "ball",  "rice",  "scale", "star",
                                            "petal", "kunai", "ring",  "large", "glow",
                                            "orb",   "moth",  "laser", "snake", "enemy"};
    if (row < 0) return "beam/snake/thorn";
    if (row >= 1 && row <= 120) return kFamilies[(row - 1) / 8];
    return std::string("row ").append(std::to_string(row));
}

// What a round robin gives each character.
struct WinTable {
    int pairingsWon[kCharacters] = {};
    int pairingsPlayed[kCharacters] = {};
    int roundsWon[kCharacters] = {};
    int rounds[kCharacters] = {};
    int against[kCharacters][kCharacters] = {};  // rounds the row won against the column
    int livesLost[kCharacters] = {};
    std::map<std::string, int> landedBy[kCharacters];  // lives taken, by family of the row
    long frames = 0;
};

// Every pairing on every stage, both side assignments, once for each of side 1's start
// delays; a pairing goes to whoever wins more of its rounds.
WinTable roundRobin(const std::vector<int>& delays) {
    WinTable t;
    for (int stage = 1; stage <= kStages; ++stage) {
        for (int a = 0; a < kCharacters; ++a) {
            for (int b = a + 1; b < kCharacters; ++b) {
                int score[2] = {};
                for (int delay : delays) {
                    for (int swap = 0; swap < 2; ++swap) {
                        const int c0 = swap ? b : a;
                        const int c1 = swap ? a : b;
                        const RoundResult r = playRound(c0, c1, stage, kRoundFrames, delay);
                        t.frames += r.frames;
                        for (int side = 0; side < 2; ++side) {
                            const int c = side ? c1 : c0;
                            for (int row : r.hitBy[1 - side]) ++t.landedBy[c][family(row)];
                            t.livesLost[c] += static_cast<int>(r.hitBy[side].size());
                        }
                        t.rounds[a] += 1;
                        t.rounds[b] += 1;
                        if (r.winner < 0) continue;
                        const int w = r.winner == 0 ? c0 : c1;
                        ++t.against[w][w == a ? b : a];
                        ++score[w == a ? 0 : 1];
                        ++t.roundsWon[w];
                    }
                }
                ++t.pairingsPlayed[a];
                ++t.pairingsPlayed[b];
                if (score[0] > score[1]) ++t.pairingsWon[a];
                if (score[1] > score[0]) ++t.pairingsWon[b];
            }
        }
    }
    return t;
}

void print(const WinTable& t) {
    std::printf("character  pairings won / played  rounds won / played\n");
    for (int c = 0; c < kCharacters; ++c) {
        std::printf("  %d        %2d / %2d                %3d / %3d\n", c, t.pairingsWon[c],
                    t.pairingsPlayed[c], t.roundsWon[c], t.rounds[c]);
    }
    std::printf("rounds won against (of %d)\n     0   1   2   3   4   5\n",
                t.rounds[0] / (kCharacters - 1));
    for (int c = 0; c < kCharacters; ++c) {
        std::printf("  %d", c);
        for (int o = 0; o < kCharacters; ++o) {
            if (o == c) {
                std::printf("   -");
            } else {
                std::printf(" %3d", t.against[c][o]);
            }
        }
        std::printf("\n");
    }
    long rounds = 0;
    for (int c = 0; c < kCharacters; ++c) rounds += t.rounds[c];
    std::printf("average round: %ld frames\nlives taken, by the nearest object a frame before\n",
                t.frames * 2 / rounds);
    for (int c = 0; c < kCharacters; ++c) {
        std::printf("  %d (lost %d)", c, t.livesLost[c]);
        for (const auto& [name, n] : t.landedBy[c]) std::printf(" %s %d", name.c_str(), n);
        std::printf("\n");
    }
}

// The full round robin over every stage (scripts/round_robin.sh prints it): with the
// computer brain on both sides, every character wins between about a third and about two
// thirds of its rounds.
TEST(RoundRobin, WinTableOverEveryStage) {
    ASSERT_TRUE(pack().ok);
    const WinTable t = roundRobin({0});
    print(t);
    for (int c = 0; c < kCharacters; ++c) {
        EXPECT_GE(t.roundsWon[c] * 10, t.rounds[c] * 3) << "character " << c;
        EXPECT_LE(t.roundsWon[c] * 10, t.rounds[c] * 7) << "character " << c;
    }
}

// For tuning (not in CI): the same with side 1's brain starting 0, 45, 90 and 135 frames late,
// which shifts the two charge rhythms against each other; four times the rounds, so the
// figures move less with a small change than the single table's.
TEST(RoundRobin, DISABLED_WinTableOverStartDelays) {
    ASSERT_TRUE(pack().ok);
    print(roundRobin({0, 45, 90, 135}));
}

}  // namespace
}  // namespace chars_test
