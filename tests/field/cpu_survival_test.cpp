// The brain earns its place: against the same seeded barrage at side 0 it lasts longer before
// its first hit than an idle player and than one pressing seeded random buttons. The player is
// whatever the simulator's parts make; only the input bytes and the lives are read.
#include <cmath>
#include <cstdio>
#include <numeric>
#include <string>

#include "core/random.h"
#include "field/sim/sim_inputs.h"
#include "scenarios.h"

namespace field_test {
namespace {

constexpr int kCap = 3000;  // a run that is never hit counts this many frames
constexpr int kSeeds = 40;

// Side 1's round opener: from the top of side 0's half it fires aimed fans and rings while it
// drifts; SEED draws of the generator first make each seed's barrage its own.
const char* kBarrage = R"(
bullet Dot<1> {
    func Action(a, s) { shoot(a, s, this); }
}
bullet VS_Stage {
    func Action() {
        var i;
        var k = 0;
        for (i = 0; i < SEED; i++) { rand(2); }
        moveTo(0, 480, 50);
        wait 20;
        while (1) {
            for (i = -1; i <= 1; i++) { new Dot(angleToTarget() + i * 15 + randRange(-4, 4), 3); }
            if (k % 3 == 2) {
                for (i = 0; i < 18; i++) { new Dot(i * 20 + rand(20), 2); }
            }
            glideTo(30, 400 + rand(160), 30 + rand(60));
            k++;
            wait 30;
        }
    }
}
)";

enum class Pilot { kIdle, kRandom, kBrain };

std::unique_ptr<fieldsim::FieldSim> barrage(int seed) {
    std::string src = kBarrage;
    src.replace(src.find("SEED"), 4, std::to_string(seed));
    fieldsim::SimSetup setup;
    setup.mode = 1;
    return makeSim(setup, {{kPlayerImage1, src}});
}

// Frames until side 0's player first loses a life, at most kCap.
int framesToFirstHit(Pilot pilot, int seed) {
    auto sim = barrage(seed);
    fieldsim::SimInputs inputs;
    if (pilot == Pilot::kBrain) inputs.useBrain(0, sim->field(0));
    Random buttons;
    buttons.seed(seed);
    uint8_t held = 0;
    const int lives = sim->field(0).player()->hitPoints();
    for (int f = 1; f <= kCap; ++f) {
        // the random player takes new directions and SHOT every 8 frames
        if (f % 8 == 1) held = static_cast<uint8_t>(buttons.advance() % 32);
        inputs.step(*sim, pilot == Pilot::kRandom ? held : 0, 0);
        if (sim->field(0).player()->hitPoints() < lives) return f;
    }
    return kCap;
}

// Mean of the paired differences and its standard error.
struct Lead {
    double mean = 0;
    double error = 0;
};

Lead lead(const std::vector<int>& a, const std::vector<int>& b) {
    const double n = static_cast<double>(a.size());
    Lead l;
    for (size_t i = 0; i < a.size(); ++i) l.mean += a[i] - b[i];
    l.mean /= n;
    double var = 0;
    for (size_t i = 0; i < a.size(); ++i) var += (a[i] - b[i] - l.mean) * (a[i] - b[i] - l.mean);
    l.error = std::sqrt(var / (n - 1) / n);
    return l;
}

TEST(CpuSurvival, TheBrainOutlastsAnIdleAndARandomPlayer) {
    std::vector<int> frames[3];
    std::printf("frames to the first hit (cap %d)\n%6s %6s %6s %6s\n", kCap, "seed", "idle",
                "random", "brain");
    for (int seed = 1; seed <= kSeeds; ++seed) {
        for (Pilot p : {Pilot::kIdle, Pilot::kRandom, Pilot::kBrain}) {
            frames[static_cast<int>(p)].push_back(framesToFirstHit(p, seed));
        }
        std::printf("%6d %6d %6d %6d\n", seed, frames[0].back(), frames[1].back(),
                    frames[2].back());
    }
    double mean[3];
    for (int p = 0; p < 3; ++p) {
        mean[p] = std::accumulate(frames[p].begin(), frames[p].end(), 0.0) /
                  static_cast<double>(frames[p].size());
    }
    const Lead overIdle = lead(frames[2], frames[0]);
    const Lead overRandom = lead(frames[2], frames[1]);
    std::printf("%6s %6.1f %6.1f %6.1f\n", "mean", mean[0], mean[1], mean[2]);
    std::printf("brain's lead: %.1f +- %.1f frames over idle, %.1f +- %.1f over random\n",
                overIdle.mean, overIdle.error, overRandom.mean, overRandom.error);
    ::testing::Test::RecordProperty("mean_idle", std::to_string(mean[0]));
    ::testing::Test::RecordProperty("mean_random", std::to_string(mean[1]));
    ::testing::Test::RecordProperty("mean_brain", std::to_string(mean[2]));
    // The barrage reaches a player that does nothing; the brain lasts longer on average, by a
    // lead well beyond the spread between seeds (three standard errors of the paired mean).
    EXPECT_LT(mean[0], kCap);
    EXPECT_GT(mean[2], mean[0]);
    EXPECT_GT(mean[2], mean[1]);
    EXPECT_GT(overIdle.mean, 3 * overIdle.error);
    EXPECT_GT(overRandom.mean, 3 * overRandom.error);
}

}  // namespace
}  // namespace field_test
