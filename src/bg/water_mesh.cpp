/*
 * Moves a grid of water vertices with springs and draws it as indexed triangles. The vertex
 * buffer, not frame_, holds the positions from one step to the next: reset fills it, simulate
 * copies it out, works on the copy and writes it back, and draw hands it to the device. Velocities
 * are kept apart in velocities_. The order is create, reset, then simulate and draw, since create
 * sizes the arrays and fills the index buffer but leaves the vertices unwritten.
 */
#include "bg/water_mesh.h"

#include <cmath>
#include <cstring>

#include "core/game_error.h"
#include "platform/render/render_device.h"

namespace {

constexpr float kRestLength = 2.4f;
constexpr float kPush = 0.8f;
constexpr Color kWaterColor{128, 160, 160, 200};

}  // namespace

void WaterMesh::create(RenderDevice& device, int cols, int rows, const Vec3& size) {
    // The product is taken in 64 bits so that huge sizes cannot overflow before the test. At 65536
    // vertices the last index is 65535, the largest a uint16_t holds.
    if (cols < 2 || rows < 2 || static_cast<long long>(cols) * rows > 65536) {
        throw GameError("WaterMeshの格子%d×%dが不正です。", cols, rows);
    }
    cols_ = cols;
    rows_ = rows;
    size_ = size;
    vertexCount_ = cols * rows;
    indexCount_ = 6 * (cols - 1) * (rows - 1);
    vertexBuffer_ = device.createVertexBuffer(static_cast<size_t>(vertexCount_) * sizeof(Vertex3D));
    indexBuffer_ = device.createIndexBuffer(static_cast<size_t>(indexCount_));
    // The stage cannot be drawn without its water: fail the set-up as a missing texture does.
    if (!vertexBuffer_ || !indexBuffer_) throw GameError("WaterMeshのバッファ作成に失敗しました。");
    snapshot_ = std::make_unique<Vec3[]>(static_cast<size_t>(vertexCount_));
    velocities_ = std::make_unique<Vec3[]>(static_cast<size_t>(vertexCount_));
    frame_ = std::make_unique<Vertex3D[]>(static_cast<size_t>(vertexCount_));

    uint16_t* out = reinterpret_cast<uint16_t*>(indexBuffer_->lock());
    for (int i = 0; i < rows - 1; ++i) {
        for (int j = 0; j < cols - 1; ++j) {
            const auto d = static_cast<uint16_t>(i * cols + j);
            const auto c = static_cast<uint16_t>(cols);
            // Two triangles with the same winding that share the edge from d + 1 to d + c. With 4
            // columns, cell 0 gives 0, 1, 4 and 4, 1, 5.
            const uint16_t cell[6] = {d,
                                      static_cast<uint16_t>(d + 1),
                                      static_cast<uint16_t>(d + c),
                                      static_cast<uint16_t>(d + c),
                                      static_cast<uint16_t>(d + 1),
                                      static_cast<uint16_t>(d + c + 1)};
            std::memcpy(out, cell, sizeof cell);
            out += 6;
        }
    }
    indexBuffer_->unlock();
}

void WaterMesh::reset(const Vec3& origin) {
    // Both texture axes span 2.0 whatever the grid size: u runs from 0 to 2, v from 1 down to -1.
    const float su = 2.0f / static_cast<float>(cols_ - 1);
    const float sv = 2.0f / static_cast<float>(rows_ - 1);
    const float sx = size_.x / static_cast<float>(cols_ - 1);
    const float sz = size_.z / static_cast<float>(rows_ - 1);
    for (int i = 0; i < rows_; ++i) {
        const float fi = static_cast<float>(i);
        for (int j = 0; j < cols_; ++j) {
            const float fj = static_cast<float>(j);
            frame_[i * cols_ + j] = Vertex3D{origin.x + fj * sx, origin.y, origin.z + fi * sz,
                                             kWaterColor,        fj * su,  1.0f - fi * sv};
        }
    }
    std::memcpy(vertexBuffer_->lock(), frame_.get(), sizeof(Vertex3D) * vertexCount_);
    vertexBuffer_->unlock();
    // Clears motion left from an earlier run, so reset can restart a mesh already in use.
    for (int k = 0; k < vertexCount_; ++k) velocities_[k] = Vec3{0, 0, 0};
    velocities_[rows_ * cols_ / 2 + cols_ / 2].y += kPush;
}

