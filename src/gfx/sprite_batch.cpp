#include "gfx/sprite_batch.h"

#include <algorithm>
#include <cassert>
#include <cstring>

#include "core/game_error.h"
#include "platform/render/render_device.h"

namespace {

// Room for this many layer chains before the head list has to grow.
constexpr size_t kLayerReserve = 32;

}  // namespace

SpriteBatch::SpriteBatch(int vertexCount, int indexCount)
    : pool_(new QuadVertex[static_cast<size_t>(std::max(vertexCount, 0))]),
      indices_(new uint16_t[static_cast<size_t>(std::max(indexCount, 0))]),
      vertexCount_(std::max(vertexCount, 0)),
      indexCapacity_(std::max(indexCount, 0)),
      freeCount_(vertexCount_) {
    assert(vertexCount <= 65536);
    layers_.reserve(kLayerReserve);
}

SpriteBatch::~SpriteBatch() = default;

void SpriteBatch::allocVertices(int n, QuadVertex** vertices, uint16_t* indices) {
    if (n < 0 || n > freeCount_) {
        throw GameError("Vertexが不足しました。");
    }
    for (int k = 0; k < n; ++k) {
        --freeCount_;
        vertices[k] = &pool_[static_cast<size_t>(freeCount_)];
        indices[k] = static_cast<uint16_t>(freeCount_);
    }
}

void SpriteBatch::attach(DrawObject* obj) {
    if (obj->shown_) {
        return;
    }
    obj->shown_ = true;
    obj->previous_ = nullptr;
    if (obj->layer_ < 0) {
        obj->following_ = additive_;
        if (additive_ != nullptr) {
            additive_->previous_ = obj;
        }
        additive_ = obj;
        return;
    }
    auto it = std::lower_bound(layers_.begin(), layers_.end(), obj, LayerGreater{});
    if (it != layers_.end() && (*it)->layer_ == obj->layer_) {
        DrawObject* head = *it;
        obj->following_ = head;
        head->previous_ = obj;
        *it = obj;
    } else {
        obj->following_ = nullptr;
        layers_.insert(it, obj);
    }
}

void SpriteBatch::detach(DrawObject* obj) {
    if (!obj->shown_) {
        return;
    }
    DrawObject* prev = obj->previous_;
    DrawObject* next = obj->following_;
    if (next != nullptr) {
        next->previous_ = prev;
    }
    if (prev != nullptr) {
        prev->following_ = next;
    } else if (obj->layer_ < 0) {
        additive_ = next;
    } else {
        auto it = std::lower_bound(layers_.begin(), layers_.end(), obj, LayerGreater{});
        if (it == layers_.end() || *it != obj) {
            // a head whose layer was changed while shown: find it by identity
            it = std::find(layers_.begin(), layers_.end(), obj);
        }
        if (it != layers_.end()) {
            if (next != nullptr) {
                *it = next;
            } else {
                layers_.erase(it);
            }
        }
    }
    obj->previous_ = nullptr;
    obj->following_ = nullptr;
    obj->shown_ = false;
}

void SpriteBatch::appendIndices(int n, const uint16_t* indices) {
    // Owners size the list for every object they show; an overrun is dropped, never written.
    assert(n >= 0 && n <= indexCapacity_ - indexCount_);
    if (n < 0 || n > indexCapacity_ - indexCount_) {
        return;
    }
    std::memcpy(&indices_[static_cast<size_t>(indexCount_)], indices,
                static_cast<size_t>(n) * sizeof(uint16_t));
    indexCount_ += n;
}

void SpriteBatch::drawPass(RenderDevice& device) {
    uint32_t primitives = static_cast<uint32_t>(indexCount_ / 3);
    if (primitives == 0) {
        return;  // nothing to draw; the device would refuse an empty draw
    }
    // Every vertex handed out lies at or above the free slots, so only that range is sent.
    auto first = static_cast<uint32_t>(freeCount_);
    device.drawIndexedPrimitiveUp(PrimitiveType::triangleList, first,
                                  static_cast<uint32_t>(vertexCount_) - first, primitives,
                                  indices_.get(), pool_.get(), kStrideXyzRhw);
}

void SpriteBatch::draw(RenderDevice& device) {
    indexCount_ = 0;
    for (DrawObject* head : layers_) {
        for (DrawObject* obj = head; obj != nullptr; obj = obj->following_) {
            obj->draw();
        }
    }
    drawPass(device);

    device.setRenderState(RenderState::destBlend, kBlendOne);
    indexCount_ = 0;
    for (DrawObject* obj = additive_; obj != nullptr; obj = obj->following_) {
        obj->draw();
    }
    drawPass(device);
    // The source blend is never touched.
    device.setRenderState(RenderState::destBlend, kBlendInvSrcAlpha);
}

void SpriteBatch::clearChain(DrawObject* head) {
    while (head != nullptr) {
        DrawObject* next = head->following_;
        head->previous_ = nullptr;
        head->following_ = nullptr;
        head->shown_ = false;
        head = next;
    }
}

void SpriteBatch::clearLists() {
    clearChain(additive_);
    additive_ = nullptr;
    for (DrawObject* head : layers_) {
        clearChain(head);
    }
    layers_.clear();  // keeps its storage
}

int SpriteBatch::additiveArea() const {
    int sum = 0;
    for (const DrawObject* obj = additive_; obj != nullptr; obj = obj->following_) {
        sum += obj->area();
    }
    return sum;
}
