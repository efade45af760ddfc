// Computer against computer on the two-field simulator: the hash sequence repeats, matches the
// kept one, allocates nothing per frame, and the recorded bytes replay to the same hashes.
#include <cstdio>
#include <filesystem>

#include "core/my_file.h"
#include "field/sim/sim_inputs.h"
#include "golden.h"
#include "scenarios.h"
#include "support/alloc_counter.h"

namespace field_test {
namespace {

constexpr int kFrames = 10000;

// Both sides' image: targets that cross the opposing half firing aimed shots, and now and then
// a ring, sparse enough that a fight between brains lasts.
const char* kCpuVersusImage = R"(
bullet Dot<1> {
    func Action(a, s) { shoot(a, s, this); }
}
bullet Moth<2> {
    func Action(y) {
        var t;
        moveTo(0, 620, y);
        glideBy(60, -110, 0);
        wait 60;
        for (t = 0; t < 4; t++) {
            new Dot(angleToTarget() + randRange(-6, 6), 2 + rand(1));
            wait 30;
        }
        glideBy(60, 150, 0);
        wait 60;
        vanish();
    }
}
bullet VS_Stage {
    func Action() {
        var k = 0;
        var i;
        moveTo(0, 480, 40);
        while (1) {
            new Moth(60 + rand(360));
            if (k % 4 == 3) {
                for (i = 0; i < 12; i++) { new Dot(i * 30 + rand(30), 2); }
            }
            k++;
            wait 45;
        }
    }
}
)";

std::unique_ptr<fieldsim::FieldSim> cpuVersus() {
    fieldsim::SimSetup setup;
    setup.mode = 1;
    setup.startLives = 7;
    return makeSim(setup, {{kPlayerImage0, kCpuVersusImage}, {kPlayerImage1, kCpuVersusImage}});
}

struct VersusRun {
    std::vector<uint64_t> hashes;
    std::vector<uint8_t> bytes[2];
    size_t allocations = 0;  // by the frames after the warm-up (not the round starts)
    int livesLost[2] = {};
    int rounds = 1;
};

// kFrames frames of a match from the inputs as they are set; a side down ends the round and
// the next starts at once, with the brains playing on.
VersusRun play(fieldsim::FieldSim& sim, fieldsim::SimInputs& inputs) {
    VersusRun r;
    r.hashes.reserve(kFrames);
    auto lives = [&](int side) { return sim.field(side).player()->hitPoints(); };
    int start[2] = {lives(0), lives(1)};
    for (int f = 0; f < kFrames; ++f) {
        // a frame's poll and step, after a warm-up in which every structure has grown
        const size_t before = alloc_counter::count();
        inputs.step(sim);
        if (f >= 300) r.allocations += alloc_counter::count() - before;
        r.hashes.push_back(sim.hash());
        if (sim.field(0).isPlayerDown() || sim.field(1).isPlayerDown()) {
            for (int s = 0; s < 2; ++s) r.livesLost[s] += start[s] - lives(s);
            sim.start();
            for (int s = 0; s < 2; ++s) start[s] = lives(s);
            ++r.rounds;
        }
    }
    for (int s = 0; s < 2; ++s) {
        r.livesLost[s] += start[s] - lives(s);
        r.bytes[s] = inputs.input(s).recordBytes();
    }
    return r;
}

// Each side's input in computer mode with a brain on its own field, polled 1P then 2P; with
// a path, both records are then saved there as a replay holds them.
VersusRun runBrains(const std::filesystem::path* saveTo = nullptr) {
    auto sim = cpuVersus();
    fieldsim::SimInputs inputs;
    for (int s = 0; s < 2; ++s) inputs.useBrain(s, sim->field(s));
    VersusRun r = play(*sim, inputs);
    if (saveTo != nullptr) {
        MyFile out;
        EXPECT_TRUE(out.open(saveTo->c_str(), "wb"));
        EXPECT_TRUE(inputs.input(0).save(out));
        EXPECT_TRUE(inputs.input(1).save(out));
    }
    return r;
}

TEST(CpuVersus, BrainAgainstBrainRepeatsAndMatchesTheKeptSequence) {
    const VersusRun a = runBrains();
    ASSERT_EQ(a.hashes.size(), static_cast<size_t>(kFrames));
    // A real fight: rounds were lost and won, and both brains played every direction, the
    // SHOT rhythm and a BOMB every 900 frames, never MATE or SLOW.
    std::printf("%d rounds; lives lost: side 0 %d, side 1 %d\n", a.rounds, a.livesLost[0],
                a.livesLost[1]);
    EXPECT_GE(a.rounds, 2);
    for (int s = 0; s < 2; ++s) {
        ASSERT_EQ(a.bytes[s].size(), static_cast<size_t>(kFrames));
        int directions[16] = {};
        int bombs = 0;
        int shots = 0;
        for (uint8_t b : a.bytes[s]) {
            ++directions[b & 0x0F];
            bombs += (b & 32) != 0;
            shots += (b & 16) != 0;
            ASSERT_EQ(b & 0xC0, 0);
        }
        for (int d : {1, 2, 4, 8}) EXPECT_GT(directions[d], 100) << "side " << s << " dir " << d;
        EXPECT_EQ(directions[1] + directions[2] + directions[4] + directions[8], kFrames);
        EXPECT_EQ(bombs, kFrames / 900);
        EXPECT_EQ(shots, kFrames / 180 * 149 + 100);  // 55 cycles and 100 frames held
        EXPECT_GT(a.livesLost[s], 7) << "side " << s;
    }
    EXPECT_EQ(a.allocations, 0u);
    const VersusRun b = runBrains();
    EXPECT_EQ(firstDivergentFrame(a.hashes, b.hashes), 0u) << "second run";
    expectGolden("cpu_versus", a.hashes);
}

TEST(CpuVersus, TheRecordedBytesReplayToTheSameHashes) {
    const std::filesystem::path path =
        std::filesystem::path(VELKO_BUILD_DIR) / "tests" / "cpu_versus_record.dat";
    const VersusRun live = runBrains(&path);
    auto sim = cpuVersus();
    fieldsim::SimInputs replay;
    {
        MyFile in;
        ASSERT_TRUE(in.open(path.c_str(), "rb"));
        ASSERT_TRUE(replay.useRecord(0, in));
        ASSERT_TRUE(replay.useRecord(1, in));
    }
    std::filesystem::remove(path);
    const VersusRun replayed = play(*sim, replay);
    EXPECT_EQ(firstDivergentFrame(live.hashes, replayed.hashes), 0u) << "replay";
    EXPECT_EQ(replayed.rounds, live.rounds);
    EXPECT_TRUE(replay.input(0).playbackFinished() && replay.input(1).playbackFinished());
}

}  // namespace
}  // namespace field_test
