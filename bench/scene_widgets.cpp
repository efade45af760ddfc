// Per-frame costs of the scenes' widgets: a menu, the two-player pair, both dialogue portraits
// and the name entry, each with the allocations it makes per frame (none expected).
#include <benchmark/benchmark.h>

#include <array>
#include <cstring>
#include <memory>
#include <vector>

#include "gfx/sprite_batch.h"
#include "gfx/sprite_text.h"
#include "input/input_system.h"
#include "platform/input/scripted/scripted_input_backend.h"
#include "platform/render/recording/recording_device.h"
#include "scenes/menu.h"
#include "scenes/name_entry.h"
#include "scenes/portrait.h"
#include "scenes/scene_host.h"
#include "support/alloc_counter.h"
#include "support/fake_scene_host.h"

namespace {

constexpr std::array<uint8_t, kButtonCount> kKeys = {200, 208, 203, 205, 44, 45, 46, 42};

// Keyboard input for both players and sounds that go nowhere.
class Host : public testsupport::FakeSceneHost {
public:
    Host() {
        inputs.initInput();
        inputs.player(0).configure(0, kKeys, 1);
        inputs.player(1).configure(0, kKeys, 1);
        inputs.pollInput();
    }
    // Frame f: DOWN pressed every 8th frame, else nothing.
    void frame(long f) {
        backend.keyboard[kKeys[kButtonDown]] = f % 8 == 0 ? 0x80 : 0;
        inputs.pollInput();
    }
    void playSound(int index, int) override { benchmark::DoNotOptimize(index); }
};

// Two objects that type now and then and fade in, as a dialogue steers them.
class Objects : public DialogueObjects {
public:
    long frame = 0;
    int getVar(const char*) override { return 1; }
    int getPosX(int) override { return 160; }
    int getPosY(int) override { return 240; }
    void setPos(int, int, int) override {}
    bool getVisible(int) override { return true; }
    uint32_t getColor(int) override {
        return 0x00FFFFFFu | static_cast<uint32_t>(frame % 256) << 24;
    }
    int getInt(int) override { return frame % 600 < 300 ? 0 : 3; }
    bool isWritingText(int) override { return frame % 120 < 80; }
};

void reportAllocations(benchmark::State& state, long before) {
    state.counters["allocs/frame"] = benchmark::Counter(
        static_cast<double>(allocationCount() - before), benchmark::Counter::kAvgIterations);
}

// A ten-line text menu with its cursor, faded and moved as a list page is.
void menuFrame(benchmark::State& state) {
    Host host;
    SpriteBatch batch(4096, 6144);
    Menu<SpriteText> menu(host);
    for (int i = 0; i < 10; ++i) {
        auto* line = new SpriteText(&batch, 40, glyphCellSmall, false, 0);
        line->setPos(Fixed::fromInt(330), Fixed::fromInt(128 + 24 * i));
        menu.add(line);
    }
    menu.createCursor(&batch);
    menu.init(3, kButtonUp, kButtonDown, 0);
    menu.select(0, true);
    menu.show();
    long f = 0;
    const long before = allocationCount();
    for (auto _ : state) {
        host.frame(++f);
        menu.update(true);
        menu.setAlpha(static_cast<int>(f % 256));
    }
    reportAllocations(state, before);
    batch.clearLists();
}
BENCHMARK(menuFrame);

// Both sides of a character choice.
void menuPairFrame(benchmark::State& state) {
    Host host;
    SpriteBatch batch(4096, 6144);
    MenuPair pair(host);
    for (int i = 0; i < 6; ++i) {
        auto* s = new Sprite(&batch);
        s->set(Fixed::fromInt(320), Fixed::fromInt(120 + 32 * i), 104, 32,
               UvRect::fromPixels(512, 304, 72, 104, 32), false);
        pair.add(s);
    }
    pair.createCursor(&batch);
    pair.select(0, 0);
    pair.select(1, 1);
    pair.show();
    long f = 0;
    const long before = allocationCount();
    for (auto _ : state) {
        host.frame(++f);
        pair.update(0, true);
        pair.update(1, true);
    }
    reportAllocations(state, before);
    batch.clearLists();
}
BENCHMARK(menuPairFrame);

// Both portraits of a dialogue frame: blink, mouth, an expression change now and then, colour.
void portraitsFrame(benchmark::State& state) {
    Objects qiv;
    Portrait left(qiv, false, 0, 1, 2, 3);
    Portrait right(qiv, true, 13, 4, 5, 6);
    const long before = allocationCount();
    for (auto _ : state) {
        ++qiv.frame;
        left.update();
        right.update();
        benchmark::DoNotOptimize(left.frame(Portrait::kMouth));
    }
    reportAllocations(state, before);
}
BENCHMARK(portraitsFrame);

// The name entry reading a frame of input and placing its cursors.
void nameEntryFrame(benchmark::State& state) {
    Host host;
    SpriteBatch batch(4096, 6144);
    SpriteText line(&batch, 40, glyphCellSmall, false, 0);
    NameEntry entry(host, &batch);
    char name[10];
    std::memcpy(name, "        ", 9);
    entry.reset(name, &line, 6, 8);
    long f = 0;
    const long before = allocationCount();
    for (auto _ : state) {
        host.frame(++f);
        entry.handleInput();
    }
    reportAllocations(state, before);
    batch.clearLists();
}
BENCHMARK(nameEntryFrame);

}  // namespace

BENCHMARK_MAIN();
