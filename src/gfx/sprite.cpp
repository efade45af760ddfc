/*
 * Keeps a sprite's centre and size as Fixed values and turns them into four float corners in the
 * batch's vertex pool. updateVertices, rotate and rotate3 rebuild the corners from centre and
 * size, so those must be set first, and the latest rebuild replaces the orientation of the one
 * before. move shifts whatever corners are there. draw hands over indices only, so corner changes
 * show without relinking the sprite.
 */
#include "gfx/sprite.h"

#include <algorithm>
#include <cstdlib>

#include "core/trig.h"
#include "gfx/sprite_batch.h"

namespace {

struct FixedPoint {
    Fixed x, y;
};

// The corner (hx, hy) turned by the angle whose cosine and sine are given.
FixedPoint turn(Fixed cosA, Fixed sinA, Fixed hx, Fixed hy) {
    return {cosA * hx - sinA * hy, sinA * hx + cosA * hy};
}

// Whole-pixel floor of a raw difference, as a 32-bit wrap-around subtraction.
int32_t floorPixels(Fixed a, Fixed b) { return fxm::sub(a.raw, b.raw) >> fxm::kFracBits; }

}  // namespace

Sprite::Sprite(SpriteBatch* batch) : DrawObject(batch) {
    batch->allocVertices(4, v_, indices_);
    indices_[4] = indices_[2];
    indices_[5] = indices_[1];
    setColor(colorWhite);
}

void Sprite::draw() { batch()->appendIndices(6, indices_); }

int Sprite::area() const { return (width_ * height_).toInt(); }

void Sprite::set(Fixed x, Fixed y, int w, int h, const UvRect& uv, bool flip) {
    setPos(x, y);
    setSize(Fixed::fromInt(w), Fixed::fromInt(h));
    setUV(uv, flip);
    updateVertices();
}

void Sprite::setUV(const UvRect& uv, bool flip) {
    float left = flip ? uv.right : uv.left;
    float right = flip ? uv.left : uv.right;
    v_[0]->u = left, v_[0]->v = uv.top;
    v_[1]->u = left, v_[1]->v = uv.bottom;
    v_[2]->u = right, v_[2]->v = uv.top;
    v_[3]->u = right, v_[3]->v = uv.bottom;
}

void Sprite::updateVertices() {
    Fixed hw = width_ / 2;
    Fixed hh = height_ / 2;
    float left = (x() - hw).toFloat();
    float right = (x() + hw).toFloat();
    float top = (y() - hh).toFloat();
    float bottom = (y() + hh).toFloat();
    v_[0]->x = left, v_[0]->y = top;
    v_[1]->x = left, v_[1]->y = bottom;
    v_[2]->x = right, v_[2]->y = top;
    v_[3]->x = right, v_[3]->y = bottom;
}

void Sprite::move(Fixed dx, Fixed dy) {
    addPos(dx, dy);
    float fx = dx.toFloat();
    float fy = dy.toFloat();
    for (QuadVertex* v : v_) {
        v->x += fx;
        v->y += fy;
    }
}

void Sprite::rotate(Fixed angle) {
    int ix = (-width_ / 2).toInt();
    int iy = (-height_ / 2).toInt();
    Fixed cosA = fixedCos(angle);
    Fixed sinA = fixedSin(angle);
    // a is the left-top corner and b the left-bottom; with y down, a positive angle turns the
    // image clockwise.
    FixedPoint a{cosA * ix - sinA * iy, sinA * ix + cosA * iy};
    FixedPoint b{cosA * ix - sinA * -iy, sinA * ix + cosA * -iy};
    v_[0]->x = (x() + a.x).toFloat(), v_[0]->y = (y() + a.y).toFloat();
    v_[1]->x = (x() + b.x).toFloat(), v_[1]->y = (y() + b.y).toFloat();
    // The opposite corners mirror the first two through the centre.
    float cx2 = (x() * 2).toFloat();
    float cy2 = (y() * 2).toFloat();
    // With the centre at x = 100 and vertex 0 at 90, vertex 3 lands at 200 - 90 = 110.
    v_[3]->x = cx2 - v_[0]->x, v_[3]->y = cy2 - v_[0]->y;
    v_[2]->x = cx2 - v_[1]->x, v_[2]->y = cy2 - v_[1]->y;
}

void Sprite::rotate3(Fixed a, Fixed b, Fixed c) {
    Fixed hx = -width_ / 2;
    Fixed hy = -height_ / 2;
    Fixed cosA = fixedCos(a);
    Fixed sinA = fixedSin(a);
    FixedPoint p = turn(cosA, sinA, hx, hy);
    FixedPoint q = turn(cosA, sinA, hx, -hy);
    // The squash has to come between the two turns, because it acts along x as it lies after spin
    // a. At b = 90 the cosine is 0 and the sprite is edge-on; at 180 it is -1 and the sprite is
    // mirrored.
    Fixed cosB = fixedCos(b);
    p.x *= cosB;
    q.x *= cosB;
    Fixed cosC = fixedCos(c);
    Fixed sinC = fixedSin(c);
    p = turn(cosC, sinC, p.x, p.y);
    q = turn(cosC, sinC, q.x, q.y);
    float cx2 = (x() * 2).toFloat();
    float cy2 = (y() * 2).toFloat();
    v_[0]->x = (p.x + x()).toFloat(), v_[0]->y = (p.y + y()).toFloat();
    v_[3]->x = cx2 - v_[0]->x, v_[3]->y = cy2 - v_[0]->y;
    v_[1]->x = (q.x + x()).toFloat(), v_[1]->y = (q.y + y()).toFloat();
    v_[2]->x = cx2 - v_[1]->x, v_[2]->y = cy2 - v_[1]->y;
}

void Sprite::setColor(Color c) {
    for (QuadVertex* v : v_) {
        v->color = c;
    }
}

void Sprite::setAlpha(int a) {
    for (QuadVertex* v : v_) {
        v->color.a = static_cast<uint8_t>(a);
    }
}

bool Sprite::closerThan(const DrawObject* other, int r) const {
    // Flooring depends on direction: half a pixel to the right gives 0, half a pixel to the left
    // gives -1.
    int32_t dx = floorPixels(x(), other->x());
    int32_t dy = floorPixels(y(), other->y());
    // 32-bit wrap-around, as the test has always been computed
    int32_t d = fxm::sub(fxm::add(fxm::mulInt(dx, dx), fxm::mulInt(dy, dy)), fxm::mulInt(r, r));
    // Strictly less: offsets of 3 and 4 give 9 + 16 - 25 = 0, so r = 5 fails and r = 6 passes.
    return d < 0;
}

Fixed Sprite::distanceSq(const DrawObject* other) const {
    Fixed dx = other->x() - x();
    Fixed dy = other->y() - y();
    return dx * dx + dy * dy;
}

Fixed Sprite::angleFrom(const DrawObject* other) const {
    // When this object is straight below the other, dx is 0 and dy positive, which gives 90.
    return angleOf(y() - other->y(), x() - other->x());
}

// Tests the centre alone, with half-open ranges: x = -40 counts as on screen, x = 680 does not.
bool Sprite::isOnScreen() const { return x() >= -40 && x() < 680 && y() >= -40 && y() < 520; }

int Sprite::edgeDistance() const {
    // A centre at (700, 240) gives max(60, -240) = 60; one at (100, 240) gives max(-100, -240) =
    // -100.
    return std::max(std::abs(x().toInt() - 320) - 320, std::abs(y().toInt() - 240) - 240);
}
