/*
 * Places and draws a crown quad on top of a stem quad, both facing along z. set only stores the
 * rectangles, and layout turns them, with base and scale, into corners, so it must follow set too.
 * A failed crown draw leaves the stem undrawn.
 */
#include "bg/billboard_pair.h"

void BillboardPair::setColor(Color c) {
    crown_.setColor(c);
    stem_.setColor(c);
}

void BillboardPair::set(const UvRect& crownUv, const UvRect& stemUv, const Rect& crownRect,
                        const Rect& stemRect, bool flip) {
    crown_.setUV(crownUv, flip);
    stem_.setUV(stemUv, flip);
    crownRect_ = crownRect;
    stemRect_ = stemRect;
}

void BillboardPair::layout() {
    // Half the stem's width in whole texels: the stem's centre column stands on base.x.
    const int half = stemRect_.width() / 2;
    const float a = static_cast<float>(half);
    const float hS = static_cast<float>(stemRect_.height());
    const float wC = static_cast<float>(crownRect_.width());
    const float hC = static_cast<float>(crownRect_.height());
    const float sx = scale_.x;
    const float sy = scale_.y;
    const float z = base_.z;
    stem_.setCorners(Vec3{base_.x - a * sx, base_.y + hS * sy, z},
                     Vec3{base_.x + a * sx, base_.y, z});
    // Distance from the crown's left edge to the stem's centre column. With stem left 30 and width
    // 20, shift is 40, so at scale 1 a crown 80 wide spans base.x - 40 to base.x + 40.
    const float shift = static_cast<float>(stemRect_.left + half);
    crown_.setCorners(Vec3{base_.x - shift * sx, base_.y + (hS + hC) * sy, z},
                      Vec3{base_.x - (shift - wC) * sx, base_.y + hS * sy, z});
}

RenderResult BillboardPair::draw(RenderDevice& device) const {
    const RenderResult r = crown_.draw(device);
    if (failed(r)) return r;
    return stem_.draw(device);
}
