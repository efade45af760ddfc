// Every character image of the pack: its entries, that each runs to its end inside the field's
// limits against a standing target, that charge shots grow with their level, that the
// characters' strongest charge shots differ, and what the stage scripts tell the background.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <string>

#include "chars_support.h"

namespace chars_test {
namespace {

const char* const kNames[kCharacters] = {"Ageha", "Ruri", "Akane", "Tsukino", "Hiiro", "Shion"};

int32_t le(const std::vector<uint8_t>& b, size_t at, int bytes) {
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v |= static_cast<uint32_t>(b[at + static_cast<size_t>(i)]) << (8 * i);
    return bytes == 2 ? static_cast<int16_t>(v) : static_cast<int32_t>(v);
}

std::set<std::string> typeNames(const std::vector<uint8_t>& image) {
    std::set<std::string> names;
    if (image.size() < 2) return names;
    const int types = le(image, 0, 2);
    if (static_cast<size_t>(2 + 48 * types) > image.size()) return names;
    for (int t = 0; t < types; ++t) {
        const char* name = reinterpret_cast<const char*>(&image[static_cast<size_t>(2 + 48 * t)]);
        names.emplace(name, strnlen(name, 32));
    }
    return names;
}

TEST(CharacterImages, EveryImageIsInThePackAndHoldsItsSixEntries) {
    const Pack& k = pack();
    ASSERT_TRUE(k.ok) << "no data pack";
    for (int c = 0; c < kCharacters; ++c) {
        for (int s = 1; s <= kStages; ++s) {
            const std::vector<uint8_t>& image = k.images[static_cast<size_t>(c * kStages + s - 1)];
            ASSERT_FALSE(image.empty()) << imageName(c, s);
            EXPECT_LE(image.size(), 262144u);
            const std::set<std::string> names = typeNames(image);
            for (const char* entry : {"ChargeShot", "Material00", "Material01", "Material02",
                                      "Material03", "VS_Stage"}) {
                EXPECT_EQ(names.count(entry), 1u) << imageName(c, s) << " " << entry;
            }
        }
    }
}

void expectWithinLimits(const EntryRun& r, const std::string& what) {
    EXPECT_TRUE(r.error.empty()) << what << ": " << r.error;
    EXPECT_TRUE(r.ended) << what << ": still running after " << r.frames << " frames";
    EXPECT_EQ(r.faults, 0u) << what;
    EXPECT_EQ(r.refused, 0u) << what;
    EXPECT_GE(r.leastFree, kParticleReserve) << what << ": peak " << r.peakObjects;
    EXPECT_GT(r.peakObjects, 0) << what << ": nothing happened";
}

class EveryEntry : public ::testing::TestWithParam<int> {};

// Charge shots and companion attacks at every level, and the stage scripts, on every image.
TEST_P(EveryEntry, RunsToItsEndInsideTheLimits) {
    const int c = GetParam();
    ASSERT_TRUE(pack().ok);
    int peak = 0;
    for (int s = 1; s <= kStages; ++s) {
        for (int level = 1; level <= 4; ++level) {
            const EntryRun r = runEntry(c, s, "ChargeShot", level, 1, 3000);
            expectWithinLimits(r, imageName(c, s) + " ChargeShot " + std::to_string(level));
            peak = std::max(peak, r.peakObjects);
        }
        for (int m = 0; m < 4; ++m) {
            char entry[16];
            std::snprintf(entry, sizeof entry, "Material%02d", m);
            for (int level = 0; level <= 5; ++level) {
                const EntryRun r = runEntry(c, s, entry, level, 1, 3000);
                expectWithinLimits(r, imageName(c, s) + " " + entry + " " + std::to_string(level));
                peak = std::max(peak, r.peakObjects);
            }
        }
        for (int side = 0; side < 2; ++side) {
            const EntryRun r = runEntry(c, s, "VS_Stage", 0, 0, 8000, side);
            expectWithinLimits(r, imageName(c, s) + " VS_Stage side " + std::to_string(side));
        }
    }
    std::printf("%s: at most %d objects at once\n", kNames[c], peak);
}

INSTANTIATE_TEST_SUITE_P(Characters, EveryEntry, ::testing::Range(0, kCharacters));

// Damage the standing target takes from each charge level; strictly rising for everybody.
TEST(ChargeShots, DamageRisesStrictlyWithTheLevel) {
    ASSERT_TRUE(pack().ok);
    std::printf("charge shot damage to a standing target (level 1..4)\n");
    for (int c = 0; c < kCharacters; ++c) {
        long d[5] = {};
        for (int level = 1; level <= 4; ++level) {
            d[level] = runEntry(c, 1, "ChargeShot", level, 1, 3000).damage;
        }
        std::printf("  %d %-8s %6ld %6ld %6ld %6ld\n", c, kNames[c], d[1], d[2], d[3], d[4]);
        EXPECT_GT(d[1], 0) << kNames[c];
        for (int level = 2; level <= 4; ++level) {
            EXPECT_GT(d[level], d[level - 1]) << kNames[c] << " level " << level;
        }
        // Scripts see side 0's view on both sides: side 1's shot is the mirror image, close but
        // not to the last hit: whole pixels and grid cells round toward one screen edge.
        const long mirrored = runEntry(c, 1, "ChargeShot", 4, 1, 3000, 1).damage;
        EXPECT_NEAR(static_cast<double>(mirrored), static_cast<double>(d[4]),
                    static_cast<double>(d[4]) / 10.0 + 2.0)
            << kNames[c];
    }
}

// Rows used and the count of objects and effects frame by frame of the level-4 charge shots.
TEST(ChargeShots, EveryPairOfCharactersDiffersAtLevelFour) {
    ASSERT_TRUE(pack().ok);
    EntryRun runs[kCharacters];
    for (int c = 0; c < kCharacters; ++c) {
        runs[c] = runEntry(c, 1, "ChargeShot", 4, 1, 3000);
        std::string rows;
        for (int r : runs[c].rowsUsed) {
            rows += ' ';
            rows += std::to_string(r);
        }
        std::printf("%-8s %4d frames, peak %4d objects, rows%s\n", kNames[c], runs[c].frames,
                    runs[c].peakObjects, rows.c_str());
    }
    for (int a = 0; a < kCharacters; ++a) {
        for (int b = a + 1; b < kCharacters; ++b) {
            EXPECT_NE(runs[a].rowsUsed, runs[b].rowsUsed) << kNames[a] << " / " << kNames[b];
            bool countsDiffer = runs[a].trace.size() != runs[b].trace.size();
            for (size_t f = 0; !countsDiffer && f < runs[a].trace.size(); ++f) {
                countsDiffer = runs[a].trace[f].objects != runs[b].trace[f].objects ||
                               runs[a].trace[f].effects != runs[b].trace[f].effects;
            }
            EXPECT_TRUE(countsDiffer) << kNames[a] << " / " << kNames[b];
        }
    }
}

// The frame at which side 1's register first holds v, or -1.
int firstFrame(const std::vector<int>& reg, int v) {
    for (size_t f = 0; f < reg.size(); ++f) {
        if (reg[f] == v) return static_cast<int>(f);
    }
    return -1;
}

// Side 1 raises the registers the stage's background reads; side 0 leaves them alone.
TEST(StageScripts, SideOneDrivesTheBackgroundRegisters) {
    ASSERT_TRUE(pack().ok);
    for (int s = 1; s <= kStages; ++s) {
        const EntryRun r = runEntry(0, s, "VS_Stage", 0, 0, 8000, 1);
        const int one = firstFrame(r.registers[0], 1);
        EXPECT_GT(one, 0) << "stage " << s;
        if (s == 4) {
            const int two = firstFrame(r.registers[0], 2);
            EXPECT_GT(two, one + 3000) << "the fog is looked at 3000 frames after the streaks";
        } else {
            EXPECT_EQ(firstFrame(r.registers[0], 2), -1) << "stage " << s;
        }
        if (s == 3) {
            EXPECT_GT(r.registers[1].front(), 0) << "the thorn map is placed at the start";
        } else {
            EXPECT_EQ(firstFrame(r.registers[1], 0), 0);
            EXPECT_EQ(*std::max_element(r.registers[1].begin(), r.registers[1].end()), 0);
        }
        const EntryRun own = runEntry(0, s, "VS_Stage", 0, 0, 8000, 0);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(*std::max_element(own.registers[i].begin(), own.registers[i].end()), 0)
                << "stage " << s << " side 0 register " << i;
        }
    }
}

}  // namespace
}  // namespace chars_test
