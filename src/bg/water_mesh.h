// A rippling water surface: cols x rows vertices in a device vertex buffer, one indexed
// triangle list, moved every frame by springs that push each inner vertex toward a fixed
// distance from its four neighbours. Nothing damps it: the ripple started by reset never ends.
#pragma once

#include <memory>

#include "gfx/vertex_3d.h"
#include "platform/render/gpu_buffer.h"
#include "platform/render/matrix_math.h"
#include "platform/render/render_types.h"

class RenderDevice;

class WaterMesh {
public:
    WaterMesh() = default;
    virtual ~WaterMesh() = default;
    WaterMesh(const WaterMesh&) = delete;
    WaterMesh& operator=(const WaterMesh&) = delete;

    // The buffers live in main memory and survive a device reset. GameError when the grid is
    // below 2 x 2, above what 16-bit indices reach, or the device gives no buffer.
    void create(RenderDevice& device, int cols, int rows, const Vec3& size);
    // The flat grid from origin, and one push up on the middle vertex.
    void reset(const Vec3& origin);
    // One frame: springs, then every vertex moves by its velocity and the drift, the texture by
    // (du, dv). Allocates nothing.
    void simulate(const Vec3& drift, float du, float dv);
    // The caller sets texture, blending and fog.
    RenderResult draw(RenderDevice& device) const;

    int cols() const { return cols_; }
    int rows() const { return rows_; }
    int vertexCount() const { return vertexCount_; }
    int indexCount() const { return indexCount_; }
    // The current frame as the buffer holds it.
    Vertex3D vertex(int i) const;
    uint16_t index(int i) const;
    const Vec3& velocity(int i) const { return velocities_[i]; }

private:
    std::unique_ptr<GpuBuffer> vertexBuffer_;
    std::unique_ptr<GpuBuffer> indexBuffer_;
    int vertexCount_ = 0;
    int indexCount_ = 0;
    int cols_ = 0;
    int rows_ = 0;
    std::unique_ptr<Vec3[]> snapshot_;
    std::unique_ptr<Vec3[]> velocities_;
    std::unique_ptr<Vertex3D[]> frame_;  // the buffer's vertices while a step works on them
    Vec3 size_{0, 0, 0};
};
