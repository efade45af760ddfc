// Compile time of a large generated bullet script beside Lua 5.4 parsing an equivalent source
// (what `luac -p` does: load and compile to byte code, run nothing).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "script/compiler/memory_source_provider.h"
#include "script/compiler/parser.h"
#include "script/script_image.h"

#if VELKO_HAVE_LUA
#include <lua.hpp>
#endif

namespace {

// Type k gets a distinct name and speed but an option number that repeats after 50: k = 57 gives
// "bullet T57<7>" with SPEED 57.5.
std::string scriptSource(int types) {
    std::string s = "const LIMIT = 100;\n";
    for (int k = 0; k < types; ++k) {
        const std::string n = std::to_string(k);
        s += "bullet T" + n + "<" + std::to_string(k % 50) +
             "> {\n"
             "    const SPEED = " +
             n +
             ".5;\n"
             "    var hits = 3;\n"
             "    var trail[4] = 1;\n"
             "    func Action(a, s) {\n"
             "        var i;\n"
             "        shoot(a, s + SPEED, this);\n"
             "        for (i = 0; i < 4; i++) {\n"
             "            trail[i] = trail[i] * 2 + getX();\n"
             "            if (trail[i] > LIMIT) { trail[i] = 0; } else { hits -= 1; }\n"
             "            wait 2;\n"
             "        }\n"
             "        while (hits > 0) { hits--; turnBy(10, 15); wait 3; }\n"
             "        vanish();\n"
             "    }\n"
             "}\n";
    }
    return s;
}

// Mirrors scriptSource statement by statement: members become fields of a table per type, a wait
// becomes a yield, and the trail index shifts by one because Lua arrays start at 1.
std::string luaSource(int types) {
    std::string s = "local LIMIT = 100\n";
    for (int k = 0; k < types; ++k) {
        const std::string n = std::string(1, 'T').append(std::to_string(k));
        s += n + " = { option = " + std::to_string(k % 50) + ", SPEED = " + std::to_string(k) +
             ".5, hits = 3, trail = { 1, 1, 1, 1 } }\n"
             "function " +
             n +
             ".Action(self, a, s)\n"
             "    local i\n"
             "    shoot(self, a, s + " +
             n +
             ".SPEED, self)\n"
             "    for i = 0, 3 do\n"
             "        self.trail[i + 1] = self.trail[i + 1] * 2 + getX(self)\n"
             "        if self.trail[i + 1] > LIMIT then self.trail[i + 1] = 0 else self.hits = "
             "self.hits - 1 end\n"
             "        coroutine.yield(2)\n"
             "    end\n"
             "    while self.hits > 0 do self.hits = self.hits - 1; turnBy(self, 10, 15); "
             "coroutine.yield(3) end\n"
             "    vanish(self)\n"
             "end\n";
    }
    return s;
}

// Holds both sources and the compiler that is timed. The parser keeps a pointer to `sources`, so
// `sources` must be declared before it, and a copied Workload would still point into the first
// one.
struct Workload {
    int types = 0;
    std::string script;
    std::string lua;
    Rindel::MemorySourceProvider sources;
    Rindel::Parser parser{&sources};
    std::vector<uint8_t> image = std::vector<uint8_t>(Rindel::kMaxImageSize);

    // As many types as the compiler's node pool takes.
    Workload() {
        // Tries 400 types, then 395, 390 and so on until the compiler reports a positive size. The
        // Lua text is then made with the same count, which keeps the two workloads equal.
        for (types = 400; types > 0; types -= 5) {
            script = scriptSource(types);
            if (compile() > 0) break;
        }
        lua = luaSource(types);
    }
    // Registers the text and the file again on each call, so that work is part of the measured
    // time. The result is the image size in bytes; the constructor takes zero or less as a
    // failure.
    int compile() {
        sources.set("stage.rds", script);
        parser.addFile("stage.rds");
        return parser.compile(image.data(), image.size());
    }
};

// Built on first use and shared from then on. Callers fetch it before they start timing, so the
// search for the largest source isn't measured.
Workload& workload() {
    static Workload w;
    return w;
}

void BM_RindelCompile(benchmark::State& state) {
    Workload& w = workload();
    for (auto _ : state) benchmark::DoNotOptimize(w.compile());
    // Counts source bytes, so the rate reads as source text compiled per second.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * w.script.size()));
    state.counters["types"] = w.types;
}
BENCHMARK(BM_RindelCompile)->Unit(benchmark::kMicrosecond);

#if VELKO_HAVE_LUA
// Mode "t" accepts source text and refuses precompiled chunks. Clearing the stack drops the
// compiled function, or the error message, so repeated calls don't pile up values. Zero means it
// parsed.
int luaParse(lua_State* L, const std::string& src) {
    const int rc = luaL_loadbufferx(L, src.data(), src.size(), "=stage", "t");
    lua_settop(L, 0);
    return rc;
}

void BM_LuaParse(benchmark::State& state) {
    Workload& w = workload();
    lua_State* L = luaL_newstate();
    for (auto _ : state) benchmark::DoNotOptimize(luaParse(L, w.lua));
    lua_close(L);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * w.lua.size()));
}
BENCHMARK(BM_LuaParse)->Unit(benchmark::kMicrosecond);

template <typename F>
double medianMicroseconds(F&& f) {
    // With 41 samples the median is a real measurement: index 20 has 20 samples on either side.
    // nth_element puts it in place without a full sort, and a few slow runs don't move it.
    std::vector<double> times;
    for (int i = 0; i < 41; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        f();
        times.push_back(
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0)
                .count());
    }
    std::nth_element(times.begin(), times.begin() + 20, times.end());
    return times[20];
}
#endif

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Initialize has already removed the flags it knows, so what is left here is a mistake on the
    // command line.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Workload& w = workload();
    std::printf("source: %d bullet types, %zu bytes (Lua: %zu bytes), image %d bytes\n", w.types,
                w.script.size(), w.lua.size(), w.compile());
#if VELKO_HAVE_LUA
    lua_State* L = luaL_newstate();
    // Checked before timing: a source rejected halfway would give a short time and a meaningless
    // ratio.
    if (luaParse(L, w.lua) != 0) {
        std::printf("the Lua source does not parse\n");
        lua_close(L);
        return 1;
    }
    const double rindel = medianMicroseconds([&] { w.compile(); });
    const double lua = medianMicroseconds([&] { luaParse(L, w.lua); });
    lua_close(L);
    // Below 1 our compiler is faster: 500 us against 1000 us prints 0.50.
    std::printf("median compile: rindel %.1f us, lua -p %.1f us, ratio rindel/lua %.2f\n", rindel,
                lua, rindel / lua);
#else
    std::printf("Lua 5.4 not found: no comparison\n");
#endif
    return 0;
}
