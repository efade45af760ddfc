// An upright two-part billboard (a crown over its stem) cut from one texture. The two texel
// rectangles share one frame whose x origin is the crown's left edge: the crown's own left is
// not used, only its size.
#pragma once

#include <functional>

#include "bg/quad_3d.h"
#include "core/geometry.h"
#include "platform/render/matrix_math.h"
#include "platform/render/render_types.h"

class RenderDevice;

class BillboardPair {
public:
    void setBase(const Vec3& base) { base_ = base; }
    void setScale(const Vec3& scale) { scale_ = scale; }
    const Vec3& base() const { return base_; }
    float baseX() const { return base_.x; }

    void setColor(Color c);
    void set(const UvRect& crownUv, const UvRect& stemUv, const Rect& crownRect,
             const Rect& stemRect, bool flip);
    // Places both quads; call after every change of base or scale.
    void layout();
    // Crown, then stem.
    RenderResult draw(RenderDevice& device) const;

    bool sameDepth(const BillboardPair& other) const { return base_.z == other.base_.z; }
    bool deeper(const BillboardPair& other) const { return base_.z > other.base_.z; }

    const Quad3D& crown() const { return crown_; }
    const Quad3D& stem() const { return stem_; }

private:
    Vec3 base_{0, 0, 0};
    Vec3 scale_{1, 1, 1};
    Quad3D crown_;
    Quad3D stem_;
    Rect crownRect_;
    Rect stemRect_;
};

// Far to near for the ordered sets the backgrounds draw from. The billboards live in one array
// of their background, and of two at the same depth the later one comes first, so equal depths
// stay distinct set members.
struct BillboardDepthGreater {
    bool operator()(const BillboardPair* a, const BillboardPair* b) const {
        if (a->sameDepth(*b)) return std::greater<const BillboardPair*>()(a, b);
        return a->deeper(*b);
    }
};
