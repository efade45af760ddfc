// A 3-D quad whose four vertices come from a depth-sorted quad batch, for the batch's lifetime.
#pragma once

#include <cstdint>

#include "core/geometry.h"
#include "gfx/vertex_3d.h"
#include "platform/render/matrix_math.h"

class SpriteBatch3D;

class PooledQuad {
public:
    // GameError when the batch has fewer than four free vertices.
    explicit PooledQuad(SpriteBatch3D* batch);
    virtual ~PooledQuad() = default;
    PooledQuad(const PooledQuad&) = delete;
    PooledQuad& operator=(const PooledQuad&) = delete;

    Vertex3D* vertex(int i) const { return v_[i]; }
    void show();
    void hide();
    bool isShown() const { return shown_; }

    // a is vertex 0 and b vertex 3; vertex 1 = (b.x, a.y, a.z), vertex 2 = (a.x, b.y, b.z).
    void setCorners(const Vec3& a, const Vec3& b);
    // Unlike a sprite's: vertex 1 is the right-top corner, vertex 2 the left-bottom.
    void setUV(const UvRect& uv);
    void setColor(Color c);
    // Appends its triangles and returns the quad that follows it.
    PooledQuad* submit();

    // The sort key; changed only while hidden.
    float depth() const { return v_[0]->z; }
    const PooledQuad* following() const { return following_; }

private:
    friend class SpriteBatch3D;
    template <typename>
    friend struct BatchChain;

    SpriteBatch3D* batch_;
    uint16_t indices_[6];  // triangles (0, 1, 2) and (3, 2, 1)
    PooledQuad* previous_ = nullptr;
    PooledQuad* following_ = nullptr;
    Vertex3D* v_[4];
    bool shown_ = false;
};
