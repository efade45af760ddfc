// One frame of the computer brain: the opposing field's threat scan and both modules' scores,
// then the byte, with n objects of the opposing field around the steered player (2,400 is a
// full pool). Reports its allocations per iteration, which must stay 0.
#include "field/cpu_brain.h"

#include <benchmark/benchmark.h>

#include <cstddef>

#include "core/random.h"
#include "field/sim/field_sim.h"
#include "support/alloc_counter.h"

namespace {

void BM_CpuBrainFrame(benchmark::State& state) {
    fieldsim::FieldSim sim(fieldsim::SimSetup{}, fieldsim::MemoryFiles{});
    sim.start();
    const PlayerCore* p = sim.field(0).player();
    Random r;
    for (int64_t i = 0; i < state.range(0); ++i) {
        // scattered within 240 px of the player, so some lie within the dodge reach
        const Fixed dx = r.range(Fixed::fromInt(-240), Fixed::fromInt(240));
        const Fixed dy = r.range(Fixed::fromInt(-240), Fixed::fromInt(240));
        sim.field(1).spawnBullet(p->x() + dx, p->y() + dy, 0, Fixed{}, Fixed{});
    }
    CpuBrain brain(&sim.field(0));
    const std::size_t before = alloc_counter::count();
    for (auto _ : state) {
        brain.evaluate();
        benchmark::DoNotOptimize(brain.inputBits());
    }
    state.counters["allocs/iter"] =
        benchmark::Counter(static_cast<double>(alloc_counter::count() - before) /
                           static_cast<double>(state.iterations()));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_CpuBrainFrame)->Arg(0)->Arg(100)->Arg(1200)->Arg(2400);

}  // namespace

BENCHMARK_MAIN();
