// A quad between two corners cut into n equal rows along its y-z extent, drawn as one strip
// of 2n triangles. The strip spans a.x to b.x; v runs along the rows, u across.
#pragma once

#include <memory>

#include "core/geometry.h"
#include "gfx/vertex_3d.h"
#include "platform/render/matrix_math.h"
#include "platform/render/render_types.h"

class RenderDevice;

class TriStrip {
public:
    // n rows (at least 1): 2n + 2 vertices, 2n triangles. GameError below 1.
    void allocate(int n);
    void build(const Vec3& a, const Vec3& b, Color c, const UvRect& uv);
    void scrollUV(float du, float dv);
    void setColor(Color c);
    // Moves the origin along with the vertices.
    void translate(const Vec3& d);
    RenderResult draw(RenderDevice& device) const;

    int count() const { return count_; }
    int vertexCount() const { return count_ + 2; }
    const Vertex3D& vertex(int i) const { return vertices_[i]; }
    const Vec3& origin() const { return origin_; }

private:
    std::unique_ptr<Vertex3D[]> vertices_;
    int count_ = 0;
    Vec3 origin_{0, 0, 0};
};
