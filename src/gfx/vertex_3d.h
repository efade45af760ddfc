// The vertex of the 3-D scenery and the depth-sorted quad batch (x y z, colour, u v: 24 bytes).
#pragma once

#include "core/geometry.h"

struct Vertex3D {
    float x = 0, y = 0, z = 0;
    Color color{};
    float u = 0, v = 0;
};

static_assert(sizeof(Vertex3D) == 24, "the stride the device is given");
