// The game scene's frame in a busy versus, without the draw.
//   BM_BusyVersusFrame: both fields with 2,000 looping bullets each, both players shooting
//     (their shots come and go), the magic circles and effect pools, both status panels and
//     the three batches; per frame the input poll and SceneGame::update (frame function,
//     collision passes, fields, panels), with the allocations counted.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <iterator>
#include <memory>
#include <string_view>

#include "field/object_type.h"
#include "field/play_field.h"
#include "input/input_system.h"
#include "scenes/field_game_parts.h"
#include "scenes/game_qiv.h"
#include "scenes/scene_game.h"
#include "script/compiler/memory_source_provider.h"
#include "script/compiler/parser.h"
#include "script/script_image.h"
#include "support/alloc_counter.h"
#include "support/fake_scene_host.h"

namespace {

ObjectTypeTable benchRows() {
    ObjectTypeTable t{};
    auto set = [&](int i, int w, int h, double hf, int hp, int rot, int layer) {
        ObjectTypeRecord& r = t[static_cast<size_t>(i)];
        r.uv = UvRect(0.0f, 0.0f, 16.0f / 1024.0f, 16.0f / 1024.0f);
        r.width = w;
        r.height = h;
        r.hitFactor = Fixed::fromDouble(hf);
        r.hitPoints = hp;
        r.rotationMode = rot;
        r.layer = layer;
    };
    set(1, 8, 8, 0.5, -1, 0, 1);   // round bullet
    set(2, 8, 16, 0.5, -1, 2, 1);  // turned to its heading
    for (int c = 0; c < 6; ++c) {
        set(190 + c, 8, 16, 0.5, -7, 2, 5);  // shots
        set(210 + c, 32, 32, 0.0, 0, 0, 6);  // players without a hit box: nobody falls
        set(218 + c, 32, 32, 0.0, 0, 0, 6);
    }
    return t;
}

std::vector<uint8_t> compile(const char* source) {
    Rindel::MemorySourceProvider sources;
    sources.set("a", source);
    Rindel::Parser parser(&sources);
    parser.addFile("a");
    std::vector<uint8_t> out(Rindel::kMaxImageSize);
    const int n = parser.compile(out.data(), out.size());
    out.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return out;
}

const char* const kBusyRound = R"(
bullet Loop<2> {
    func Action(a, spin) {
        shoot(a, 1, this);
        if (spin) { setSpin(6); }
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
bullet VS_Stage {
    func Action() {
        var i;
        moveTo(0, 320, 240);
        for (i = 0; i < 2000; i++) {
            new Loop(i * 0.18, i % 2);
            if (i % 100 == 99) { wait 1; }
        }
        while (1) { wait 1000; }
    }
}
)";

// The engine layer of a match whose talks end at once.
class QuietQiv final : public GameQiv {
public:
    void change(const char*) override {}
    bool update(const QivInput*) override { return false; }
    void setInt(int h, int v) override {
        if (h == 1) nextMode = v;
    }
    void draw() override {}
    int getVar(const char* name) override { return std::string_view(name) == "NextMode" ? 1 : 0; }
    int getPosX(int) override { return 0; }
    int getPosY(int) override { return 0; }
    void setPos(int, int, int) override {}
    bool getVisible(int) override { return false; }
    uint32_t getColor(int) override { return 0xFFFFFFFFu; }
    int getInt(int h) override { return h == 1 ? nextMode : 0; }
    bool isWritingText(int) override { return false; }

private:
    int nextMode = 0;
};

void BM_BusyVersusFrame(benchmark::State& state) {
    testsupport::FakeSceneHost host;
    host.objectTypes = benchRows();
    host.inputs.initInput();
    const GameConfig config;
    for (int p = 0; p < 2; ++p) {
        host.inputs.player(p).configure(
            0, std::span<const uint8_t, kButtonCount>(config.keys[p], kButtonCount), 1);
    }
    const std::vector<uint8_t> image = compile(kBusyRound);
    host.memoryFiles.put("player00_01.rdl", image);
    host.memoryFiles.put("player01_01.rdl", image);
    PlayRecord& r = host.play.currentRecord;
    r.mode = 1;
    r.character[0] = 0;
    r.character[1] = 1;
    r.difficulty = 5;
    r.stage = 1;
    for (int i = 0; i < 4; ++i) r.lives[i] = 7;
    for (auto& row : r.mates) std::fill(std::begin(row), std::end(row), -1);
    host.play.replaySlot = -1;
    QuietQiv qiv;
    FieldGameParts parts(host.inputs);
    GameOptions options;
    options.folder = "/nonexistent-folder";  // nothing recorded to disk: the frame alone
    options.withBackground = false;
    SceneGame scene(host, qiv, parts, options);
    host.backend.keyboard[config.keys[0][kButtonShot]] = 0x80;  // both players shoot
    auto frame = [&] {
        host.inputs.pollInput();
        scene.update();
    };
    for (int f = 0; f < 180; ++f) frame();  // the round runs and every bullet is out
    int objects = 0;
    for (int s = 0; s < 2; ++s) {
        for (int l = 0; l < PlayField::kListCount; ++l) objects += scene.field(s).list(l).size();
    }
    const long allocs = allocationCount();
    for (auto _ : state) frame();
    // Read before the counters are set: their map nodes are allocations too.
    const long frameAllocs = allocationCount() - allocs;
    state.counters["objects"] = objects;
    state.counters["phase"] = scene.phase();
    state.counters["allocs"] = static_cast<double>(frameAllocs);
}
BENCHMARK(BM_BusyVersusFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
