/*
 * Fills four vertices held in the quad itself and sends them to the device on draw, with no batch
 * involved.
 */
#include "gfx/quad.h"

#include "platform/render/render_device.h"

namespace {

// Half a texel on a 512-texel texture: 0.5 / 512.
constexpr float kUvNudge = 1.0f / 1024.0f;

}  // namespace

Quad::Quad() { setColor(colorWhite); }

void Quad::setRect(const Rect& r) {
    auto left = static_cast<float>(r.left);
    auto right = static_cast<float>(r.right);
    auto top = static_cast<float>(r.top);
    auto bottom = static_cast<float>(r.bottom);
    v_[0].x = left, v_[0].y = top;
    v_[1].x = left, v_[1].y = bottom;
    v_[2].x = right, v_[2].y = top;
    v_[3].x = right, v_[3].y = bottom;
}

void Quad::setUV(const UvRect& uv, bool flip) {
    // The nudge is added after the swap, so both edges shift the same way, flipped or not.
    float left = (flip ? uv.right : uv.left) + kUvNudge;
    float right = (flip ? uv.left : uv.right) + kUvNudge;
    float top = uv.top + kUvNudge;
    float bottom = uv.bottom + kUvNudge;
    v_[0].u = left, v_[0].v = top;
    v_[1].u = left, v_[1].v = bottom;
    v_[2].u = right, v_[2].v = top;
    v_[3].u = right, v_[3].v = bottom;
}

void Quad::scrollUV(float du, float dv) {
    // Each edge is advanced once and copied to its other vertex, so rounding cannot pull the two
    // apart over many scrolls.
    v_[1].u += du;
    v_[0].u = v_[1].u;
    v_[2].v += dv;
    v_[0].v = v_[2].v;
    v_[2].u += du;
    v_[3].u = v_[2].u;
    v_[1].v += dv;
    v_[3].v = v_[1].v;
}

void Quad::setColor(Color c) {
    for (QuadVertex& v : v_) {
        v.color = c;
    }
}

void Quad::setAlpha(int a) {
    Color c = v_[0].color;
    // Only the low eight bits are kept, so 256 becomes 0.
    c.a = static_cast<uint8_t>(a);
    setColor(c);
}

void Quad::draw(RenderDevice& device) const {
    if (visible_) {
        device.drawPrimitiveUp(PrimitiveType::triangleStrip, 2, v_, kStrideXyzRhw);
    }
}
