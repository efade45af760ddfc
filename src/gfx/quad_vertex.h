// The pre-transformed screen vertex of sprites and quads (x y z rhw, colour, u v: 28 bytes).
#pragma once

#include "core/geometry.h"

struct QuadVertex {
    float x = 0, y = 0;
    float z = 0;    // always 0
    float rhw = 1;  // always 1
    Color color{};
    float u = 0, v = 0;
};

static_assert(sizeof(QuadVertex) == 28, "the stride the device is given");
