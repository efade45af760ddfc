// Set-up shared by the frame benchmarks: their scripts compiled from source and their rows of
// object types.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "field/object_type.h"
#include "script/compiler/memory_source_provider.h"
#include "script/compiler/parser.h"
#include "script/script_image.h"

namespace bench {

// One script file compiled to its image; empty when it does not compile.
inline std::vector<uint8_t> compile(const char* source) {
    Rindel::MemorySourceProvider sources;
    sources.set("a", source);
    Rindel::Parser parser(&sources);
    parser.addFile("a");
    std::vector<uint8_t> out(Rindel::kMaxImageSize);
    const int n = parser.compile(out.data(), out.size());
    out.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return out;
}

// Row i of a table: a 16 x 16 chip at the atlas's corner with the given size, hit box,
// hit points, turning and layer.
template <typename Table>
ObjectTypeRecord& setRow(Table& t, int i, int w, int h, double hf, int hp, int rot, int layer) {
    ObjectTypeRecord& r = t[static_cast<size_t>(i)];
    r.uv = UvRect(0.0f, 0.0f, 16.0f / 1024.0f, 16.0f / 1024.0f);
    r.width = w;
    r.height = h;
    r.hitFactor = Fixed::fromDouble(hf);
    r.hitPoints = hp;
    r.rotationMode = rot;
    r.layer = layer;
    return r;
}

}  // namespace bench
