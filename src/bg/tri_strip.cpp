/*
 * Holds a triangle strip of n bands between two corners and hands it to the device straight from
 * memory. allocate must run first, as build takes its row count from it and the other methods work
 * on its array.
 */
#include "bg/tri_strip.h"

#include "core/game_error.h"
#include "platform/render/render_device.h"

void TriStrip::allocate(int n) {
    // build divides by the row count
    if (n < 1) throw GameError("TriStripの段数%dが不正です。", n);
    count_ = 2 * n;
    // n bands need n + 1 edges of two vertices each: 4 bands make 8 triangles from 10 vertices.
    vertices_ = std::make_unique<Vertex3D[]>(static_cast<size_t>(count_) + 2);
}

void TriStrip::build(const Vec3& a, const Vec3& b, Color c, const UvRect& uv) {
    const int n = count_ / 2;
    origin_ = a;
    const float stepY = (b.y - a.y) / static_cast<float>(n);
    const float stepZ = (b.z - a.z) / static_cast<float>(n);
    const float dv = (uv.bottom - uv.top) / static_cast<float>(n);
    // Even vertices take b's x and odd ones a's, so the strip zigzags between the two sides; the
    // pass with r equal to n lays the closing edge at b's y and z.
    for (int r = 0; r <= n; ++r) {
        const float fr = static_cast<float>(r);
        const float y = a.y + fr * stepY;
        const float z = a.z + fr * stepZ;
        const float v = uv.top + fr * dv;
        vertices_[2 * r + 1] = Vertex3D{a.x, y, z, c, uv.left, v};
        vertices_[2 * r] = Vertex3D{b.x, y, z, c, uv.right, v};
    }
}

void TriStrip::scrollUV(float du, float dv) {
    for (int i = 0; i < vertexCount(); ++i) {
        vertices_[i].u += du;
        vertices_[i].v += dv;
    }
}

void TriStrip::setColor(Color c) {
    for (int i = 0; i < vertexCount(); ++i) vertices_[i].color = c;
}

void TriStrip::translate(const Vec3& d) {
    origin_.x += d.x;
    origin_.y += d.y;
    origin_.z += d.z;
    for (int i = 0; i < vertexCount(); ++i) {
        vertices_[i].x += d.x;
        vertices_[i].y += d.y;
        vertices_[i].z += d.z;
    }
}

RenderResult TriStrip::draw(RenderDevice& device) const {
    return device.drawPrimitiveUp(PrimitiveType::triangleStrip, static_cast<uint32_t>(count_),
                                  vertices_.get(), kStrideXyz);
}
