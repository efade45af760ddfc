// Per-frame costs of the background pieces: the water step and the chip map's scroll and hit
// tests, and each whole stage background's frame (update, brightness, draw and overlay on the
// null device). Each reports its allocations per iteration, which must stay 0.
#include <benchmark/benchmark.h>
#include <png.h>

#include <memory>
#include <string>
#include <vector>

#include "bg/chip_map.h"
#include "bg/stage_background.h"
#include "bg/water_mesh.h"
#include "core/random.h"
#include "platform/render/null/null_device.h"
#include "platform/render/recording/recording_device.h"
#include "support/alloc_counter.h"

namespace {

void reportAllocations(benchmark::State& state, std::size_t before) {
    state.counters["allocs/iter"] =
        benchmark::Counter(static_cast<double>(alloc_counter::count() - before) /
                           static_cast<double>(state.iterations()));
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

// A cloud map with a cloud in every slot: the most clouds the band ever holds.
std::vector<uint8_t> fullCloudMap() {
    constexpr int kW = 32, kH = 12;
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, size_t n) {
            auto* v = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(p));
            v->insert(v->end(), data, data + n);
        },
        nullptr);
    png_set_IHDR(png, info, kW, kH, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<uint8_t> row(3 * kW);
    for (int x = 0; x < kW; ++x) {
        row[3 * x + 1] = static_cast<uint8_t>(60 + 5 * x);
        row[3 * x + 2] = 255;
    }
    for (int y = 0; y < kH; ++y) png_write_row(png, row.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

class BenchFiles : public BgFileSource {
public:
    bool load(const char* name, std::vector<uint8_t>& out) override {
        const std::string n = name;
        if (n == "bg01_cmap.png") out = cloudMap;
        if (n == "map03.fmf") out = chipMap;
        return !out.empty();
    }
    std::vector<uint8_t> cloudMap = fullCloudMap();
    std::vector<uint8_t> chipMap = crowdedMap();
};

// A side with its player in the chip band and a screenful of shots.
class BenchField : public BgFieldAccess {
public:
    BenchField() {
        for (int i = 0; i < 48; ++i) {
            shots.push_back(BgShot{nullptr, Fixed::fromInt(20 + (i * 37) % 600),
                                   Fixed::fromInt(16 + (i * 53) % 440)});
        }
    }
    Fixed sharedReg(int i) const override { return regs[i]; }
    void setSharedReg(int i, Fixed v) override { regs[i] = v; }
    int playerHitPoints() const override { return 3; }
    bool playerInvincible() const override { return false; }
    Fixed playerX() const override { return Fixed::fromInt(160); }
    Fixed playerY() const override { return Fixed::fromInt(400); }
    void hitPlayer(int) override { ++hits; }
    void copyPlayerShots(std::vector<BgShot>& out) const override {
        out.clear();
        out.insert(out.end(), shots.begin(), shots.end());
    }
    void killShot(void*, int, int, bool, bool) override { ++kills; }

    Fixed regs[4]{};
    std::vector<BgShot> shots;
    int hits = 0, kills = 0;
};

// One frame of a stage background as the game scene runs it: chips against both fields
// (stage 3), update, the brightness step, draw and overlay. Textures are left out: their
// absence changes no work done per frame.
void BM_BackgroundFrame(benchmark::State& state) {
    const int stage = static_cast<int>(state.range(0));
    NullDevice device;
    BenchFiles files;
    Random scenery;
    BenchField side0, side1;
    BgServices services;
    services.device = &device;
    services.files = &files;
    services.scenery = &scenery;
    std::unique_ptr<BGBase> bg = createBackground(stage, services, &side0, &side1);
    bg->restart();
    // Past the opening moves, so every frame is a travelling one.
    for (int i = 0; i < 700; ++i) bg->update();
    const long before = allocationCount();
    for (auto _ : state) {
        bg->collideFields();
        bg->update();
        bg->dimByLoad(20000);
        bg->draw();
        bg->drawOverlay();
        benchmark::ClobberMemory();
    }
    reportAllocations(state, before);
}
BENCHMARK(BM_BackgroundFrame)->DenseRange(1, 5)->ArgName("stage");

}  // namespace

BENCHMARK_MAIN();
