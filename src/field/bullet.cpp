/*
 * Advances a field object one frame at a time through a handler picked by its state. Normal
 * objects animate, apply timed turns and speed changes and end off screen; the other states chase
 * a target, fade out, fly to the opposing player or fall as particles. Killing, cancelling or
 * turning an object into a particle switches the state and loads the shared counters and deltas
 * with new meanings, so those must be set after any change of type. When a frame reports true the
 * object is finished and is due for release().
 */
#include "field/bullet.h"

#include <cstdlib>

#include "core/trig.h"
#include "field/efc.h"
#include "field/play_field.h"
#include "field/state_hash.h"
#include "script/i_controller.h"

namespace {

constexpr int kTextureWidth = 1024;  // animation strips step across the sprite texture
constexpr int kRowExplosion = 280;
constexpr int kRowCancelItem = 340;
constexpr int kSoundTargetDown = 33;
constexpr int kSoundItem = 23;

}  // namespace

// Indexed by state_, so the order must match enum State.
const Bullet::Handler Bullet::kHandlers[kStateCount] = {
    &Bullet::updateNormal, &Bullet::updateHoming,   &Bullet::updateVanishing,
    &Bullet::updateItem,   &Bullet::updateParticle,
};

// Starting on row 0 gives row_ a record to read before init() picks the real type.
Bullet::Bullet(PlayField* field, SpriteBatch* batch)
    : Sprite(batch), field_(field), row_(field->objectType(0)) {}

bool Bullet::mirrored() const { return field_->mirrored(); }

Fixed Bullet::heading() const { return mirrorAngle(mirrored(), angle_); }

int Bullet::typeIndex() const { return field_->objectTypeIndex(row_); }

UvRect Bullet::frameUv(int k) const {
    return row_->uv.offset(kTextureWidth, fxm::mulInt(k, row_->width), 0);  // rows are not checked
}

// Restarts a used object. The controller and child pointers are dropped, not released, so
// release() has to come before reuse.
void Bullet::init(Fixed x, Fixed y, int type, Fixed angle, Fixed speed) {
    controller_ = nullptr;
    child_ = nullptr;
    gone_ = false;
    changing_ = false;
    callDepth_ = 0;
    speedFrames_ = 0;
    turnFrames_ = 0;
    moveFrames_ = 0;
    speed_ = Fixed{};
    angle_ = Fixed{};
    graphicAngle_ = Fixed{};
    // Cleared before setType(), which sets a spin only for rows with animFrames -1 and otherwise
    // leaves the old one.
    spin_ = Fixed{};
    state_ = kNormal;
    setPos(x, y);
    setColor(colorWhite);
    setType(type);
    const int hp = row_->hitPoints;
    setHitPoints(hp < 0 ? fxm::neg(hp) : hp);  // the rows are not checked: no abs(INT_MIN)
    // The layer changes only while hidden; a batch that was not emptied keeps its chains.
    hide();
    setLayer(row_->layer);
    setAngleSpeed(angle, speed);
    show();
}

void Bullet::setType(int type) {
    row_ = field_->objectType(type);
    setSize(Fixed::fromInt(row_->width), Fixed::fromInt(row_->height));
    // Rows of mode 2 are turned to the heading, which is already mirrored, so they are not flipped
    // as well.
    facing_ = row_->rotationMode != 2 && mirrored();
    setUV(row_->uv, facing_);
    if (row_->rotationMode == 0) updateVertices();
    switch (row_->animFrames) {
        case 0:
            animStep_ = nullptr;
            break;
        case -5:
            animStep_ = &Bullet::animNone;
            break;
        case -1:
            // updateNormal() applies the facing sign again: while facing_ stays the same, an
            // interval of 3 turns the picture by -3 degrees a frame on both sides.
            spin_ = Fixed::fromInt(facing_ ? row_->animInterval : fxm::neg(row_->animInterval));
            animStep_ = nullptr;
            break;
        default:
            animStep_ = &Bullet::animStep;
            break;
    }
    animFrame_ = 0;
    animCounter_ = 0;
}

// angle_ stays in the scripts' convention while the velocity is in screen terms: on side 1 an
// angle of 30 moves along 150.
void Bullet::setVelocity() {
    const Fixed h = heading();
    vx_ = speed_ * fixedCos(h);
    vy_ = speed_ * fixedSin(h);
}

