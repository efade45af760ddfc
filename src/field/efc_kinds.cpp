#include "field/efc_kinds.h"

#include <algorithm>
#include <cstdint>

#include "core/trig.h"
#include "field/bullet.h"
#include "field/efc_pool.h"
#include "field/play_field.h"
#include "field/state_hash.h"

namespace {

constexpr int kBurstLayer = 10;
// 1.1: a beam reaches 5% behind its origin and 5% beyond its end.
constexpr Fixed kBeamOvershoot = Fixed::fromRaw(1126);

const ObjectTypeRecord kNoRow{};

const ObjectTypeRecord& rowOf(const ObjectTypeRecord* link) {
    return link != nullptr ? *link : kNoRow;
}

bool mirroredSide(const PlayField* f) { return f != nullptr && f->mirrored(); }

void playRowSound(const PlayField* f, const ObjectTypeRecord& row) {
    if (f != nullptr) f->playSound(row.sound, 0);
}

void setVertex(QuadVertex* v, Fixed x, Fixed y) {
    v->x = x.toFloat();
    v->y = y.toFloat();
}

void copyVertex(QuadVertex* to, const QuadVertex* from) {
    to->x = from->x;
    to->y = from->y;
}

}  // namespace

// Burst

void EfcBurst::spawn(Fixed x, Fixed y, const ObjectTypeRecord* link, Fixed p0, Fixed p1, Fixed p2,
                     int extra) {
    Efc::spawn(x, y, link, p0, p1, p2, extra);
    frame_ = 0;
    peakAlpha_ = 255;
    setSize(Fixed{}, Fixed{});
    switch (p2.toInt()) {
        case 0:
            setColor(Color(0, 255, 255, 255));
            break;
        case 1:
            setColor(Color(0, 255, 255, 160));
            break;
        case 2:
            setColor(Color(0, 255, 160, 255));
            break;
        default:
            break;  // keeps the colour it had
    }
    setLayer(kBurstLayer);
    setUV(rowOf(link_).uv, false);
    updateVertices();
    playRowSound(field_, rowOf(link_));
}

bool EfcBurst::update() {
    // A duration below one frame is one frame (no division by zero).
    const int d = std::max(param(0).toInt(), 1);
    const int64_t s = param(1).toInt();
    // Within the duration the side stays within S, so it fits an int.
    const int64_t left = std::max(d - frame_, 0);
    const int64_t run = std::min(frame_, d);
    const auto side = static_cast<int32_t>(params_[2].raw == 0 ? s * run / d : s * left / d);
    const int64_t alpha = frame_ < 3 ? peakAlpha_ * frame_ / 3 : left * peakAlpha_ / d;
    setSize(Fixed::fromInt(side), Fixed::fromInt(side));
    setAlpha(static_cast<int>(std::clamp<int64_t>(alpha, 0, 255)));
    updateVertices();
    ++frame_;
    return frame_ >= d;
}

void EfcBurst::hashState(StateHash& h) const {
    Efc::hashState(h);
    h.add(frame_);
    h.add(peakAlpha_);
}

// Laser

int EfcLaser::area() const { return (param(1) * param(2)).toInt(); }

void EfcLaser::spawn(Fixed x, Fixed y, const ObjectTypeRecord* link, Fixed p0, Fixed p1, Fixed p2,
                     int extra) {
    setSize(Fixed{}, height());
    Efc::spawn(x, y, link, p0, p1, p2, extra);
    setColor(colorWhite);
    setLayer(rowOf(link_).layer);
    playRowSound(field_, rowOf(link_));
}

void EfcLaser::setLink(const ObjectTypeRecord* link) {
    Efc::setLink(link);
    setUV(rowOf(link_).uv, false);
    buildBeam();
}

void EfcLaser::setParam(int i, Fixed v) {
    Efc::setParam(i, v);
    buildBeam();
}

void EfcLaser::buildBeam() {
    const Fixed a = mirrorAngle(mirroredSide(field_), param(0));
    const Fixed c = fixedCos(a);
    const Fixed s = fixedSin(a);
    const Fixed len = param(1);
    const Fixed mx = x() + c * len / 2;
    const Fixed my = y() + s * len / 2;
    const int hl = (-(len * kBeamOvershoot) / 2).toInt();
    const int hw = (-param(2) / 2).toInt();
    const Fixed x0 = mx + (c * hl - s * hw), y0 = my + (s * hl + c * hw);
    const Fixed x1 = mx + (c * hl + s * hw), y1 = my + (s * hl - c * hw);
    setVertex(vertex(0), x0, y0);
    setVertex(vertex(1), x1, y1);
    setVertex(vertex(2), mx * 2 - x1, my * 2 - y1);
    setVertex(vertex(3), mx * 2 - x0, my * 2 - y0);
    radiusAdd_ = (param(2) * rowOf(link_).elongation).toInt();
    const Fixed back = Fixed::fromInt(360) - a;
    hitCos_ = fixedCos(back);
    hitSin_ = fixedSin(back);
}

int EfcLaser::hitTest(const Bullet* target, int r) const {
    if (radiusAdd_ == 0) return 0;
    // The angle only changes through setParam and setLink, which rebuild the beam.
    const Fixed c = hitCos_;
    const Fixed s = hitSin_;
    const Fixed dx = target->x() - x();
    const Fixed dy = target->y() - y();
    const int along = (c * dx - s * dy).toInt();
    const int64_t across = std::abs(static_cast<int64_t>((s * dx + c * dy).toInt()));
    const bool hit =
        across < static_cast<int64_t>(radiusAdd_) + r && along >= 0 && along < param(1).toInt();
    return hit ? rowOf(link_).hitPoints : 0;
}

// Snake

int EfcSnake::area() const { return (param(2) * param(2)).toInt(); }

