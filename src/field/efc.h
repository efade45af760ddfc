// Base of the effects a field's objects carry: bursts, lasers and snake segments. Each kind
// overrides the slots it needs; the pools (field_parts.h) hand them out and take them back.
#pragma once

#include <array>

#include "core/fixed.h"
#include "field/object_type.h"
#include "gfx/sprite.h"

class Bullet;
class PlayField;
class StateHash;

class Efc : public Sprite {
public:
    static constexpr int kParamCount = 3;

    Efc(PlayField* field, SpriteBatch* batch) : Sprite(batch), field_(field) {}

    // One frame; true when finished. The base reports a released effect as finished.
    virtual bool update() { return free_; }
    virtual void spawn(Fixed x, Fixed y, const ObjectTypeRecord* link, Fixed p0, Fixed p1, Fixed p2,
                       int extra);
    virtual void release() { free_ = true; }
    virtual void setLink(const ObjectTypeRecord* link) { link_ = link; }
    virtual void setParam(int i, Fixed v);
    // Hit value against a target of radius r: the base is 1 inside r + radiusAdd, else 0.
    virtual int hitTest(const Bullet* target, int r) const;
    virtual void move(Fixed dx, Fixed dy) { Sprite::move(dx, dy); }

    // Parameter i, 0 outside 0..2 (scripts pass any index).
    Fixed param(int i) const {
        return (i >= 0 && i < kParamCount) ? params_[static_cast<size_t>(i)] : Fixed{};
    }
    // Through the virtual setParam, so a laser rebuilds its beam.
    void addParam(int i, Fixed d) { setParam(i, param(i) + d); }
    bool isFree() const { return free_; }
    void setFree(bool f) { free_ = f; }
    int radiusAdd() const { return radiusAdd_; }
    const ObjectTypeRecord* link() const { return link_; }
    PlayField* field() const { return field_; }

    // The object holding this effect as its child, so that a pool recycling a finished
    // effect can clear that object's child instead of leaving it pointing at a reused one.
    void setOwner(Bullet* owner) { owner_ = owner; }
    Bullet* owner() const { return owner_; }
    // The pool calls this when it takes the effect back: the owner, if it still holds this
    // effect, lets go of it.
    void detachFromOwner();

    // Everything that is game state, for the per-frame hash.
    virtual void hashState(StateHash& h) const;

protected:
    bool free_ = true;
    PlayField* field_;
    const ObjectTypeRecord* link_ = nullptr;
    int radiusAdd_ = 0;
    std::array<Fixed, kParamCount> params_{};
    Bullet* owner_ = nullptr;
};