void Bullet::setAngleSpeed(Fixed angle, Fixed speed) {
    angle_ = angle;
    speed_ = speed;
    setVelocity();
    // At -1 hit points the velocity still changes but the picture is left alone.
    if (hitPoints_ == -1) return;
    if (row_->rotationMode == 1) {
        const Fixed h = heading();
        // Flips the picture for leftward headings: 100 gives 190 and flips, 80 gives 170 and does
        // not, 270 wraps to 0 and does not.
        facing_ = (h.toInt() + 90) % 360 >= 180;
        setUV(frameUv(std::abs(animFrame_)), facing_);
        rotate(graphicAngle_);
    } else if (row_->rotationMode == 2) {
        rotate(heading());
    }
}

void Bullet::setSize(Fixed w, Fixed h) {
    Sprite::setSize(w, h);
    // The hit area follows the width, so it also changes while an object grows or shrinks: width
    // 32 with factor 0.25 gives 8.
    hitRadius_ = (w * row_->hitFactor).toInt();
}

void Bullet::move(Fixed dx, Fixed dy) {
    Sprite::move(dx, dy);
    if (child_ != nullptr) child_->move(dx, dy);
}

bool Bullet::update() { return (this->*kHandlers[state_])(); }

bool Bullet::updateNormal() {
    if (animStep_ != nullptr) (this->*animStep_)();
    if (spin_ != 0) {
        graphicAngle_ = normalizeAngle(graphicAngle_ + spin_ * (facing_ ? -1 : 1));
        if (row_->rotationMode < 2) {
            rotate(graphicAngle_);
        } else {
            rotate3(graphicAngle_, Fixed::fromInt(60), heading());
        }
    }
    if (changing_) {
        // The last frame stops the object: a count of 3 adds speedDelta_ twice, then sets the
        // speed to 0.
        if (moveFrames_ != 0) {
            --moveFrames_;
            setAngleSpeed(angle_, moveFrames_ == 0 ? Fixed{} : speed_ + speedDelta_);
        }
        if (turnFrames_ != 0) {
            --turnFrames_;
            setAngleSpeed(normalizeAngle(angle_ + angleDelta_), speed_);
        }
        if (speedFrames_ != 0) {
            --speedFrames_;
            setAngleSpeed(angle_, speed_ + speedDelta_);
        }
        // onReturn() only lowers callDepth_, so the flag falls here. Until then an object off
        // screen is kept, which lets a script bring it back.
        changing_ = callDepth_ > 0 || turnFrames_ != 0 || speedFrames_ != 0;
    } else if (row_ == field_->objectType(0) || !isOnScreen()) {
        // Judged on the flag as it stood before this frame's recount.
        markGone();
    }
    move(vx_, vy_);
    // markGone() clears changing_, so an object marked above finishes in this same frame.
    return isGone() && !changing_;
}

bool Bullet::updateHoming() {
    PlayField* o = field_->other();
    int d = 0;
    const Bullet* t = o != nullptr ? o->nearestTarget(x(), y(), &d) : nullptr;
    if (t != nullptr) {
        const Fixed h = heading();
        Fixed diff = t->angleFrom(this) - h;
        // Takes the shorter way round: heading 350 and target 10 differ by -340, which becomes 20.
        if (diff <= -180) diff += Fixed::fromInt(360);
        if (diff >= 180) diff -= Fixed::fromInt(360);
        // Turns more gently as d grows: below 14000 the whole difference is taken at once, at
        // 28000 a third of it.
        const Fixed turn = diff / (d / 14000 + 1);
        // h + turn is a screen angle; mirroring it gives the script angle that setAngleSpeed()
        // mirrors back.
        setAngleSpeed(normalizeAngle(mirrorAngle(mirrored(), h + turn)), Fixed::fromInt(10));
    } else {
        // Without a target the object flies straight on, and the off-screen test applies again
        // from the next frame.
        state_ = kNormal;
    }
    move(vx_, vy_);
    if (animStep_ != nullptr) (this->*animStep_)();
    return isGone() && !changing_;
}

