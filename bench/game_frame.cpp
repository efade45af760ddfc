// The game scene's frame in a busy versus.
//   BM_BusyVersusFrame: both fields with 2,000 looping bullets each, both players shooting
//     (their shots come and go), the magic circles and effect pools, both status panels and
//     the three batches; per frame the input poll and SceneGame::update (frame function,
//     collision passes, fields, panels), with the allocations counted. No draw.
//   BM_VersusFrameDrawn/gl:0|1: the same round near the pool limit (2,300 bullets a field, the
//     shots on top) with stage 1's background and the pack's pictures, update and the whole
//     draw each frame; gl:0 on the null device (the CPU side of the draw calls only), gl:1
//     through the GL device on Mesa's software rasteriser (SDL_VIDEODRIVER=offscreen), presented
//     every frame. Real time and the whole process's CPU (the rasteriser's threads too).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "field/object_type.h"
#include "field/play_field.h"
#include "input/input_system.h"
#include "platform/render/null/null_device.h"
#include "platform/render/png_codec.h"
#include "platform/window/system_alloc_scope.h"
#include "qiv/archive.h"
#include "scenes/field_game_parts.h"
#include "scenes/game_qiv.h"
#include "scenes/scene_game.h"
#include "support/alloc_counter.h"
#include "support/bench_setup.h"
#include "support/fake_scene_host.h"
#include "support/gl_frame.h"
#include "support/gl_test_window.h"

namespace {

using bench::compile;

ObjectTypeTable benchRows() {
    ObjectTypeTable t{};
    auto set = [&](int i, int w, int h, double hf, int hp, int rot, int layer) {
        bench::setRow(t, i, w, h, hf, hp, rot, layer);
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

// Both players' keys, both sides on the busy round, a versus on stage 1 with lives to spare.
void setUpVersus(testsupport::FakeSceneHost& host, int bullets) {
    host.objectTypes = benchRows();
    host.inputs.initInput();
    const GameConfig config;
    for (int p = 0; p < 2; ++p) {
        host.inputs.player(p).configure(
            0, std::span<const uint8_t, kButtonCount>(config.keys[p], kButtonCount), 1);
    }
    const std::vector<uint8_t> image = compile(bench::loopingRound(bullets, "0.18", 100).c_str());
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
}

int objectCount(const SceneGame& scene) {
    int objects = 0;
    for (int s = 0; s < 2; ++s) {
        for (int l = 0; l < PlayField::kListCount; ++l) objects += scene.field(s).list(l).size();
    }
    return objects;
}

void BM_BusyVersusFrame(benchmark::State& state) {
    testsupport::FakeSceneHost host;
    setUpVersus(host, 2000);
    const GameConfig config;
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
    const int objects = objectCount(scene);
    const long allocs = allocationCount();
    for (auto _ : state) frame();
    // Read before the counters are set: their map nodes are allocations too.
    const long frameAllocs = allocationCount() - allocs;
    state.counters["objects"] = objects;
    state.counters["phase"] = scene.phase();
    state.counters["allocs"] = static_cast<double>(frameAllocs);
}
BENCHMARK(BM_BusyVersusFrame)->Unit(benchmark::kMicrosecond);

std::string dataDir() {
    if (const char* d = std::getenv("VELKO_DATA_DIR"); d && *d) return d;
    return std::string(VELKO_BUILD_DIR) + "/data";
}

// The scene's files from memory (the bench's scripts) first, then the data pack.
class PackFiles final : public IFileSource {
public:
    PackFiles(IFileSource& first, qiv::Archive& pack) : first_(first), pack_(pack) {}
    bool load(const char* name, std::vector<uint8_t>& out) override {
        return first_.load(name, out) || pack_.readAll(name, out);
    }

private:
    IFileSource& first_;
    qiv::Archive& pack_;
};

// The application's side of a drawn frame: the chosen device, the pack's pictures loaded as the
// game loads them.
class DrawnHost final : public testsupport::FakeSceneHost {
public:
    DrawnHost(RenderDevice& target, qiv::Archive& pack)
        : target_(target), files_(memoryFiles, pack) {
        for (int i = 0; i < kSharedTextureCount; ++i) {
            const int side = i == kFontTexture ? 512 : 1024;
            shared_[static_cast<size_t>(i)] =
                target.createTexture(side, side, TextureFormat::a8r8g8b8);
        }
        loadImageInto(shared_[kSpriteTexture].get(), Rect(0, 0, 1024, 1024), "sprite.png");
        loadImageInto(shared_[kFontTexture].get(), Rect(0, 384, 512, 128), "font.png");
        loadImageInto(shared_[kPortraitTexture].get(), Rect(0, 0, 1024, 1024), "tachigra.png");
    }
    RenderDevice& renderDevice() override { return target_; }
    Texture* sharedTexture(int i) const override { return shared_[static_cast<size_t>(i)].get(); }
    IFileSource& files() override { return files_; }
    void loadTexture(const char* name, std::unique_ptr<Texture>& out) override {
        std::vector<uint8_t> bytes;
        if (!files_.load(name, bytes) || failed(textureFromPng(target_, bytes.data(), bytes.size(),
                                                               TextureFormat::a8r8g8b8, out))) {
            ++missing;
        }
    }
    void loadImageInto(Texture* texture, const Rect& rect, const char* name) override {
        std::vector<uint8_t> bytes;
        if (texture == nullptr || !files_.load(name, bytes) ||
            failed(loadPngInto(*texture, rect.left, rect.top, rect.width(), rect.height(),
                               bytes.data(), bytes.size()))) {
            ++missing;
        }
    }
    int missing = 0;

private:
    RenderDevice& target_;
    PackFiles files_;
    std::unique_ptr<Texture> shared_[kSharedTextureCount];
};

void BM_VersusFrameDrawn(benchmark::State& state) {
    const bool gl = state.range(0) != 0;
    qiv::Archive pack;
    if (!pack.open(dataDir() + "/stg00.dat")) {
        state.SkipWithError("no data pack (build the data, or set VELKO_DATA_DIR)");
        return;
    }
    NullDevice null;
    GlTestWindow window;
    RenderDevice* device = &null;
    if (gl) {
        SystemAllocScope scope;
        std::string error;
        if (!window.open("bench", error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        device = window.device();
    }
    gltest::setBlendStates(*device);
    DrawnHost host(*device, pack);
    setUpVersus(host, 2300);
    const GameConfig config;
    QuietQiv qiv;
    FieldGameParts parts(host.inputs);
    GameOptions options;
    options.folder = "/nonexistent-folder";
    options.withBackground = true;
    auto scene = std::make_unique<SceneGame>(host, qiv, parts, options);
    scene->onResetDevice();
    host.backend.keyboard[config.keys[0][kButtonShot]] = 0x80;
    auto frame = [&] {
        host.inputs.pollInput();
        scene->update();
        device->beginScene();
        scene->draw();
        device->endScene();
        device->present();
    };
    for (int f = 0; f < 180; ++f) frame();
    const int objects = objectCount(*scene);
    const long allocs = allocationCount();
    for (auto _ : state) frame();
    const long frameAllocs = allocationCount() - allocs;
    state.counters["objects"] = objects;
    state.counters["missing_files"] = host.missing;
    state.counters["allocs/iter"] = benchmark::Counter(static_cast<double>(frameAllocs) /
                                                       static_cast<double>(state.iterations()));
    SystemAllocScope scope;
    scene.reset();
}
BENCHMARK(BM_VersusFrameDrawn)
    ->ArgName("gl")
    ->Arg(0)
    ->Arg(1)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
