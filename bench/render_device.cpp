// CPU cost of one indexed draw of 65,536 vertices through the device layer.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "platform/render/gl33/gl_device.h"
#include "platform/render/null/null_device.h"
#include "platform/render/recording/recording_device.h"
#include "platform/window/system_alloc_scope.h"
#include "support/gl_test_window.h"

namespace {

// Seven 4-byte fields, 28 bytes without padding. The draws pass a raw pointer and kStrideXyzRhw,
// so the size and field order must stay in step with the vertex format set before them.
struct V28 {
    float x, y, z, rhw;
    uint32_t color;
    float u, v;
};

// As many vertices as a 16-bit index can address, 0 to 65535.
constexpr uint32_t kVertices = 65536;
constexpr uint32_t kQuads = kVertices / 4;

struct Batch {
    std::vector<V28> vertices;
    std::vector<uint16_t> indices;
    // Quads lie 160 to a row, 4 units apart: quad 161 starts at x = 4, y = 4. The last, 16383,
    // uses indices 65532 to 65535, so the narrowing casts lose nothing.
    Batch() : vertices(kVertices), indices(kQuads * 6) {
        for (uint32_t q = 0; q < kQuads; ++q) {
            float x = static_cast<float>(q % 160) * 4.0f;
            float y = static_cast<float>(q / 160 % 120) * 4.0f;
            V28* v = &vertices[q * 4];
            v[0] = {x, y, 0, 1, 0x80FFFFFFu, 0, 0};
            v[1] = {x, y + 4, 0, 1, 0x80FFFFFFu, 0, 1};
            v[2] = {x + 4, y, 0, 1, 0x80FFFFFFu, 1, 0};
            v[3] = {x + 4, y + 4, 0, 1, 0x80FFFFFFu, 1, 1};
            uint16_t b = static_cast<uint16_t>(q * 4);
            uint16_t* i = &indices[q * 6];
            // Triangles 0-1-2 and 3-2-1 share the diagonal 1-2 and wind the same way.
            i[0] = b, i[1] = static_cast<uint16_t>(b + 1), i[2] = static_cast<uint16_t>(b + 2);
            i[3] = static_cast<uint16_t>(b + 3), i[4] = static_cast<uint16_t>(b + 2),
            i[5] = static_cast<uint16_t>(b + 1);
        }
    }
};

// The batch is filled and the format set before the loop, so the time is that of the draw call
// alone.
void drawOnce(benchmark::State& state, RenderDevice& device) {
    Batch batch;
    device.setVertexFormat(kFvfXyzRhwDiffuseTex1);
    for (auto _ : state) {
        RenderResult r = device.drawIndexedPrimitiveUp(PrimitiveType::triangleList, 0, kVertices,
                                                       kQuads * 2, batch.indices.data(),
                                                       batch.vertices.data(), kStrideXyzRhw);
        benchmark::DoNotOptimize(r);
    }
    // Items are vertices, so the reported rate is vertices per second.
    state.SetItemsProcessed(state.iterations() * kVertices);
}

void BM_IndexedDrawNull(benchmark::State& state) {
    NullDevice device;
    drawOnce(state, device);
}
BENCHMARK(BM_IndexedDrawNull);

// Has a loop of its own because the recorded calls must be dropped between draws. That happens
// with the timer stopped, so the list neither grows from draw to draw nor adds its clearing to the
// result.
void BM_IndexedDrawRecording(benchmark::State& state) {
    RecordingDevice device;
    device.copyVertices = false;
    Batch batch;
    device.setVertexFormat(kFvfXyzRhwDiffuseTex1);
    for (auto _ : state) {
        device.drawIndexedPrimitiveUp(PrimitiveType::triangleList, 0, kVertices, kQuads * 2,
                                      batch.indices.data(), batch.vertices.data(), kStrideXyzRhw);
        state.PauseTiming();
        device.clearCalls();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kVertices);
}
BENCHMARK(BM_IndexedDrawRecording);

// The GL backend's CPU side: state upload, streaming the vertices and issuing the draw.
// glFinish is left out, so the rasteriser's own time is not counted.
void BM_IndexedDrawGl(benchmark::State& state) {
    GlTestWindow gl;
    std::string error;
    if (!gl.open("bench", error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    // One scene spans the whole run of draws, which keeps its begin and end out of the timing.
    gl.device()->beginScene();
    drawOnce(state, *gl.device());
    gl.device()->endScene();
}
BENCHMARK(BM_IndexedDrawGl)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