bool Bullet::updateVanishing() {
    setSize(width() + angleDelta_, height() + speedDelta_);
    setAlpha(alpha() - animFrame_);
    rotate(heading());
    move(vx_, vy_);
    --animCounter_;
    return animCounter_ <= 0;
}

bool Bullet::updateItem() {
    PlayField* o = field_->other();
    PlayerCore* p = o != nullptr ? o->player() : nullptr;
    // With no player to fly to, the item drifts on and does not finish.
    if (p == nullptr) {
        move(vx_, vy_);
        return false;
    }
    setAngleSpeed(mirrorAngle(mirrored(), p->angleFrom(this)), Fixed::fromInt(7));
    move(vx_, vy_);
    if (spin_ != 0) {
        graphicAngle_ = normalizeAngle(graphicAngle_ + spin_);
        rotate(graphicAngle_);
    }
    if (isWithin(p, 8)) {
        p->addScore(row_->score);
        field_->playSound(kSoundItem, 0);
        return true;
    }
    return false;
}

bool Bullet::updateParticle() {
    setSize(width() + angleDelta_, height() + speedDelta_);
    updateVertices();
    setAlpha(alpha() - animFrame_);
    // Raw 102 is about 0.1, added to the downward speed every frame. angle_ and speed_ do not
    // follow this change.
    vy_ += Fixed::fromRaw(102);
    move(vx_, vy_);
    --animCounter_;
    return animCounter_ <= 0;
}

void Bullet::animStep() {
    ++animCounter_;
    // With 4 frames and an interval of 5, each picture stays for 5 updates and the strip repeats
    // after 20.
    if (animCounter_ == row_->animInterval) {
        animCounter_ = 0;
        ++animFrame_;
        if (animFrame_ == row_->animFrames) animFrame_ = 0;
        setUV(frameUv(animFrame_), facing_);
    }
}

void Bullet::release() {
    if (controller_ != nullptr) controller_->release();
    hide();
    releaseChild();
}

void Bullet::kill(int type, int size, bool runFinal, bool explode) {
    // A second kill would restart the fade and could run the controller's final part again.
    if (state_ == kVanishing) return;
    releaseChild();
    setHitPoints(0);
    markGone();
    if (runFinal && controller_ != nullptr) controller_->finish();
    state_ = kVanishing;
    if (explode) {
        // Reads the dying object's row, so it must come before setType() replaces it.
        if (row_->hitPoints > 0) {
            field_->spawnParticles(x(), y(), 16, Fixed::fromInt(2), Color(120, 240, 200, 96));
        }
        setType(type);
        setSize(Fixed{}, Fixed{});
        setColor(colorWhite);
        vx_ = vy_ = Fixed{};
        // setType() zeroes both counters, so they are set after it. An alpha of 255 gives a step
        // of 12 and leaves 15 after 20 frames, while the size grows from 0 to about the requested
        // one.
        animCounter_ = 20;
        animFrame_ = alpha() / 20;
        angleDelta_ = speedDelta_ = Fixed::fromInt(size) / 20;
    } else {
        // Keeps its picture and velocity, and grows to about double size over 15 frames.
        animCounter_ = 15;
        animFrame_ = alpha() / 15;
        angleDelta_ = width() / 15;
        speedDelta_ = height() / 15;
    }
}

void Bullet::damage(int n) {
    hitPoints_ = fxm::sub(hitPoints_, n);
    if (hitPoints_ > 0) return;
    PlayField* o = field_->other();
    // The score is read before kill() switches to the explosion's row.
    if (o != nullptr) o->player()->countKill(row_->score);
    hitPoints_ = 0;
    kill(kRowExplosion, 128, true, true);
    field_->playSound(kSoundTargetDown, 0);
}

void Bullet::cancelToItem() {
    releaseChild();
    setHitPoints(0);
    markGone();
    state_ = kItem;
    // The row drawn here also sets the score that updateItem() pays out.
    setType(kRowCancelItem + (field_->rand(Fixed::fromInt(4)) - 0.5).toInt());
}

void Bullet::becomeParticle(Color c) {
    state_ = kParticle;
    setColor(c);
    // Over 60 frames the size shrinks by about 12. The alpha step is a whole number: 96 loses 1 a
    // frame and ends at 36, and below 60 it does not fade.
    angleDelta_ = speedDelta_ = Fixed::fromInt(-12) / 60;
    animFrame_ = c.a / 60;
    animCounter_ = 60;
}

