/*
 * Keeps a rectangle as four vertices ready to draw as a strip. The setters write positions,
 * texture coordinates and colour separately, so each can change without touching the others, while
 * translate and scrollUV add to what is there.
 */
#include "bg/quad_3d.h"

#include "platform/render/render_device.h"

namespace {

void place(Vertex3D& v, float x, float y, float z) {
    v.x = x;
    v.y = y;
    v.z = z;
}

}  // namespace

void Quad3D::setCorners(const Vec3& a, const Vec3& b) {
    place(v_[0], a.x, a.y, a.z);
    // y and z switch together from a to b, so one layout serves an upright wall and flat ground.
    place(v_[1], a.x, b.y, b.z);
    place(v_[2], b.x, a.y, a.z);
    place(v_[3], b.x, b.y, b.z);
}

void Quad3D::setUV(const UvRect& uv, bool flip) {
    setTexCoords(uv.left, uv.top, uv.right, uv.bottom, flip);
}

void Quad3D::setTexCoords(float left, float top, float right, float bottom, bool flip) {
    const float l = flip ? right : left;
    const float r = flip ? left : right;
    v_[0].u = l, v_[0].v = top;
    v_[1].u = l, v_[1].v = bottom;
    v_[2].u = r, v_[2].v = top;
    v_[3].u = r, v_[3].v = bottom;
}

void Quad3D::scrollUV(float du, float dv) {
    for (Vertex3D& v : v_) {
        v.u += du;
        v.v += dv;
    }
}

void Quad3D::translate(const Vec3& d) {
    for (Vertex3D& v : v_) {
        v.x += d.x;
        v.y += d.y;
        v.z += d.z;
    }
}

void Quad3D::setColor(Color c) {
    for (Vertex3D& v : v_) v.color = c;
}

RenderResult Quad3D::draw(RenderDevice& device) const {
    return device.drawPrimitiveUp(PrimitiveType::triangleStrip, 2, v_, kStrideXyz);
}
