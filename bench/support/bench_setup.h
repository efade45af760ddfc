// Set-up shared by the frame benchmarks: their scripts compiled from source and their rows of
// object types.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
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

// A round's opener of `bullets` bullets that fly in slow loops and never leave, half of them
// spinning, fired `angleStep` degrees apart; with `perFrame` above 0, that many a frame, else
// all at once.
inline std::string loopingRound(int bullets, const char* angleStep, int perFrame = 0) {
    std::string s(R"(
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
        for (i = 0; i < )");
    s.append(std::to_string(bullets)).append("; i++) {\n            new Loop(i * ");
    s.append(angleStep).append(", i % 2);\n");
    if (perFrame > 0) {
        s.append("            if (i % ").append(std::to_string(perFrame));
        s.append(" == ").append(std::to_string(perFrame - 1)).append(") { wait 1; }\n");
    }
    s.append(R"(        }
        while (1) { wait 1000; }
    }
}
)");
    return s;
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
