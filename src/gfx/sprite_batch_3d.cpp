/*
 * Collects the indices of shown quads in depth order and draws them in one call. A quad's depth is
 * compared when it is attached and can be compared again when it is detached, so the order holds
 * only if it stays the same in between. The links and the shown flag live in the quads themselves.
 */
#include "gfx/sprite_batch_3d.h"

#include <algorithm>

#include "gfx/batch_chain.h"
#include "platform/render/render_device.h"

namespace {

constexpr size_t kChainReserve = 64;

using Chain = BatchChain<PooledQuad>;

}  // namespace

// A negative count makes an empty pool; 10 quads give 40 vertices and 60 indices.
SpriteBatch3D::SpriteBatch3D(int quadCount)
    : pool_(std::max(quadCount, 0) * 4, std::max(quadCount, 0) * 6) {
    chains_.reserve(kChainReserve);
}

SpriteBatch3D::~SpriteBatch3D() = default;

void SpriteBatch3D::allocVertices(int n, Vertex3D** vertices, uint16_t* indices) {
    pool_.alloc(n, vertices, indices);
}

void SpriteBatch3D::attach(PooledQuad* q) {
    if (q->shown_) {
        return;
    }
    q->shown_ = true;
    Chain::attachSorted(chains_, q, QuadDepthGreater{});
}

void SpriteBatch3D::detach(PooledQuad* q) {
    if (!q->shown_) {
        return;
    }
    Chain::detachSorted(chains_, q, QuadDepthGreater{});
}

void SpriteBatch3D::appendIndices(int n, const uint16_t* indices) { pool_.append(n, indices); }

RenderResult SpriteBatch3D::draw(RenderDevice& device) {
    pool_.beginPass();
    for (PooledQuad* head : chains_) {
        for (PooledQuad* q = head; q != nullptr;) {
            // submit returns the next quad, which advances the walk.
            q = q->submit();
        }
    }
    return pool_.drawPass(device, kStrideXyz);
}

void SpriteBatch3D::clearLists() {
    for (PooledQuad* head : chains_) {
        Chain::clear(head);
    }
    chains_.clear();
}
