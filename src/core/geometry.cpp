/*
 * Turns pixel boxes on a square texture into texture coordinates and shifts such coordinates by
 * whole texels.
 */
#include "core/geometry.h"

UvRect UvRect::fromPixels(int texSize, int x, int y, int w, int h) {
    const float f = 1.0f / static_cast<float>(texSize);
    // Both edges move by the same half texel, so the size is kept: x 16, w 32 on 256 gives
    // 15.5/256 to 47.5/256.
    const float g = f / 2.0f;
    return UvRect(static_cast<float>(x) * f - g, static_cast<float>(y) * f - g,
                  static_cast<float>(x + w) * f - g, static_cast<float>(y + h) * f - g);
}

UvRect UvRect::fromRect(int texSize, const Rect& r) {
    return fromPixels(texSize, r.left, r.top, r.width(), r.height());
}

UvRect uvOffset(UvRect uv, int texSize, int dx, int dy) {
    const float f = 1.0f / static_cast<float>(texSize);
    const float ux = static_cast<float>(dx) * f;
    // The half texel is already in uv and is not taken off again.
    const float vy = static_cast<float>(dy) * f;
    return UvRect(uv.left + ux, uv.top + vy, uv.right + ux, uv.bottom + vy);
}

UvRect UvRect::offset(int texSize, int dx, int dy) const {
    return uvOffset(*this, texSize, dx, dy);
}
