#include "gfx/sprite_batch_3d.h"

#include <algorithm>
#include <cassert>
#include <cstring>

#include "core/game_error.h"
#include "platform/render/render_device.h"

namespace {

constexpr size_t kChainReserve = 64;

}  // namespace

SpriteBatch3D::SpriteBatch3D(int quadCount)
    : pool_(new Vertex3D[static_cast<size_t>(std::max(quadCount, 0)) * 4]),
      indices_(new uint16_t[static_cast<size_t>(std::max(quadCount, 0)) * 6]),
      vertexCount_(std::max(quadCount, 0) * 4),
      indexCapacity_(std::max(quadCount, 0) * 6),
      freeCount_(vertexCount_) {
    assert(vertexCount_ <= 65536);
    chains_.reserve(kChainReserve);
}

SpriteBatch3D::~SpriteBatch3D() = default;

void SpriteBatch3D::allocVertices(int n, Vertex3D** vertices, uint16_t* indices) {
    if (n < 0 || n > freeCount_) {
        throw GameError("Vertexが不足しました。");
    }
    for (int k = 0; k < n; ++k) {
        --freeCount_;
        vertices[k] = &pool_[static_cast<size_t>(freeCount_)];
        indices[k] = static_cast<uint16_t>(freeCount_);
    }
}

std::vector<PooledQuad*>::iterator SpriteBatch3D::findChain(const PooledQuad* q) {
    auto it = std::lower_bound(chains_.begin(), chains_.end(), q, QuadDepthGreater{});
    bool same = it != chains_.end() && !QuadDepthGreater{}(q, *it);
    return same ? it : chains_.end();
}

void SpriteBatch3D::attach(PooledQuad* q) {
    if (q->shown_) {
        return;
    }
    q->shown_ = true;
    q->previous_ = nullptr;
    auto it = findChain(q);
    if (it != chains_.end()) {
        q->following_ = *it;
        (*it)->previous_ = q;
        *it = q;
    } else {
        q->following_ = nullptr;
        chains_.insert(std::lower_bound(chains_.begin(), chains_.end(), q, QuadDepthGreater{}), q);
    }
}

void SpriteBatch3D::detach(PooledQuad* q) {
    if (!q->shown_) {
        return;
    }
    PooledQuad* prev = q->previous_;
    PooledQuad* next = q->following_;
    if (next != nullptr) {
        next->previous_ = prev;
    }
    if (prev != nullptr) {
        prev->following_ = next;
    } else {
        auto it = findChain(q);
        if (it == chains_.end() || *it != q) {
            // a head whose depth was changed while shown: find it by identity
            it = std::find(chains_.begin(), chains_.end(), q);
        }
        if (it != chains_.end()) {
            if (next != nullptr) {
                *it = next;
            } else {
                chains_.erase(it);
            }
        }
    }
    q->previous_ = nullptr;
    q->following_ = nullptr;
    q->shown_ = false;
}

void SpriteBatch3D::appendIndices(int n, const uint16_t* indices) {
    assert(n >= 0 && n <= indexCapacity_ - indexCount_);
    if (n < 0 || n > indexCapacity_ - indexCount_) {
        return;
    }
    std::memcpy(&indices_[static_cast<size_t>(indexCount_)], indices,
                static_cast<size_t>(n) * sizeof(uint16_t));
    indexCount_ += n;
}

RenderResult SpriteBatch3D::draw(RenderDevice& device) {
    indexCount_ = 0;
    for (PooledQuad* head : chains_) {
        for (PooledQuad* q = head; q != nullptr;) {
            q = q->submit();
        }
    }
    uint32_t primitives = static_cast<uint32_t>(indexCount_ / 3);
    if (primitives == 0) {
        return RenderResult::ok;
    }
    auto first = static_cast<uint32_t>(freeCount_);
    return device.drawIndexedPrimitiveUp(PrimitiveType::triangleList, first,
                                         static_cast<uint32_t>(vertexCount_) - first, primitives,
                                         indices_.get(), pool_.get(), kStrideXyz);
}

void SpriteBatch3D::clearLists() {
    for (PooledQuad* head : chains_) {
        for (PooledQuad* q = head; q != nullptr;) {
            PooledQuad* next = q->following_;
            q->previous_ = nullptr;
            q->following_ = nullptr;
            q->shown_ = false;
            q = next;
        }
    }
    chains_.clear();
}
