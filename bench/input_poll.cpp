// Cost of the once-a-frame input pass: eight pads and the keyboard into the key table, both
// players.
#include <benchmark/benchmark.h>

#include <array>

#include "input/input_system.h"
#include "platform/input/scripted/scripted_input_backend.h"

namespace {

// The position in the list is the button and the value is the key's index in its table row: entry
// 0 is 200, the cell playerUpdate toggles before it reads kButtonUp.
constexpr std::array<uint8_t, kButtonCount> kDefaultKeys = {200, 208, 203, 205, 44, 45, 46, 42};
constexpr std::array<uint8_t, kButtonCount> kPadKeys = {0, 1, 2, 3, 4, 5, 6, 7};

void pollInputFullTable(benchmark::State& state) {
    ScriptedInputBackend backend;
    backend.pads.resize(8);
    InputSystem input(backend);
    input.initInput();
    input.player(0).configure(0, kDefaultKeys, 1);
    input.player(1).configure(2, kPadKeys, 4);
    input.player(0).reset(static_cast<int>(state.range(0)));
    int frame = 0;
    for (auto _ : state) {
        // Bit 3 holds the key down for eight frames and up for eight; the pad axis below swings
        // every sixteen. 36000 is a multiple of the 32-frame pattern, so restarting the count at 0
        // leaves no break in it.
        backend.keyboard[44] = (frame & 8) ? 0x80 : 0;
        backend.pads[1].state.y = (frame & 16) ? 1000 : 0;
        input.pollInput();
        benchmark::DoNotOptimize(input.player(0).isDown(kButtonShot));
        // a stage's worth of record, then a new stage, as the game does
        if (++frame == 36000) {
            frame = 0;
            input.player(0).reset(static_cast<int>(state.range(0)));
        }
    }
}
BENCHMARK(pollInputFullTable)->Arg(PlayerInput::kLive)->Arg(PlayerInput::kRecorded);

void playerUpdate(benchmark::State& state) {
    KeyTable table;
    PlayerInput input(table);
    input.configure(0, kDefaultKeys, 1);
    input.reset(static_cast<int>(state.range(0)));
    int frame = 0;
    for (auto _ : state) {
        table.rows[0][200] = (frame & 4) ? 0x80 : 0;
        input.update();
        benchmark::DoNotOptimize(input.state(kButtonUp));
        // The reset runs inside the timed loop, so its cost is spread over 36000 updates. The
        // frame count starts again with it, which keeps the distance between resets constant in
        // both modes.
        if (++frame == 36000) {
            frame = 0;
            input.reset(static_cast<int>(state.range(0)));
        }
    }
}
BENCHMARK(playerUpdate)->Arg(PlayerInput::kLive)->Arg(PlayerInput::kRecorded);

}  // namespace
BENCHMARK_MAIN();