void Bullet::attachEfc(int kind, int type, Fixed p0, Fixed p1, Fixed p2) {
    // Spawned before the old child is released, so a failed spawn leaves the old effect attached.
    Efc* e = field_->spawnEfcOfType(x(), y(), kind, type, p0, p1, p2, 0);
    if (e == nullptr) return;
    releaseChild();
    child_ = e;
    e->setOwner(this);
}

void Bullet::releaseChild() {
    if (child_ == nullptr) return;
    Efc* e = child_;
    // Both links are cut before release(), so a forgetChild() call during it would find nothing to
    // clear.
    child_ = nullptr;
    e->setOwner(nullptr);
    e->release();
}

void Bullet::setChildType(int type) {
    if (child_ != nullptr) child_->setLink(field_->objectType(type));
}

bool Bullet::hitTest(const Bullet* other) const {
    if (hitRadius_ == 0) return false;
    // Only this object's elongation counts; the other one is treated as round.
    if (row_->elongation == 0) return closerThan(other, other->hitRadius_ + hitRadius_);
    const Fixed denom = height() * row_->elongation;
    if (denom.raw == 0) return false;  // squashed flat: no area to hit
    const Fixed h = heading();
    const Fixed c = fixedCos(h);
    const Fixed s = fixedSin(h);
    const Fixed dx = other->x() - x();
    const Fixed dy = other->y() - y();
    // Splits the offset into parts along and across the heading, so the stretched area turns with
    // the object.
    const Fixed along = dx * c + dy * s;
    // With radius 8, height 8 and elongation 0.5, k is 2: an offset of 6 across counts as 12,
    // which narrows the area sideways.
    const Fixed k = Fixed::fromInt(hitRadius_) / denom;
    const Fixed across = (dy * c - dx * s) * k;
    const Fixed r = Fixed::fromInt(other->hitRadius_ + hitRadius_);
    // Points inside the circle have a sum of at most about 1.42 r, so no hit is lost, and far
    // offsets are dropped before squaring could overflow.
    if (!(fixedAbs(along) + fixedAbs(across) < r * 2)) return false;
    return along * along + across * across <= r * r;
}

IScriptHost* Bullet::createChild(int type) {
    return field_->spawnBullet(x(), y(), type, Fixed{}, Fixed{});
}

Fixed Bullet::callNative(int index, const Fixed* args) {
    // A negative index becomes a huge unsigned one, so a single comparison rejects both ends and
    // the call gives 0.
    const auto i = static_cast<unsigned>(index);
    if (i >= static_cast<unsigned>(Rindel::kNativeCount)) return Fixed{};
    const NativeFn fn = kNatives[i];
    return (this->*fn)(args);
}

// The order and width of these words are part of the digest: adding, removing or moving one
// changes the values, and lists recorded earlier no longer match.
void Bullet::hashState(StateHash& h) const {
    h.add(static_cast<int32_t>(poolIndex));
    h.add(typeIndex());
    h.add(state_);
    h.add(x());
    h.add(y());
    h.add(vx_);
    h.add(vy_);
    h.add(angle_);
    h.add(speed_);
    h.add(width());
    h.add(height());
    h.add(graphicAngle_);
    h.add(spin_);
    h.add(angleDelta_);
    h.add(speedDelta_);
    h.add(hitPoints_);
    h.add(hitRadius_);
    h.add(facing_);
    h.add(gone_);
    h.add(changing_);
    h.add(callDepth_);
    h.add(moveFrames_);
    h.add(turnFrames_);
    h.add(speedFrames_);
    h.add(animFrame_);
    h.add(animCounter_);
    h.add(alpha());
    // Pointers differ between builds and runs, so the step is hashed as a code and the child and
    // controller only as present or not.
    h.add(static_cast<int32_t>(animStep_ == nullptr ? 0 : animStep_ == &Bullet::animNone ? 1 : 2));
    h.add(child_ != nullptr);
    h.add(controller_ != nullptr);
    if (controller_ != nullptr) {
        for (int i = 0; i < 64; ++i) h.add(*controller_->varSlot(i));
    }
}
