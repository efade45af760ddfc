// The 2-D sprite renderer: a fixed vertex pool, chains of shown objects per layer drawn from the
// highest layer down to 0, then one additive pass over every object with a negative layer.
// + drawing copies six indices per shown sprite; sprites write their vertices in place
// + nothing is allocated per frame: the chain heads live in storage that only ever grows
// - vertices are never given back: a batch serves at most vertexCount / 4 sprites in its life
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "gfx/draw_object.h"
#include "gfx/quad_vertex.h"
#include "gfx/vertex_pool.h"

class RenderDevice;

// Chain heads in drawing order: a before b when a's layer is greater.
struct LayerGreater {
    bool operator()(const DrawObject* a, const DrawObject* b) const {
        return a->layer() > b->layer();
    }
};

class SpriteBatch {
public:
    // vertexCount at most 65,536 (16-bit indices); give at least 6 indices per 4 vertices.
    SpriteBatch(int vertexCount, int indexCount);
    // Leaves the objects alone; their owners destroy them without showing or hiding them again.
    virtual ~SpriteBatch();
    SpriteBatch(const SpriteBatch&) = delete;
    SpriteBatch& operator=(const SpriteBatch&) = delete;

    // Takes n vertices for good, or throws GameError and takes nothing.
    void allocVertices(int n, QuadVertex** vertices, uint16_t* indices);

    // Newest first within its chain; an object already shown stays where it is.
    void attach(DrawObject* obj);
    // An object that is not shown changes nothing.
    void detach(DrawObject* obj);
    // Called by the objects' draw while a pass is being built.
    void appendIndices(int n, const uint16_t* indices);

    // The alpha-blended pass, then the additive pass; the destination blend ends as
    // inverse source alpha. The owner has set the texture and the vertex format.
    void draw(RenderDevice& device);
    // Unlinks every shown object at once (owners dropping all their objects).
    void clearLists();
    // Sum of the additive objects' areas.
    int additiveArea() const;

    int vertexCount() const { return pool_.vertexCount(); }
    int freeVertices() const { return pool_.freeVertices(); }
    int indexCapacity() const { return pool_.indexCapacity(); }
    const QuadVertex* vertices() const { return pool_.vertices(); }
    // Open layer chains (one per layer value that has a shown object).
    int layerChainCount() const { return static_cast<int>(layers_.size()); }

private:
    VertexPool<QuadVertex> pool_;
    std::vector<DrawObject*> layers_;  // chain heads, sorted by LayerGreater
    DrawObject* additive_ = nullptr;
};
