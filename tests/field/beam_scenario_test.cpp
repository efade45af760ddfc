// A laser and a snake of side 0 sweep two rows of side 1's targets on the two-field harness:
// every target dies, the kills are side 0's, the pools come back full, and the run repeats.
#include "effect_rows.h"

namespace field_test {
namespace {

// Both scripts wait 10 frames before attaching, so the targets can be counted untouched first.
// Sweep takes parameter 0 from 135 down to 45 in 90 steps of one frame. Slither covers 640 units
// in 160 frames, 4 a frame, and its wait of 170 outlasts the move, so the snake is released only
// after the crossing.
const char* kSweepers = R"(
bullet Sweep {
    func Action() {
        var i;
        setType(9);
        wait 10;
        attachEffect(1, 300, 135, 400, 8);
        for (i = 0; i < 90; i++) {
            addChildParam(0, -1);
            wait 1;
        }
        releaseChild();
        while (1) { wait 60; }
    }
}
bullet Slither {
    func Action() {
        setType(9);
        wait 10;
        attachEffect(2, 302, 0, 12, 6);
        moveTo(160, 640, 300);
        wait 170;
        releaseChild();
        while (1) { wait 60; }
    }
}
)";

// Rows at x = 200 to 440 and 100 to 540 are both symmetric about 320, so mirroring the field for
// side 1 leaves the same positions.
const char* kRowsOfTargets = R"(
bullet Stand<2> {
    func Action(x, y) {
        moveTo(0, x, y);
        while (1) { wait 60; }
    }
}
bullet Phase00 {
    func Action() {
        var k;
        setType(0);
        moveTo(0, 320, -40);
        for (k = 0; k < 7; k++) { new Stand(200 + k * 40, 220); }
        for (k = 0; k < 5; k++) { new Stand(100 + k * 110, 300); }
        while (1) { wait 60; }
    }
}
)";

// 7 in the upper row plus 5 in the lower; must change with the loops in Phase00.
constexpr int kTargets = 12;

struct SweepRun {
    std::vector<uint64_t> hashes;
    int kills = 0;
    int standing = 0;  // targets of side 1 still in their normal state
    size_t laserPeak = 0, snakePeak = 0;
    int laserFree = 0, snakeFree = 0;
};

int standingTargets(const PlayField& f) {
    int n = 0;
    for (const Bullet* b = f.list(1).front(); b != nullptr; b = b->listNext) {
        // The list can also hold other objects and targets already vanishing, so type and state
        // are both checked.
        if (b->typeIndex() == kTarget && b->state() == Bullet::kNormal) ++n;
    }
    return n;
}

SweepRun sweep() {
    fieldsim::SimSetup setup;
    setup.phases = {"Phase00"};
    setup.rows = effectRows().data();
    fieldsim::MemoryFiles files;
    files.set(kOpponentImage, compile(kRowsOfTargets));
    files.set(kPlayerImage0, compile(kSweepers));
    fieldsim::FieldSim sim(setup, std::move(files));
    sim.start();
    PlayField& f0 = sim.field(0);
    f0.spawnScripted(fx(320), fx(20), 0, Fixed{}, Fixed{}, "Sweep", nullptr, 0);
    f0.spawnScripted(fx(0), fx(300), 0, Fixed{}, Fixed{}, "Slither", nullptr, 0);
    // The index is the kind the scripts pass first to attachEffect; the cast is unchecked, so both
    // pools must really be EfcPool.
    const auto& lasers = static_cast<const EfcPool&>(*f0.pool(1));
    const auto& snakes = static_cast<const EfcPool&>(*f0.pool(2));
    SweepRun r;
    // The later release comes near frame 180, which leaves about 60 frames for the effects to
    // return to their pools before the free counts are read.
    for (int f = 0; f < 240; ++f) {
        sim.step(0, 0);
        r.hashes.push_back(sim.hash());
        r.laserPeak = std::max(r.laserPeak, lasers.active().size());
        r.snakePeak = std::max(r.snakePeak, snakes.active().size());
        // Without this count, a run whose targets never appeared would also end with none
        // standing.
        if (f == 5) {
            EXPECT_EQ(standingTargets(sim.field(1)), kTargets);
        }
    }
    r.kills = sim.player(0).killCount();
    r.standing = standingTargets(sim.field(1));
    r.laserFree = lasers.freeCount();
    r.snakeFree = snakes.freeCount();
    return r;
}

TEST(BeamScenario, ALaserAndASnakeSweepEveryTargetAndTheRunRepeats) {
    const SweepRun a = sweep();
    EXPECT_EQ(a.standing, 0);
    EXPECT_GE(a.kills, kTargets);  // a dead target hit again in its frame counts again
    EXPECT_EQ(a.laserPeak, 1u);
    EXPECT_EQ(a.snakePeak, 13u);
    EXPECT_EQ(a.laserFree, EfcPool::kLasers);
    EXPECT_EQ(a.snakeFree, EfcPool::kSnakeSegments);
    const SweepRun b = sweep();
    EXPECT_EQ(a.kills, b.kills);
    // Equal lengths must hold before the loop indexes both runs.
    ASSERT_EQ(a.hashes.size(), b.hashes.size());
    for (size_t f = 0; f < a.hashes.size(); ++f) {
        ASSERT_EQ(a.hashes[f], b.hashes[f]) << "first divergent frame " << f + 1;
    }
}

}  // namespace
}  // namespace field_test
