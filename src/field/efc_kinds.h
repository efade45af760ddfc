// The three effects of a field's pools: the burst that grows or shrinks and fades, the
// straight laser beam, and the snake, a chain of segments trailing behind its owner.
#pragma once

#include "field/efc.h"

class EfcPool;

// Kind 0. Parameters: duration D in frames, size S in pixels, colour kind K.
class EfcBurst final : public Efc {
public:
    using Efc::Efc;

    // Finished after its duration whether released or not.
    bool update() override;
    void spawn(Fixed x, Fixed y, const ObjectTypeRecord* link, Fixed p0, Fixed p1, Fixed p2,
               int extra) override;
    void hashState(StateHash& h) const override;

    int frame() const { return frame_; }

private:
    int frame_ = 0;
    int peakAlpha_ = 255;
};

// Kind 1. Parameters: angle (script convention), length L, width W.
class EfcLaser final : public Efc {
public:
    using Efc::Efc;

    int area() const override;
    void spawn(Fixed x, Fixed y, const ObjectTypeRecord* link, Fixed p0, Fixed p1, Fixed p2,
               int extra) override;
    void setLink(const ObjectTypeRecord* link) override;
    void setParam(int i, Fixed v) override;
    // The row's hit points when the target lies on the beam, else 0.
    int hitTest(const Bullet* target, int r) const override;

private:
    void buildBeam();

    // cos and sin of 360 - the screen angle, for the hit test; rebuilt with the beam.
    Fixed hitCos_{}, hitSin_{};
};

// Kind 2. Parameters: heading (script convention at spawn, then the screen angle of the last
// movement), number N of further segments, half-width W. extra at spawn is the segment index.
class EfcSnake final : public Efc {
public:
    EfcSnake(PlayField* field, SpriteBatch* batch, EfcPool* pool)
        : Efc(field, batch), pool_(pool) {}

    int area() const override;
    // Builds the whole chain behind the head in one go, without nesting.
    void spawn(Fixed x, Fixed y, const ObjectTypeRecord* link, Fixed p0, Fixed p1, Fixed p2,
               int extra) override;
    // Releases the following segments too.
    void release() override;
    void setLink(const ObjectTypeRecord* link) override;
    // A segment whose radius is 0 (the back half) never hits.
    int hitTest(const Bullet* target, int r) const override;
    // The chain trails behind: every segment takes its predecessor's previous place.
    void move(Fixed dx, Fixed dy) override;
    // One segment's step behind p, which has not moved yet; the rest of the chain follows.
    void followPrevious(const EfcSnake& p);
    void hashState(StateHash& h) const override;

    EfcSnake* following() const { return following_; }
    int segmentIndex() const { return segmentIndex_; }

private:
    // Spawn steps of this one segment; (bx, by) is its back point, where the next one starts.
    void spawnSegment(Fixed x, Fixed y, const ObjectTypeRecord* link, Fixed p0, Fixed p1, Fixed p2,
                      int index, Fixed& bx, Fixed& by);
    // N for the divisions: at least one segment.
    Fixed divisor() const;
    // The back edge takes the front edge.
    void shiftEdges();

    EfcSnake* following_ = nullptr;
    int segmentIndex_ = 0;
    EfcPool* pool_;
};
