// A batch's fixed vertex pool, handed out for good from the top, and the index list of the
// pass being built. Nothing here allocates after construction.
#pragma once

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <memory>

#include "core/game_error.h"
#include "platform/render/render_device.h"

template <typename Vertex>
class VertexPool {
public:
    VertexPool(int vertexCount, int indexCount)
        : vertices_(new Vertex[static_cast<size_t>(std::max(vertexCount, 0))]),
          indices_(new uint16_t[static_cast<size_t>(std::max(indexCount, 0))]),
          vertexCount_(std::max(vertexCount, 0)),
          indexCapacity_(std::max(indexCount, 0)),
          freeCount_(vertexCount_) {
        assert(vertexCount_ <= 65536);  // 16-bit indices
    }

    // Takes n vertices for good, or throws and takes nothing.
    void alloc(int n, Vertex** vertices, uint16_t* indices) {
        if (n < 0 || n > freeCount_) {
            throw GameError("Vertexが不足しました。");
        }
        for (int k = 0; k < n; ++k) {
            --freeCount_;
            vertices[k] = &vertices_[static_cast<size_t>(freeCount_)];
            indices[k] = static_cast<uint16_t>(freeCount_);
        }
    }

    void beginPass() { indexCount_ = 0; }

    // Owners size the list for every object they show; an overrun is dropped, never written.
    void append(int n, const uint16_t* indices) {
        assert(n >= 0 && n <= indexCapacity_ - indexCount_);
        if (n < 0 || n > indexCapacity_ - indexCount_) {
            return;
        }
        std::memcpy(&indices_[static_cast<size_t>(indexCount_)], indices,
                    static_cast<size_t>(n) * sizeof(uint16_t));
        indexCount_ += n;
    }

    // One indexed draw of the pass; an empty pass issues none (the device would refuse it).
    // Every vertex handed out lies at or above the free slots, so only that range is sent.
    RenderResult drawPass(RenderDevice& device, uint32_t stride) const {
        const auto primitives = static_cast<uint32_t>(indexCount_ / 3);
        if (primitives == 0) {
            return RenderResult::ok;
        }
        const auto first = static_cast<uint32_t>(freeCount_);
        return device.drawIndexedPrimitiveUp(PrimitiveType::triangleList, first,
                                             static_cast<uint32_t>(vertexCount_) - first,
                                             primitives, indices_.get(), vertices_.get(), stride);
    }

    int vertexCount() const { return vertexCount_; }
    int freeVertices() const { return freeCount_; }
    int indexCapacity() const { return indexCapacity_; }
    const Vertex* vertices() const { return vertices_.get(); }

private:
    std::unique_ptr<Vertex[]> vertices_;
    std::unique_ptr<uint16_t[]> indices_;
    int vertexCount_;
    int indexCapacity_;
    int indexCount_ = 0;
    // The free slots are always 0 .. freeCount_ - 1, taken from the top, since none ever comes
    // back: the first object receives vertexCount - 1 downwards.
    int freeCount_;
};
