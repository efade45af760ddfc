// Scenarios on the two-field simulator with the real players: a shot burst against a row of
// targets, a boss sub-phase drained through the meter, and a stage start in mid-battle.
#include "player_support.h"
#include "scenarios.h"

namespace field_test {
namespace {

using fieldsim::kShot;

// A row of five targets in the player's line of fire (upper shots at y 228), standing still.
const char* kTargetRow = R"(
bullet Target<2> { func Action(x) { moveTo(0, x, 228); wait 100000; } }
bullet Phase00 {
    func Action() {
        var i;
        for (i = 0; i < 5; i++) { new Target(200 + i * 60); }
        wait 100000;
    }
}
)";

TEST(PlayerScenario, AShotBurstAgainstATargetRow) {
    fieldsim::SimSetup setup;
    setup.phases = {"Phase00"};
    auto sim = makeSim(setup, {{kOpponentImage, kTargetRow}, {kPlayerImage0, kPlayerProbe}});
    sim->step(0, 0);
    sim->step(0, 0);
    ASSERT_EQ(sim->field(1).list(PlayField::kTargets).size(), 5);
    int downs = 0, particlesSeen = 0;
    for (int f = 0; f < 200; ++f) {
        sim->step(f % 32 == 0 ? kShot : 0, 0);
        for (const auto& e : sim->sounds().events()) downs += e.sound == 33;
        int particles = 0;
        for (const Bullet* b = sim->field(1).list(PlayField::kTargets).front(); b != nullptr;
             b = b->listNext) {
            particles += b->state() == Bullet::kParticle;
        }
        particlesSeen = std::max(particlesSeen, particles);
        if (f == 100) {
            // Every target is down: five kills credited, one chain of five.
            EXPECT_EQ(sim->player(0).killCount(), 5);
            EXPECT_EQ(sim->panel(0).chainCount(), 15);
            EXPECT_EQ(textOf(sim->panel(0).chainText(), glyphCellSmall, false), "+500 x1.5");
        }
    }
    EXPECT_EQ(downs, 5);
    EXPECT_GE(particlesSeen, 16);  // each exploding target bursts into 16
    EXPECT_EQ(sim->panel(0).targetScore(), 500 * 15 / 10);
    EXPECT_EQ(sim->panel(0).shownScore(), 750);
    EXPECT_EQ(sim->panel(0).maxChain(), 15);
}

const char* kBossPhases = R"(
bullet Phase00_00 { func Action() { setType(8); moveTo(0, 300, 232); wait 100000; } }
bullet Phase00_01 { func Action() { setType(8); moveTo(0, 300, 232); wait 100000; } }
)";

TEST(PlayerScenario, ABossSubPhaseDrainedThroughTheMeter) {
    fieldsim::SimSetup setup;
    setup.phases = {"Phase00_00*", "Phase00_01*"};
    setup.difficulty = 1;  // lives 1 + 3
    auto sim = makeSim(setup, {{kOpponentImage, kBossPhases}, {kPlayerImage0, kPlayerProbe}});
    sim->step(0, 0);
    Player& boss = sim->player(1);
    ASSERT_EQ(boss.lives(), 4);
    ASSERT_EQ(sim->field(1).meter(), 600);
    std::vector<int> hitsPerLife;
    int hits = 0, meter = 600, lives = 4, f = 0;
    for (; f < 5000 && sim->phaseIndex() == 0; ++f) {
        sim->step(f % 4 == 0 ? kShot : 0, 0);
        const int m = sim->field(1).meter();
        if (boss.lives() < lives) {
            hits += (meter + 6) / 7;  // the hit that spent the meter
            hitsPerLife.push_back(hits);
            hits = 0;
            EXPECT_EQ(m, 800) << f;  // refilled after each life
        } else if (boss.lives() == lives) {
            ASSERT_EQ((meter - m) % 7, 0) << f;
            hits += (meter - m) / 7;
        }
        lives = boss.lives();
        meter = m;
    }
    // 600 / 7 takes 86 hits, each later 800 / 7 takes 115.
    EXPECT_EQ(hitsPerLife, (std::vector<int>{86, 115, 115, 115}));
    // The row's score times (difficulty + 1) for the last life.
    EXPECT_EQ(sim->panel(0).targetScore(), 1000 * (1 + 1));
    EXPECT_EQ(sim->phaseIndex(), 1);  // the next sub-phase followed the invincibility
    EXPECT_EQ(boss.lives(), 4);
}

std::vector<int> poolOrder(const BulletList& l) {
    std::vector<int> v;
    for (const Bullet* b = l.front(); b != nullptr; b = b->listNext) v.push_back(b->poolIndex);
    return v;
}

TEST(PlayerScenario, AStageStartInMidBattleKeepsTheFreeListOrderAndRestartsThePlayer) {
    auto run = [](fieldsim::FieldSim& sim, int from, int to) {
        for (int f = from; f < to; ++f) sim.step(scenarioInput(0, f), scenarioInput(1, f));
    };
    auto a = versusScenario();
    run(*a, 0, 400);
    for (int s = 0; s < 2; ++s) a->player(s).addMate(s + 1);
    ASSERT_GT(a->field(0).list(PlayField::kShots).size(), 0);
    std::vector<int> expected[2];
    for (int s = 0; s < 2; ++s) {
        const PlayField& f = a->field(s);
        expected[s] = poolOrder(f.freeList());
        for (int l = 0; l < PlayField::kListCount; ++l) {
            const std::vector<int> o = poolOrder(f.list(l));
            expected[s].insert(expected[s].end(), o.begin(), o.end());
        }
    }
    a->start();
    for (int s = 0; s < 2; ++s) {
        // VS_Stage took the first free object again.
        std::vector<int> order = poolOrder(a->field(s).freeList());
        order.insert(order.begin(), a->field(s).list(PlayField::kTargets).front()->poolIndex);
        EXPECT_EQ(order, expected[s]) << s;
        const Player& p = a->player(s);
        EXPECT_EQ(p.lives(), 7);
        EXPECT_EQ(p.activeMateCount(), 0);
        EXPECT_EQ(p.freeMateCount(), 4);
        EXPECT_EQ(p.trailSize(), 1);
        EXPECT_EQ(p.x(), Fixed::fromInt(s == 0 ? 64 : 576));
        EXPECT_EQ(a->panel(s).targetScore(), 0);
        EXPECT_EQ(a->panel(s).chainCount(), 10);
    }
    // The restarted round plays as a fresh one does from the same frame on.
    auto b = versusScenario();
    std::vector<uint64_t> ha, hb;
    for (int f = 0; f < 300; ++f) {
        a->step(scenarioInput(0, f), scenarioInput(1, f));
        b->step(scenarioInput(0, f), scenarioInput(1, f));
        // The pool's objects are in another order, so only what scripts and players see is
        // compared: positions of the players and the counts of objects.
        ASSERT_EQ(a->player(0).x(), b->player(0).x()) << f;
        ASSERT_EQ(a->player(1).y(), b->player(1).y()) << f;
        ASSERT_EQ(a->player(0).lives(), b->player(0).lives()) << f;
        ASSERT_EQ(a->field(1).list(0).size(), b->field(1).list(0).size()) << f;
    }
}

}  // namespace
}  // namespace field_test
