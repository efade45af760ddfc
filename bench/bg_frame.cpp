// Per-frame costs of the background pieces: the water step and the chip map's scroll and hit
// tests. Each reports its allocations per iteration, which must stay 0.
#include <benchmark/benchmark.h>

#include <vector>

#include "bg/chip_map.h"
#include "bg/water_mesh.h"
#include "platform/render/recording/recording_device.h"
#include "support/alloc_counter.h"

namespace {

void reportAllocations(benchmark::State& state, std::size_t before) {
    state.counters["allocs/iter"] = benchmark::Counter(
        static_cast<double>(alloc_counter::count() - before) / static_cast<double>(state.iterations()));
}

void BM_WaterSimulate(benchmark::State& state) {
    RecordingDevice device;
    WaterMesh mesh;
    mesh.create(device, 32, 32, {100, 0, 100});
    mesh.reset({-50, -5, 0});
    const std::size_t before = alloc_counter::count();
    for (auto _ : state) {
        mesh.simulate({0.02f, 0, 0}, 0.002f, 0);
        benchmark::ClobberMemory();
    }
    reportAllocations(state, before);
}
BENCHMARK(BM_WaterSimulate);

// A 7-row map full of chips: the most the screen ever holds.
std::vector<uint8_t> crowdedMap() {
    std::vector<uint8_t> file(20, 0);
    file[8] = 64;
    file[12] = 7;
    for (int i = 0; i < 64 * 7; ++i) {
        file.push_back(static_cast<uint8_t>(1 + i % 3));
        file.push_back(static_cast<uint8_t>(i % 4));
    }
    return file;
}

void BM_ChipScrollAndHits(benchmark::State& state) {
    const std::vector<uint8_t> file = crowdedMap();
    ChipMap map;
    map.load("map03.fmf", file.data(), file.size());
    map.resetDefault();
    int frame = 0;
    const std::size_t before = alloc_counter::count();
    for (auto _ : state) {
        map.scroll(1.6f, 0);
        // a player and a handful of shots per side
        for (int i = 0; i < 16; ++i) {
            benchmark::DoNotOptimize(
                map.hitTest(Fixed::fromInt((frame * 7 + i * 40) % 640), Fixed::fromInt(i * 29)));
        }
        ++frame;
    }
    reportAllocations(state, before);
}
BENCHMARK(BM_ChipScrollAndHits);

}  // namespace

BENCHMARK_MAIN();
