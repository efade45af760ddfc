// The depth-sorted quad batch: a fixed pool of 3-D vertices handed out four at a time to
// pooled quads, drawn far to near (by the z of each quad's vertex 0) in one indexed draw.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "gfx/pooled_quad.h"
#include "gfx/vertex_3d.h"
#include "gfx/vertex_pool.h"
#include "platform/render/render_types.h"

class RenderDevice;

// Chain heads in drawing order: a before b when a's vertex 0 lies further away.
struct QuadDepthGreater {
    bool operator()(const PooledQuad* a, const PooledQuad* b) const {
        return a->depth() > b->depth();
    }
};

class SpriteBatch3D {
public:
    explicit SpriteBatch3D(int quadCount);
    // The quads are their owner's to delete.
    ~SpriteBatch3D();
    SpriteBatch3D(const SpriteBatch3D&) = delete;
    SpriteBatch3D& operator=(const SpriteBatch3D&) = delete;

    // Takes n vertices for good, or throws GameError and takes nothing.
    void allocVertices(int n, Vertex3D** vertices, uint16_t* indices);
    // Quads of equal depth share a chain, newest first; a quad already shown stays put.
    void attach(PooledQuad* q);
    // A quad that is not shown changes nothing.
    void detach(PooledQuad* q);
    void appendIndices(int n, const uint16_t* indices);
    // One draw of every shown quad; the caller has set the format, texture, transforms, blend
    // and fog. With nothing shown no draw is issued and the result is ok.
    RenderResult draw(RenderDevice& device);
    void clearLists();

    int vertexCount() const { return pool_.vertexCount(); }
    int freeVertices() const { return pool_.freeVertices(); }
    const Vertex3D* vertices() const { return pool_.vertices(); }
    int depthChainCount() const { return static_cast<int>(chains_.size()); }

private:
    VertexPool<Vertex3D> pool_;
    std::vector<PooledQuad*> chains_;  // chain heads, sorted by QuadDepthGreater
};
