// The effect pools at their limits on one field: 80 lasers and 5,000 snake segments (ten
// chains of 500 trailing behind moving heads) against 500 targets of the other field. One
// frame is the heads' moves, the three pool updates and the beam sums of the collision pass
// (each target and the other player). The parts are measured on their own too, and so is the
// clear of a full snake pool at a stage start.
#include <benchmark/benchmark.h>

#include <array>
#include <cstddef>
#include <memory>
#include <vector>

#include "core/play_record.h"
#include "field/efc_kinds.h"
#include "field/efc_pool.h"
#include "field/play_field.h"
#include "field/sim/field_sim.h"
#include "gfx/sprite_batch.h"
#include "support/alloc_counter.h"

namespace {

Fixed fi(int v) { return Fixed::fromInt(v); }

// Indices into the table from benchRows(). Targets pass their row by number, while lasers and
// snakes pass the address of theirs.
enum : int { kTargetRow = 2, kLaserRow = 300, kSnakeRow = 302 };
constexpr int kTargetCount = 500;
constexpr int kChains = 10;
// The chains fill the pool exactly only while kChains divides the pool size: 5,000 / 10 = 500
// segments each, head included.
constexpr int kSegmentsPerChain = EfcPool::kSnakeSegments / kChains;

// Built once, on first use. The table is static because its address goes into FieldServices and
// into each effect spawn, so the rows must outlive every Scene. Rows not set here stay zero.
const std::array<ObjectTypeRecord, kObjectTypeCount>& benchRows() {
    static const std::array<ObjectTypeRecord, kObjectTypeCount> t = [] {
        std::array<ObjectTypeRecord, kObjectTypeCount> r{};
        auto& target = r[kTargetRow];
        target.width = target.height = 16;
        target.hitFactor = Fixed::fromDouble(0.5);
        target.hitPoints = 2000000000;  // survives every run
        target.layer = 7;
        auto& laser = r[kLaserRow];
        laser.uv = UvRect(0.0f, 0.0f, 0.25f, 0.0625f);
        laser.elongation = fi(1);
        laser.hitPoints = 1;
        laser.layer = 3;
        auto& snake = r[kSnakeRow];
        snake.uv = UvRect(0.0f, 0.0f, 0.25f, 0.0625f);
        snake.elongation = fi(1);
        snake.hitFactor = fi(1);
        snake.layer = 3;
        return r;
    }();
    return t;
}

// One full load, built afresh by each benchmark. Member order matters: the fields are given
// pointers to record and batch, and f1 one to f0, so destruction in reverse order takes f1 first,
// then f0, then what they point to.
struct Scene {
    PlayRecord record;
    fieldsim::StandInParts parts{3};
    std::unique_ptr<SpriteBatch> batch = std::make_unique<SpriteBatch>(65500, 98250);
    std::unique_ptr<PlayField> f0, f1;
    std::vector<Bullet*> targets;
    std::array<Efc*, kChains> heads{};
    int frame = 0;

    Scene() {
        FieldServices s;
        s.objectTypes = benchRows().data();
        s.record = &record;
        record.stage = 1;
        f0 = std::make_unique<PlayField>(0, batch.get(), nullptr, nullptr, s, parts);
        f1 = std::make_unique<PlayField>(1, batch.get(), f0.get(), nullptr, s, parts);
        f0->start(1, 0);
        f1->start(0, 1);
        // The fixed seed gives every Scene in a build the same layout, so the separate
        // measurements describe the same load. The shift drops the generator's low bits, which
        // repeat with short periods; the result lies in 0 to n - 1.
        uint32_t seed = 12345;
        auto next = [&seed](uint32_t n) {
            seed = seed * 1103515245u + 12345u;
            return static_cast<int>((seed >> 8) % n);
        };
        for (int i = 0; i < kTargetCount; ++i) {
            targets.push_back(
                f1->spawnBullet(fi(next(640)), fi(next(480)), kTargetRow, Fixed{}, Fixed{}));
        }
        // The third argument is the pool kind, the same index that sumHits() reads back: 1 for
        // lasers, 2 for snakes.
        for (int i = 0; i < EfcPool::kLasers; ++i) {
            f0->spawnEfc(fi(next(640)), fi(next(480)), 1, &benchRows()[kLaserRow], fi(next(360)),
                         fi(200 + next(200)), fi(8), 0);
        }
        // Heads start 64 px apart, from x = 32 to x = 608. Each spawn asks for 499 trailing
        // segments plus its head, and the returned head is kept for moveHeads() to steer.
        for (int c = 0; c < kChains; ++c) {
            heads[static_cast<size_t>(c)] =
                f0->spawnEfc(fi(64 * c + 32), fi(240), 2, &benchRows()[kSnakeRow], fi(90),
                             fi(kSegmentsPerChain - 1), fi(8), 0);
        }
        // Let the chains unfold along the heads' paths.
        for (int i = 0; i < kSegmentsPerChain; ++i) moveHeads();
    }
    // Runs before any member is destroyed, so the batch's lists are emptied while the fields and
    // their objects still exist.
    ~Scene() { batch->clearLists(); }

