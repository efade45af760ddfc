// The two-field harness: the per-frame state hash repeats, matches the sequence kept in the
// test data, and busy frames allocate nothing.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "golden.h"
#include "scenarios.h"
#include "support/alloc_counter.h"

namespace field_test {
namespace {

constexpr int kFrames = 2000;

using Input = uint8_t (*)(int side, int frame);

std::vector<uint64_t> run(fieldsim::FieldSim& sim, int frames, Input input = &scenarioInput) {
    std::vector<uint64_t> hashes;
    hashes.reserve(static_cast<size_t>(frames));
    for (int f = 0; f < frames; ++f) {
        sim.step(input(0, f), input(1, f));
        hashes.push_back(sim.hash());
    }
    return hashes;
}

// VELKO_UPDATE_GOLDEN=1 rewrites the kept sequence instead of comparing with it.
void checkGolden(const char* name, const std::vector<uint64_t>& hashes) {
    const std::string path = goldenFile(name);
    if (updateGolden(path, hashes)) return;
    const std::vector<uint64_t> golden = readHashes(path);
    ASSERT_EQ(golden.size(), hashes.size()) << path;
    for (size_t f = 0; f < hashes.size(); ++f) {
        ASSERT_EQ(golden[f], hashes[f]) << name << ": first divergent frame " << f + 1;
    }
}

TEST(Harness, StoryRepeatsAndMatchesTheKeptSequence) {
    auto a = storyScenario();
    const std::vector<uint64_t> first = run(*a, kFrames);
    // The scenario is busy: both phases ran, the meter and lives moved, sounds were made.
    EXPECT_GE(a->phaseIndex(), 1);
    EXPECT_NE(a->field(1).meter(), 600);
    EXPECT_LT(a->player(0).lives(), 7);
    EXPECT_GT(a->sounds().total(), 1000u);
    auto b = storyScenario();
    const std::vector<uint64_t> second = run(*b, kFrames);
    for (size_t f = 0; f < first.size(); ++f) {
        ASSERT_EQ(first[f], second[f]) << "first divergent frame " << f + 1;
    }
    checkGolden("story", first);
}

TEST(Harness, VersusRepeatsAndMatchesTheKeptSequence) {
    auto a = versusScenario();
    const std::vector<uint64_t> first = run(*a, kFrames);
    EXPECT_GT(a->field(0).list(1).size() + a->field(1).list(1).size(), 0);
    EXPECT_LT(a->player(0).hitPoints() + a->player(1).hitPoints(), 14);
    EXPECT_GT(a->player(0).killCount() + a->player(1).killCount(), 0);
    auto b = versusScenario();
    EXPECT_EQ(first, run(*b, kFrames));
    checkGolden("versus", first);
}

TEST(Harness, CompanionsRepeatAndMatchTheKeptSequence) {
    auto a = companionScenario();
    int used = 0, circles = 0;
    std::vector<uint64_t> first;
    for (int f = 0; f < kFrames; ++f) {
        a->step(companionInput(0, f), companionInput(1, f));
        first.push_back(a->hash());
        for (const auto& e : a->sounds().events()) used += e.sound == 29;
        for (int s = 0; s < 2; ++s) circles += !a->field(s).circle()->isFinished();
    }
    // Busy: companions were spent and gained, circles ran, charge shots flew.
    EXPECT_GT(used, 8);
    EXPECT_GT(circles, 300);
    auto b = companionScenario();
    EXPECT_EQ(first, run(*b, kFrames, &companionInput));
    checkGolden("companions", first);
}

TEST(Harness, AnyChangeOfStateChangesTheHash) {
    auto a = storyScenario();
    auto b = storyScenario();
    run(*a, 100);
    run(*b, 100);
    ASSERT_EQ(a->hash(), b->hash());
    b->field(1).list(0).front()->setAlpha(3);
    EXPECT_NE(a->hash(), b->hash());
    b->field(1).list(0).front()->setAlpha(a->field(1).list(0).front()->alpha());
    EXPECT_EQ(a->hash(), b->hash());
    b->field(0).scriptRandom().advance();
    EXPECT_NE(a->hash(), b->hash());
    a->field(0).scriptRandom().advance();
    ASSERT_EQ(a->hash(), b->hash());
    // The player's and the panel's own state are in it too.
    b->player(0).setHoldFire(true);
    EXPECT_NE(a->hash(), b->hash());
    b->player(0).setHoldFire(false);
    b->panel(0).setStock(b->panel(0).stock() + 1);
    EXPECT_NE(a->hash(), b->hash());
    b->panel(0).setStock(a->panel(0).stock());
    ASSERT_EQ(a->hash(), b->hash());
    b->player(0).addMate(1);
    EXPECT_NE(a->hash(), b->hash());
}

TEST(Harness, BusyFramesAllocateNothing) {
    struct Case {
        std::unique_ptr<fieldsim::FieldSim> (*make)();
        Input input;
    };
    for (const Case c :
         {Case{&storyScenario, &scenarioInput}, Case{&versusScenario, &scenarioInput},
          Case{&companionScenario, &companionInput}}) {
        auto sim = c.make();
        run(*sim, 300, c.input);  // warm-up: every layer chain and machine structure exists
        const size_t before = alloc_counter::count();
        int objects = 0;
        for (int f = 300; f < 900; ++f) {
            sim->step(c.input(0, f), c.input(1, f));
            objects += sim->field(0).list(0).size() + sim->field(1).list(0).size();
            (void)sim->hash();
        }
        EXPECT_EQ(alloc_counter::count(), before);
        // Busy: on average more than 30 bullets a frame (a hit's blast clears the player's
        // surroundings, a death the whole field).
        EXPECT_GT(objects, 600 * 30);
    }
}

}  // namespace
}  // namespace field_test
