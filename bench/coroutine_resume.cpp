// Costs of the coroutine switch, of replacing a task, and of the worker's hand-over.
#include <benchmark/benchmark.h>

#include "app/worker_thread.h"
#include "core/coroutine.h"
#include "support/alloc_counter.h"

namespace {

// One frame of a running body: resume, yield back.
void resumeYield(benchmark::State& state) {
    Coroutine co(1024);
    co.setTask([](Corocont& cc) {
        for (;;) {
            cc.yield();
        }
        return 0;
    });
    co.resume();
    const std::size_t before = alloc_counter::count();
    for (auto _ : state) {
        co.resume();
    }
    state.counters["allocs/resume"] = benchmark::Counter(
        static_cast<double>(alloc_counter::count() - before), benchmark::Counter::kAvgIterations);
}
BENCHMARK(resumeYield);

// A body in wait(60) costs one switch per frame, like any other.
void waitSixty(benchmark::State& state) {
    Coroutine co(1024);
    co.setTask([](Corocont& cc) {
        for (;;) {
            cc.wait(60);
        }
        return 0;
    });
    co.resume();
    for (auto _ : state) {
        co.resume();
    }
}
BENCHMARK(waitSixty);

// Replacing a task: the stack is reused, only the task is stored.
void setTaskAndRun(benchmark::State& state) {
    Coroutine co(1024);
    int runs = 0;
    auto body = [&runs](Corocont&) { return ++runs; };
    co.setTask(body);
    co.resume();
    const std::size_t before = alloc_counter::count();
    for (auto _ : state) {
        co.setTask(body);
        co.resume();
    }
    benchmark::DoNotOptimize(runs);
    state.counters["allocs/task"] = benchmark::Counter(
        static_cast<double>(alloc_counter::count() - before), benchmark::Counter::kAvgIterations);
}
BENCHMARK(setTaskAndRun);

// A new coroutine reserves and frees its stack.
void constructAndDestroy(benchmark::State& state) {
    for (auto _ : state) {
        Coroutine co(1024);
        benchmark::DoNotOptimize(&co);
    }
}
BENCHMARK(constructAndDestroy);

// One job round trip: post, run on the worker, seen idle here.
void workerRoundTrip(benchmark::State& state) {
    WorkerThread worker;
    int counter = 0;
    for (auto _ : state) {
        worker.post([&counter] { ++counter; });
        while (!worker.isIdle()) {
        }
    }
    benchmark::DoNotOptimize(counter);
}
BENCHMARK(workerRoundTrip)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