    // Each head walks a closed 240-frame rectangle, 180 px by 120 px, so it stays in bounds
    // however many iterations run. The offset of 37 frames per chain puts the heads on different
    // sides: at frame 100, chain 2 has phase 174 and moves by (-3, 0).
    void moveHeads() {
        ++frame;
        for (int c = 0; c < kChains; ++c) {
            const int phase = (frame + c * 37) % 240;
            const Fixed dx = phase < 60    ? fi(3)
                             : phase < 120 ? fi(0)
                             : phase < 180 ? fi(-3)
                                           : fi(0);
            const Fixed dy = phase < 60    ? fi(0)
                             : phase < 120 ? fi(2)
                             : phase < 180 ? fi(0)
                                           : fi(-2);
            heads[static_cast<size_t>(c)]->move(dx, dy);
        }
    }
    void updatePools() {
        for (int k = 0; k < PlayField::kPoolKinds; ++k) f0->pool(k)->update();
    }
    // Tests f0's beams against f1's targets and player. It only adds up the hits and applies no
    // damage, so it can be repeated on the same scene.
    int sumHits() const {
        int s = 0;
        const IEfcPool* lasers = f0->pool(1);
        const IEfcPool* snakes = f0->pool(2);
        for (const Bullet* t : targets) {
            s += lasers->sumHits(t, t->hitRadius()) + snakes->sumHits(t, t->hitRadius());
        }
        const Bullet* p = f1->player();
        return s + lasers->sumHits(p, p->hitRadius()) + snakes->sumHits(p, p->hitRadius());
    }
};

// Reports the total over the run, not a per-iteration average. The right side is evaluated first,
// so the map node made for the counter is not counted.
void report(benchmark::State& state, std::size_t allocationsBefore) {
    state.counters["allocs"] = static_cast<double>(alloc_counter::count() - allocationsBefore);
}

void BM_EffectsFrame(benchmark::State& state) {
    Scene scene;
    int hits = 0;
    // Taken after the Scene is built, so its setup allocations stay out of the count.
    const std::size_t before = alloc_counter::count();
    for (auto _ : state) {
        scene.moveHeads();
        scene.updatePools();
        hits += scene.sumHits();
    }
    benchmark::DoNotOptimize(hits);
    report(state, before);
    // The running total is divided by the iteration count: 30 hits over 3 iterations report 10.
    state.counters["hits/frame"] =
        benchmark::Counter(static_cast<double>(hits), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_EffectsFrame)->Unit(benchmark::kMicrosecond);

// Nothing moves between iterations, so each one repeats the same sums. The tests/frame figure is
// computed from the limits, not measured: 501 * 5,080 = 2,545,080.
void BM_BeamSums(benchmark::State& state) {
    Scene scene;
    const std::size_t before = alloc_counter::count();
    for (auto _ : state) benchmark::DoNotOptimize(scene.sumHits());
    report(state, before);
    // Every target and the player against every active laser and segment.
    state.counters["tests/frame"] =
        static_cast<double>((kTargetCount + 1) * (EfcPool::kLasers + EfcPool::kSnakeSegments));
}
BENCHMARK(BM_BeamSums)->Unit(benchmark::kMicrosecond);

// Leaves out the other player, so it makes 500 calls where sumHits() makes 501 per pool.
void BM_SnakeSumsOnly(benchmark::State& state) {
    Scene scene;
    const IEfcPool* snakes = scene.f0->pool(2);
    for (auto _ : state) {
        int s = 0;
        for (const Bullet* t : scene.targets) s += snakes->sumHits(t, t->hitRadius());
        benchmark::DoNotOptimize(s);
    }
}
BENCHMARK(BM_SnakeSumsOnly)->Unit(benchmark::kMicrosecond);

void BM_LaserSumsOnly(benchmark::State& state) {
    Scene scene;
    const IEfcPool* lasers = scene.f0->pool(1);
    for (auto _ : state) {
        int s = 0;
        for (const Bullet* t : scene.targets) s += lasers->sumHits(t, t->hitRadius());
        benchmark::DoNotOptimize(s);
    }
}
BENCHMARK(BM_LaserSumsOnly)->Unit(benchmark::kMicrosecond);

void BM_SnakeMoves(benchmark::State& state) {
    Scene scene;
    for (auto _ : state) scene.moveHeads();
    state.counters["segments"] = EfcPool::kSnakeSegments;
}
BENCHMARK(BM_SnakeMoves)->Unit(benchmark::kMicrosecond);

void BM_PoolUpdates(benchmark::State& state) {
    Scene scene;
    for (auto _ : state) scene.updatePools();
}
BENCHMARK(BM_PoolUpdates)->Unit(benchmark::kMicrosecond);

// A stage start with the pool full: one snake of 5,000 segments, head first in the list as a
// spawn leaves it, returned by the field's clear.
void BM_SnakePoolClear(benchmark::State& state) {
    Scene scene;
    IEfcPool* snakes = scene.f0->pool(2);
    // The Scene's ten chains already fill the pool; they must go before one long snake can fit.
    // From here on scene.heads is stale, so moveHeads() must not be called.
    snakes->clear();
    for (auto _ : state) {
        // Keeps the refill out of the measured time. Each iteration ends with an empty pool, which
        // leaves room for the next spawn of 4,999 segments plus the head.
        state.PauseTiming();
        scene.f0->spawnEfc(fi(320), fi(240), 2, &benchRows()[kSnakeRow], fi(90),
                           fi(EfcPool::kSnakeSegments - 1), fi(8), 0);
        state.ResumeTiming();
        snakes->clear();
    }
    state.counters["segments"] = EfcPool::kSnakeSegments;
}
BENCHMARK(BM_SnakePoolClear)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
