// Four 3-D vertices drawn as one strip of two triangles (0 1 2, then 2 1 3). With y up, vertex 0
// is the top-left corner, 1 the bottom-left, 2 the top-right and 3 the bottom-right.
#pragma once

#include "core/geometry.h"
#include "gfx/vertex_3d.h"
#include "platform/render/matrix_math.h"
#include "platform/render/render_types.h"

class RenderDevice;

class Quad3D {
public:
    Vertex3D& vertex(int i) { return v_[i]; }
    const Vertex3D& vertex(int i) const { return v_[i]; }

    // Vertex 0 = a, 3 = b, 1 = (a.x, b.y, b.z), 2 = (b.x, a.y, a.z): a wall's top-left and
    // bottom-right, or the ground's far-left and near-right.
    void setCorners(const Vec3& a, const Vec3& b);
    // The coordinates as given, no half-texel shift; flip trades left and right.
    void setUV(const UvRect& uv, bool flip);
    void setTexCoords(float left, float top, float right, float bottom, bool flip);
    void scrollUV(float du, float dv);
    void translate(const Vec3& d);
    void setColor(Color c);

    // The caller has set the format, texture and transforms.
    RenderResult draw(RenderDevice& device) const;

private:
    Vertex3D v_[4];
};
