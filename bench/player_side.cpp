// One side at its limits with the game's player: both fields nearly full of scripted bullets
// circling the middle, a row of targets that the players shoot down and the scripts refill,
// each player moving up and down with four companions on its trail, firing a burst every
// 8 frames (so its shot task never rests and its charge task starts and takes a gauge), kills
// feeding its chain and score roll, the circle and effect pools stepping, and both status
// panels updating. Per frame: the time of each part of the game scene's frame for both sides,
// and the allocations made while timing.
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <memory>

#include "field/object_type.h"
#include "field/sim/field_sim.h"
#include "support/alloc_counter.h"
#include "support/bench_setup.h"

namespace {

using bench::compile;

const ObjectTypeRecord* benchRows() {
    static std::array<ObjectTypeRecord, kObjectTypeCount> rows = [] {
        std::array<ObjectTypeRecord, kObjectTypeCount> t{};
        auto set = [&](int i, int w, int h, double hf, int hp, int rot) {
            bench::setRow(t, i, w, h, hf, hp, rot, 1);
        };
        set(2, 8, 16, 0.5, -1, 2);   // turned to its heading
        set(3, 16, 16, 0.5, 10, 0);  // target
        t[3].score = 100;
        for (int c = 0; c < 6; ++c) {
            set(190 + c, 8, 16, 0.5, -7, 2);  // shots
            set(210 + c, 32, 32, 0.125, 0, 0);
        }
        for (int k = 0; k < 4; ++k) set(250 + k, 16, 16, 0.0, 0, 0);  // companions
        set(280, 64, 64, 0.0, 0, 0);
        t[280].layer = -1;
        set(370, 12, 12, 0.0, 0, 0);
        t[370].layer = -1;
        return t;
    }();
    return rows.data();
}

// 1,900 bullets loop round the middle; 40 targets stand in the other player's line of fire
// and each is replaced when shot down.
const char* const kSide = R"(
bullet Loop<2> {
    func Action(a) {
        shoot(a, 1, this);
        while (1) {
            turnBy(30, 180);
            accelTo(30, 2);
            wait 30;
            turnBy(30, -120);
            accelTo(30, 1);
            wait 30;
        }
    }
}
bullet Target<3> {
    func Action(y) {
        moveTo(0, 520, y);
        while (isAlive()) { wait 1; }
    }
    func Final() { new Target(getY()); }
}
bullet VS_Stage {
    func Action() {
        var i;
        moveTo(0, 320, 240);
        for (i = 0; i < 1900; i++) { new Loop(i * 0.19); }
        for (i = 0; i < 40; i++) { new Target(60 + i * 9); }
        while (1) { wait 1000; }
    }
}
)";

uint8_t buttons(int f) {
    uint8_t b = (f % 8 == 0) ? fieldsim::kShot : 0;
    b |= (f / 90) % 2 == 0 ? fieldsim::kUp : fieldsim::kDown;
    return b;
}

using Clock = std::chrono::steady_clock;
double ns(Clock::duration d) { return std::chrono::duration<double, std::nano>(d).count(); }

void BM_SideAtItsLimits(benchmark::State& state) {
    fieldsim::SimSetup setup;
    setup.mode = 1;
    setup.character[1] = 1;
    setup.startLives = 7;
    for (auto& m : setup.startMates) m[0] = 0, m[1] = 1, m[2] = 2, m[3] = 3;
    setup.rows = benchRows();
    fieldsim::MemoryFiles files;
    const std::vector<uint8_t> image = compile(kSide);
    files.set("player00_01.rdl", image);
    files.set("player01_01.rdl", image);
    fieldsim::FieldSim sim(setup, std::move(files));
    sim.start();
    int f = 0;
    for (; f < 200; ++f) sim.step(buttons(f), buttons(f));  // everything out and moving
    PlayField* fields[2] = {&sim.field(0), &sim.field(1)};
    double input = 0, collide = 0, scripts = 0, objects = 0, player = 0, effects = 0, panels = 0;
    long kills = 0;
    const long allocs = allocationCount();
    for (auto _ : state) {
        const auto t0 = Clock::now();
        sim.feedInputs(buttons(f), buttons(f));
        const auto t1 = Clock::now();
        fields[0]->collide();
        fields[1]->collide();
        const auto t2 = Clock::now();
        for (int s = 0; s < 2; ++s) {
            const auto a = Clock::now();
            fields[s]->machine().update();
            const auto b = Clock::now();
            fields[s]->updateObjects();
            const auto c = Clock::now();
            fields[s]->player()->update();
            const auto d = Clock::now();
            PlayerCore* p = fields[s]->player();
            if (IMagicCircle* circle = fields[s]->circle()) circle->update(p->x(), p->y());
            for (int k = 0; k < PlayField::kPoolKinds; ++k) {
                if (IEfcPool* pool = fields[s]->pool(k)) pool->update();
            }
            const auto e = Clock::now();
            const PlayerCore* p0 = fields[0]->player();
            const PlayerCore* p1 = fields[1]->player();
            sim.panel(s).update(p0->x().toInt(), p0->y().toInt(), p1->x().toInt(), p1->y().toInt());
            const auto g = Clock::now();
            scripts += ns(b - a);
            objects += ns(c - b);
            player += ns(d - c);
            effects += ns(e - d);
            panels += ns(g - e);
        }
        input += ns(t1 - t0);
        collide += ns(t2 - t1);
        ++f;
        state.PauseTiming();
        // Keep both players alive and playing: a stray hit must not end the side.
        for (int s = 0; s < 2; ++s) {
            if (sim.player(s).lives() < 3) sim.player(s).setLife(7);
        }
        kills = sim.panel(0).maxChain();
        state.ResumeTiming();
    }
    const long spent = allocationCount() - allocs;
    const double n = static_cast<double>(state.iterations());
    int objectsLive = 0;
    for (PlayField* p : fields) {
        for (int l = 0; l < PlayField::kListCount; ++l) objectsLive += p->list(l).size();
    }
    state.counters["objects"] = objectsLive;
    state.counters["frame_ns"] =
        (input + collide + scripts + objects + player + effects + panels) / n;
    state.counters["input_ns"] = input / n;
    state.counters["collide_ns"] = collide / n;
    state.counters["scripts_ns"] = scripts / n;
    state.counters["objects_ns"] = objects / n;
    state.counters["players_ns"] = player / n;
    state.counters["effects_ns"] = effects / n;
    state.counters["panels_ns"] = panels / n;
    state.counters["mates"] = sim.player(0).activeMateCount() + sim.player(1).activeMateCount();
    state.counters["max_chain"] = static_cast<double>(kills);
    state.counters["allocs"] = static_cast<double>(spent);
}
BENCHMARK(BM_SideAtItsLimits)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
