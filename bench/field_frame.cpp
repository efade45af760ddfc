// The play fields' frame at the pool limit and the collision pass's worst case.
//   BM_FieldsAtPoolLimit: both fields with 2,399 scripted bullets each (every one shot, then
//     turning and changing speed in timed steps, half of them spinning); per frame the script
//     machines, the objects' steps with their filing, and both collision passes, with
//     ns per object for each part.
//   BM_CollideWorstCase: 1,000 bullets round 500 targets, all inside one 3 x 3 neighbourhood
//     of cells: pair tests per frame and ns per pair.
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <memory>

#include "core/trig.h"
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
            bench::setRow(t, i, w, h, hf, hp, rot, 1).sound = 1;
        };
        set(1, 8, 8, 0.5, -1, 0);    // round bullet, axis-aligned
        set(2, 8, 16, 0.5, -1, 2);   // turned to its heading
        set(3, 16, 16, 0.5, 10, 0);  // target
        for (int c = 0; c < 6; ++c) set(210 + c, 32, 32, 0.125, 0, 0);
        return t;
    }();
    return rows.data();
}

std::unique_ptr<fieldsim::FieldSim> poolLimitSim() {
    fieldsim::SimSetup setup;
    setup.mode = 1;
    setup.character[1] = 1;
    setup.rows = benchRows();
    fieldsim::MemoryFiles files;
    const std::vector<uint8_t> image = compile(bench::loopingRound(2399, "0.15").c_str());
    files.set("player00_01.rdl", image);
    files.set("player01_01.rdl", image);
    auto sim = std::make_unique<fieldsim::FieldSim>(setup, std::move(files));
    sim->start();
    return sim;
}

using Clock = std::chrono::steady_clock;

double ns(Clock::duration d) { return std::chrono::duration<double, std::nano>(d).count(); }

void BM_FieldsAtPoolLimit(benchmark::State& state) {
    auto sim = poolLimitSim();
    for (int f = 0; f < 120; ++f) sim->step(0, 0);  // every bullet out and looping
    PlayField& f0 = sim->field(0);
    PlayField& f1 = sim->field(1);
    const int objects =
        f0.list(0).size() + f0.list(1).size() + f1.list(0).size() + f1.list(1).size();
    double scripts = 0, lists = 0, collide = 0, rest = 0;
    const long allocs = allocationCount();
    for (auto _ : state) {
        const auto t0 = Clock::now();
        f0.collide();
        f1.collide();
        const auto t1 = Clock::now();
        f0.machine().update();
        f1.machine().update();
        const auto t2 = Clock::now();
        f0.updateObjects();
        f1.updateObjects();
        const auto t3 = Clock::now();
        f0.player()->update();
        f1.player()->update();
        const auto t4 = Clock::now();
        collide += ns(t1 - t0);
        scripts += ns(t2 - t1);
        lists += ns(t3 - t2);
        rest += ns(t4 - t3);
    }
    const long spent = allocationCount() - allocs;
    const double n = static_cast<double>(state.iterations());
    state.counters["objects"] = objects;
    state.counters["frame_us"] = (collide + scripts + lists + rest) / n / 1000.0;
    state.counters["script_ns/obj"] = scripts / n / objects;
    state.counters["update+file_ns/obj"] = lists / n / objects;
    state.counters["collide_us"] = collide / n / 1000.0;
    state.counters["allocs"] = static_cast<double>(spent);
}
BENCHMARK(BM_FieldsAtPoolLimit)->Unit(benchmark::kMicrosecond);

void BM_CollideWorstCase(benchmark::State& state) {
    fieldsim::SimSetup setup;
    setup.mode = 1;
    setup.character[1] = 1;
    setup.rows = benchRows();
    fieldsim::FieldSim sim(setup, fieldsim::MemoryFiles{});
    sim.start();
    PlayField& f0 = sim.field(0);
    PlayField& f1 = sim.field(1);
    // 500 targets of side 1 within cell (4, 3); 1,000 bullets of side 0 on a ring round them
    // that stays inside the 3 x 3 cells about it and touches none.
    for (int i = 0; i < 500; ++i) {
        f1.spawnBullet(Fixed::fromInt(300 + (i % 25) * 2), Fixed::fromInt(220 + (i / 25) * 2), 3,
                       Fixed{}, Fixed{});
    }
    for (int i = 0; i < 1000; ++i) {
        const Fixed a = Fixed::fromRaw(i * 369);  // about 0.36 degrees apart
        const Fixed r = Fixed::fromInt(60 + (i % 5) * 10);
        f0.spawnBullet(Fixed::fromInt(320) + r * fixedCos(a), Fixed::fromInt(240) + r * fixedSin(a),
                       1, Fixed{}, Fixed{});
    }
    f0.updateObjects();
    f1.updateObjects();
    const long allocs = allocationCount();
    for (auto _ : state) f0.collide();
    const long spent = allocationCount() - allocs;
    int bullets = 0;
    for (int c = 0; c < CollisionGrid::kCells; ++c) bullets += f0.grid(0).cell(c).size();
    const double pairs = static_cast<double>(bullets) * f1.grid(1).count();
    state.counters["pairs/frame"] = pairs;
    state.counters["ns/pair"] = benchmark::Counter(
        pairs, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    int damaged = 0;  // the ring touches no target: every pair is tested, none hits
    for (const Bullet* t = f1.list(1).front(); t != nullptr; t = t->listNext) {
        damaged += t->hitPoints() != 10;
    }
    state.counters["damaged"] = damaged;
    state.counters["allocs"] = static_cast<double>(spent);
}
BENCHMARK(BM_CollideWorstCase)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
