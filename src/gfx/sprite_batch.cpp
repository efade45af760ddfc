/*
 * Links shown objects into chains and, on draw, walks them in two passes to collect indices: first
 * the layer chains, then the additive one. An object's show and hide arrive here as attach and
 * detach, and its draw calls back into appendIndices. The links and the shown flag live in the
 * objects, so they have to change together with the chain heads kept here.
 */
#include "gfx/sprite_batch.h"

#include "gfx/batch_chain.h"
#include "platform/render/render_device.h"

namespace {

// Room for this many layer chains before the head list has to grow.
constexpr size_t kLayerReserve = 32;

using Chain = BatchChain<DrawObject>;

}  // namespace

SpriteBatch::SpriteBatch(int vertexCount, int indexCount) : pool_(vertexCount, indexCount) {
    layers_.reserve(kLayerReserve);
}

SpriteBatch::~SpriteBatch() = default;

void SpriteBatch::allocVertices(int n, QuadVertex** vertices, uint16_t* indices) {
    pool_.alloc(n, vertices, indices);
}

void SpriteBatch::attach(DrawObject* obj) {
    if (obj->shown_) {
        return;
    }
    obj->shown_ = true;
    if (obj->layer_ < 0) {
        Chain::pushFront(additive_, obj);
    } else {
        Chain::attachSorted(layers_, obj, LayerGreater{});
    }
}

void SpriteBatch::detach(DrawObject* obj) {
    if (!obj->shown_) {
        return;
    }
    // Only the head of the additive chain needs this case. Its other members have a previous
    // object, so detachSorted unlinks them without looking at layers_.
    if (obj->previous_ == nullptr && obj->layer_ < 0) {
        // The head moves on first, because unlink clears following_.
        additive_ = obj->following_;
        Chain::unlink(obj);
    } else {
        Chain::detachSorted(layers_, obj, LayerGreater{});
    }
}

void SpriteBatch::appendIndices(int n, const uint16_t* indices) { pool_.append(n, indices); }

void SpriteBatch::draw(RenderDevice& device) {
    pool_.beginPass();
    for (DrawObject* head : layers_) {
        for (DrawObject* obj = head; obj != nullptr; obj = obj->following_) {
            obj->draw();
        }
    }
    pool_.drawPass(device, kStrideXyzRhw);

    // The first pass must already be drawn here, or it would blend additively too.
    device.setRenderState(RenderState::destBlend, kBlendOne);
    pool_.beginPass();
    for (DrawObject* obj = additive_; obj != nullptr; obj = obj->following_) {
        obj->draw();
    }
    pool_.drawPass(device, kStrideXyzRhw);
    // The source blend is never touched.
    device.setRenderState(RenderState::destBlend, kBlendInvSrcAlpha);
}

void SpriteBatch::clearLists() {
    Chain::clear(additive_);
    additive_ = nullptr;
    for (DrawObject* head : layers_) {
        Chain::clear(head);
    }
    layers_.clear();  // keeps its storage
}

// Full areas are added, so overlapping parts count once per object; a SpriteText adds 0.
int SpriteBatch::additiveArea() const {
    int sum = 0;
    for (const DrawObject* obj = additive_; obj != nullptr; obj = obj->following_) {
        sum += obj->area();
    }
    return sum;
}