Fixed EfcSnake::divisor() const {
    // A snake needs at least one further segment to divide by; fewer counts as one.
    return param(1).toInt() < 1 ? Fixed::fromInt(1) : param(1);
}

void EfcSnake::spawnSegment(Fixed x, Fixed y, const ObjectTypeRecord* link, Fixed p0, Fixed p1,
                            Fixed p2, int index, Fixed& bx, Fixed& by) {
    segmentIndex_ = index;
    following_ = nullptr;
    if (pool_ != nullptr) pool_->invalidateHits();
    Efc::spawn(x, y, link, p0, p1, p2, index);
    const Fixed a = mirrorAngle(mirroredSide(field_), p0);
    const Fixed wc = p2 * fixedCos(a);
    const Fixed ws = p2 * fixedSin(a);
    setVertex(vertex(2), x - ws, y + wc);
    setVertex(vertex(3), x + ws, y - wc);
    const Fixed n = divisor();
    bx = x - wc / n;
    by = y - ws / n;
    setVertex(vertex(0), bx - ws, by + wc);
    setVertex(vertex(1), bx + ws, by - wc);
    setColor(colorWhite);
    setLayer(rowOf(link_).layer);
}

void EfcSnake::spawn(Fixed x, Fixed y, const ObjectTypeRecord* link, Fixed p0, Fixed p1, Fixed p2,
                     int extra) {
    Fixed bx, by;
    spawnSegment(x, y, link, p0, p1, p2, extra, bx, by);
    // The segments behind, head first into the pool, each starting at the back point of the
    // one before. A loop, not nested spawns: a chain can be 5,000 long.
    const int last = p1.toInt();
    EfcSnake* prev = this;
    while (pool_ != nullptr && prev->segmentIndex_ < last) {
        auto* seg = static_cast<EfcSnake*>(pool_->take());
        Fixed nbx, nby;
        seg->spawnSegment(bx, by, link, p0, p1, p2, prev->segmentIndex_ + 1, nbx, nby);
        prev->following_ = seg;
        prev = seg;
        bx = nbx;
        by = nby;
    }
    // Sounds and showing go tail first, so the head lies on top of its layer's chain (the
    // pool shows the head itself). Walk the chain reversed, restoring it on the way.
    EfcSnake* reversed = nullptr;
    for (EfcSnake* s = following_; s != nullptr;) {
        EfcSnake* next = s->following_;
        s->following_ = reversed;
        reversed = s;
        s = next;
    }
    EfcSnake* restored = nullptr;
    for (EfcSnake* s = reversed; s != nullptr;) {
        EfcSnake* next = s->following_;
        playRowSound(field_, rowOf(link_));
        s->show();
        s->following_ = restored;
        restored = s;
        s = next;
    }
    following_ = restored;
    playRowSound(field_, rowOf(link_));
}

void EfcSnake::release() {
    for (EfcSnake* s = this; s != nullptr; s = s->following_) s->free_ = true;
}

void EfcSnake::setLink(const ObjectTypeRecord* link) {
    Efc::setLink(link);
    if (pool_ != nullptr) pool_->invalidateHits();
    const ObjectTypeRecord& row = rowOf(link_);
    setUV(row.uv, false);
    // The head shows the last slice of the texture, each following segment the one before.
    const Fixed n = divisor();
    const float du = (row.uv.right - row.uv.left) / n.toFloat();
    const float front = row.uv.right - static_cast<float>(segmentIndex_) * du;
    vertex(2)->u = vertex(3)->u = front;
    vertex(0)->u = vertex(1)->u = front - du;
    // Largest at the head, 0 from the middle segment on; a row without a hit box never hits.
    if (row.hitFactor == 0) {
        radiusAdd_ = 0;
        return;
    }
    const Fixed factor = (n - segmentIndex_) * 2 / n - 1;
    const int r = (param(2) * factor * row.elongation / row.hitFactor).toInt();
    radiusAdd_ = std::max(r, 0);
}

int EfcSnake::hitTest(const Bullet* target, int r) const {
    if (radiusAdd_ == 0) return 0;
    return closerThan(target, r + radiusAdd_) ? 1 : 0;
}

void EfcSnake::shiftEdges() {
    copyVertex(vertex(0), vertex(2));
    copyVertex(vertex(1), vertex(3));
}

void EfcSnake::move(Fixed dx, Fixed dy) {
    if (pool_ != nullptr) pool_->invalidateHits();
    shiftEdges();
    if (following_ != nullptr) following_->followPrevious(*this);
    params_[0] = angleOf(dy, dx);
    addPos(dx, dy);
    const Fixed wc = param(2) * fixedCos(params_[0]);
    const Fixed ws = param(2) * fixedSin(params_[0]);
    setVertex(vertex(2), x() - ws, y() + wc);
    setVertex(vertex(3), x() + ws, y() - wc);
}

void EfcSnake::followPrevious(const EfcSnake& p) {
    if (pool_ != nullptr) pool_->invalidateHits();
    // Front to back in one pass: each segment takes the place its predecessor had, carried
    // along before it is overwritten.
    Fixed px = p.x();
    Fixed py = p.y();
    const EfcSnake* prev = &p;
    for (EfcSnake* s = this; s != nullptr; prev = s, s = s->following_) {
        s->shiftEdges();
        const Fixed sx = s->x();
        const Fixed sy = s->y();
        s->setPos(px, py);
        copyVertex(s->vertex(2), prev->vertex(0));
        copyVertex(s->vertex(3), prev->vertex(1));
        px = sx;
        py = sy;
    }
}

void EfcSnake::hashState(StateHash& h) const {
    Efc::hashState(h);
    h.add(segmentIndex_);
    h.add(following_ != nullptr);
}