void WaterMesh::simulate(const Vec3& drift, float du, float dv) {
    uint8_t* bytes = vertexBuffer_->lock();
    std::memcpy(frame_.get(), bytes, sizeof(Vertex3D) * vertexCount_);
    for (int k = 0; k < vertexCount_; ++k) {
        snapshot_[k] = Vec3{frame_[k].x, frame_[k].y, frame_[k].z};
    }

    // Every inner vertex reads the same snapshot, so the walk order does not matter.
    for (int i = 1; i < rows_ - 1; ++i) {
        // The border is skipped because it lacks four neighbours; springs never change its
        // velocities.
        for (int j = 1; j < cols_ - 1; ++j) {
            const int k = i * cols_ + j;
            const Vec3 p = snapshot_[k];
            const int neighbours[4] = {k - 1, k + 1, k - cols_, k + cols_};
            Vec3 f{0, 0, 0};
            for (int n : neighbours) {
                const Vec3& q = snapshot_[n];
                const float dx = p.x - q.x, dy = p.y - q.y, dz = p.z - q.z;
                const float len = std::sqrt(dx * dx + dy * dy + dz * dz);
                // The sign picks the direction: a neighbour 2.0 away pushes p off with 0.4, one
                // 3.0 away draws it in with 0.6. A neighbour at the same height adds nothing to
                // f.y, as dy is 0.
                const float pull = kRestLength - len;
                f.x += dx / len * pull;
                f.y += dy / len * pull;
                f.z += dz / len * pull;
            }
            // No sideways spring: x only drifts.
            velocities_[k].x += 0.0f * f.x;
            velocities_[k].y += 0.02f * f.y;
            velocities_[k].z += 0.1f * f.z;
        }
    }

    // Velocity carries over to the next step; drift does not, being added to the position alone.
    // Border vertices drift too.
    for (int k = 0; k < vertexCount_; ++k) {
        Vertex3D& v = frame_[k];
        v.x += velocities_[k].x;
        v.y += velocities_[k].y;
        v.z += velocities_[k].z;
        v.x += drift.x;
        v.y += drift.y;
        v.z += drift.z;
        v.u += du;
        v.v += dv;
    }
    std::memcpy(bytes, frame_.get(), sizeof(Vertex3D) * vertexCount_);
    vertexBuffer_->unlock();
}

RenderResult WaterMesh::draw(RenderDevice& device) const {
    device.setVertexFormat(kFvfXyzDiffuseTex1);
    device.setStreamSource(vertexBuffer_.get(), kStrideXyz);
    device.setIndices(indexBuffer_.get());
    // Two triangles per cell, matching the six indices create wrote: 4 x 3 vertices give 6 cells,
    // 12 triangles and 36 indices.
    return device.drawIndexedPrimitive(PrimitiveType::triangleList, 0, 0,
                                       static_cast<uint32_t>(vertexCount_), 0,
                                       static_cast<uint32_t>((cols_ - 1) * (rows_ - 1) * 2));
}

Vertex3D WaterMesh::vertex(int i) const {
    Vertex3D v;
    std::memcpy(&v, vertexBuffer_->data() + sizeof(Vertex3D) * i, sizeof v);
    return v;
}

uint16_t WaterMesh::index(int i) const {
    uint16_t v;
    std::memcpy(&v, indexBuffer_->data() + sizeof v * i, sizeof v);
    return v;
}
