// Feeds arbitrary bytes to the chip-map and colour-map readers. Nothing may crash or read
// outside the input; a map that loads must then scroll and hit-test within its pool.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "bg/chip_map.h"
#include "bg/color_map.h"
#include "core/game_error.h"

namespace {

void chipMap(const uint8_t* data, size_t size) {
    ChipMap map;
    try {
        map.load("map03.fmf", data, size);
    } catch (const GameError&) {
        return;
    }
    map.resetDefault();
    for (int frame = 0; frame < 200; ++frame) {
        map.scroll(13.7f, 0);
        map.hitTest(Fixed::fromInt(frame * 3), Fixed::fromInt(frame * 2 % 480));
        if (map.freeChips() + static_cast<int>(map.activeChips().size()) != ChipMap::kPoolSize) {
            __builtin_trap();
        }
    }
}

void colorMap(const uint8_t* data, size_t size) {
    ColorMap map;
    if (!map.decode(data, size)) return;
    if (map.height() < ColorMap::kMinRows ||
        map.pixels().size() != static_cast<size_t>(map.width()) * map.height()) {
        __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // An exact copy, so reading one byte past the input is caught.
    auto copy = std::make_unique<uint8_t[]>(size == 0 ? 1 : size);
    for (size_t i = 0; i < size; ++i) copy[i] = data[i];
    chipMap(copy.get(), size);
    colorMap(copy.get(), size);
    return 0;
}
