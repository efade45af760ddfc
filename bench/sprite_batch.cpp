// CPU cost per sprite of one frame: update every sprite in place, then draw the batch
// (both passes) through a device that draws nothing. Nothing is allocated in the loop.
#include "gfx/sprite_batch.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "gfx/sprite.h"
#include "gfx/sprite_batch_3d.h"
#include "platform/render/null/null_device.h"
#include "platform/render/recording/recording_device.h"

namespace {

Fixed fi(int v) { return Fixed::fromInt(v); }

// The game scene's largest batch: 65,500 vertices for both fields.
constexpr int kVertices = 65500;

// The sprites hold a pointer to the batch, so the batch is declared first and outlives them.
struct Field {
    SpriteBatch batch{kVertices, kVertices * 3};
    std::vector<std::unique_ptr<Sprite>> sprites;

    explicit Field(int count) {
        sprites.reserve(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) {
            // Spreads the sprites over 640 by 480 and cycles through 32 tiles: sprite 100 sits at
            // (60, 340) with its tile at x 64. The last tile starts at 496 and ends exactly at the
            // 512 texture width.
            auto s = std::make_unique<Sprite>(&batch);
            s->set(fi(i * 7 % 640), fi(i * 13 % 480), 16, 16,
                   UvRect::fromPixels(512, i % 32 * 16, 0, 16, 16), false);
            s->setLayer(i % 8 == 0 ? -1 : i % 6);  // one in eight additive
            s->show();
            sprites.push_back(std::move(s));
        }
    }
    // The lists are cleared while the sprites still exist; after this body the sprites are
    // destroyed, then the batch.
    ~Field() { batch.clearLists(); }

    // What the fields do to their sprites each frame: move, turn, fade.
    void update(int frame) {
        // Only sprites with an even index turn, so both kinds of update are in the mix. The mask
        // wraps alpha into 0 to 255: frame 200 and sprite 100 give 300, which becomes 44.
        for (size_t i = 0; i < sprites.size(); ++i) {
            Sprite& s = *sprites[i];
            s.move(fi(1), fi(-1));
            if (i % 2 == 0) {
                s.rotate(fi(frame + static_cast<int>(i)));
            }
            s.setAlpha((frame + static_cast<int>(i)) & 255);
        }
    }
};

// With update false the sprites stay as the constructor left them, so the difference between the
// two benchmarks is the cost of changing them.
void runFrames(benchmark::State& state, RenderDevice& device, bool update) {
    const int count = static_cast<int>(state.range(0));
    Field field(count);
    device.setVertexFormat(kFvfXyzRhwDiffuseTex1);
    device.beginScene();
    int frame = 0;
    for (auto _ : state) {
        if (update) {
            field.update(frame++);
        }
        field.batch.draw(device);
    }
    benchmark::DoNotOptimize(field.batch.vertices());
    state.SetItemsProcessed(state.iterations() * count);
    // The rate is sprites per second and the inversion makes it time per sprite: 10000 sprites in
    // 100 microseconds are 1e8 a second, shown as 10n.
    state.counters["ns_per_sprite"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * count,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::kIs1000);
}

void BM_UpdateAndDrawNull(benchmark::State& state) {
    NullDevice device;
    runFrames(state, device, true);
}
BENCHMARK(BM_UpdateAndDrawNull)->Arg(10000)->Arg(16000)->Unit(benchmark::kMicrosecond);

void BM_DrawOnlyNull(benchmark::State& state) {
    NullDevice device;
    runFrames(state, device, false);
}
BENCHMARK(BM_DrawOnlyNull)->Arg(10000)->Arg(16000)->Unit(benchmark::kMicrosecond);

// Has its own loop because the recorded calls must be dropped after each frame, outside the
// timing.
void BM_UpdateAndDrawRecording(benchmark::State& state) {
    RecordingDevice device;
    device.copyVertices = false;
    const int count = static_cast<int>(state.range(0));
    Field field(count);
    device.setVertexFormat(kFvfXyzRhwDiffuseTex1);
    int frame = 0;
    for (auto _ : state) {
        field.update(frame++);
        field.batch.draw(device);
        state.PauseTiming();
        device.clearCalls();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_UpdateAndDrawRecording)->Arg(16000)->Unit(benchmark::kMicrosecond);

// The stage-1 clouds: 60 quads re-sorted and drawn each frame.
void BM_CloudBatch(benchmark::State& state) {
    NullDevice device;
    device.setVertexFormat(kFvfXyzDiffuseTex1);
    device.beginScene();
    SpriteBatch3D clouds(200);
    std::vector<std::unique_ptr<PooledQuad>> quads;
    for (int i = 0; i < 60; ++i) {
        quads.push_back(std::make_unique<PooledQuad>(&clouds));
    }
    int frame = 0;
    for (auto _ : state) {
        for (size_t i = 0; i < quads.size(); ++i) {
            PooledQuad& q = *quads[i];
            q.hide();
            // The first 40 quads take 40 different depths and the other 20 repeat some of them, so
            // ties occur. Every frame adds 1 and sends depth 39 back to 0, which changes the
            // order: quad 1 starts at 7, then goes to 8.
            float z = static_cast<float>((i * 7 + static_cast<size_t>(frame)) % 40);
            q.setCorners({0, 0, z}, {32, 32, z});
            q.show();
        }
        benchmark::DoNotOptimize(clouds.draw(device));
        ++frame;
    }
    // Clears the lists while the quads are alive. The quads are then destroyed before the batch
    // they point to, being declared after it.
    clouds.clearLists();
    state.SetItemsProcessed(state.iterations() * 60);
}
BENCHMARK(BM_CloudBatch);

}  // namespace

BENCHMARK_MAIN();
