// Feeds arbitrary bytes to the cloud layer's loader as "bg01_cmap.png": decoded into the colour
// map and laid out by the tile scroller as stage 1 does, then scrolled over many rows. A map that
// is refused throws the load message; one that loads keeps every cloud in the pool and draws.
// The chunks are signed again first (the decoder's CRC checks are fuzz_png_decoder's part).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "bg/tile_scroller.h"
#include "core/game_error.h"
#include "core/random.h"
#include "platform/render/null/null_device.h"
#include "png_fuzz.h"

namespace {

void check(bool ok) {
    if (!ok) __builtin_trap();
}

constexpr int kFrames = 400;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // An exactly sized copy: any read past the file is a heap overflow the sanitizer reports.
    std::vector<uint8_t> file(data, data + size);
    fuzzpng::resign(file);
    static NullDevice device;
    device.setVertexFormat(kFvfXyzDiffuseTex1);
    Random scenery;
    TileScroller clouds(scenery);
    try {
        clouds.loadColorMap("bg01_cmap.png", file.data(), file.size(), Vec3{100, 12, 30});
    } catch (const GameError&) {
        check(clouds.width() == 0 && clouds.height() == 0);
        return 0;
    }
    check(clouds.width() >= 1 && clouds.width() <= ColorMap::kMaxSide);
    check(clouds.height() >= ColorMap::kMinRows && clouds.height() <= ColorMap::kMaxSide);
    scenery.seed(235);
    clouds.reset(Vec3{0, -3, 40});
    // the speeds the stage's camera passes through, a pause in spawning now and then
    for (int frame = 0; frame < kFrames; ++frame) {
        const float dx = 0.05f * static_cast<float>(frame % 40);
        clouds.scroll(dx, frame % 97 < 90);
        check(clouds.activeTiles().size() + clouds.freeTiles().size() ==
              static_cast<size_t>(TileScroller::kPoolSize));
        if (frame % 50 == 0) check(clouds.draw(device, frame % 256) == RenderResult::ok);
    }
    return 0;
}
