// The 56 natives scripts call on their objects, dispatched by the index the compiler took
// from the same table (script/natives.h). Every native answers one Fixed.
#include <algorithm>

#include "core/trig.h"
#include "field/bullet.h"
#include "field/efc.h"
#include "field/play_field.h"

namespace {

constexpr Fixed kTrue = Fixed::fromInt(1);
constexpr Fixed truth(bool b) { return b ? kTrue : Fixed{}; }
bool isTypeNumber(int t) { return t >= 0 && t < kObjectTypeCount; }
bool isParamIndex(int i) { return i >= 0 && i < Efc::kParamCount; }

}  // namespace

// The macro ignores the index argument, so an entry's place in RINDEL_NATIVES alone decides which
// number reaches it; reordering that list changes what a compiled script calls. A list longer than
// kNativeCount does not compile, and a shorter one leaves null pointers at the end.
const Bullet::NativeFn Bullet::kNatives[Rindel::kNativeCount] = {
#define VELKO_NATIVE_ENTRY(e, name, index, argc) &Bullet::native##e,
    RINDEL_NATIVES(VELKO_NATIVE_ENTRY)
#undef VELKO_NATIVE_ENTRY
};

const Bullet* Bullet::target() const {
    // Looked up on each call and null while the field has no opponent, so a caller has to test the
    // result.
    const PlayField* o = field_->other();
    return o != nullptr ? o->player() : nullptr;
}

// A target without a hit box (the scripted opponent before its script sets a row) is at the
// middle of the right half.
Fixed Bullet::targetX() const {
    const Bullet* t = target();
    // The fallback is already in the script's view and is therefore not mirrored: both sides read
    // 480.
    if (t == nullptr || t->row_->hitFactor == 0) return Fixed::fromInt(480);
    return mirrorX(mirrored(), t->x());
}

Fixed Bullet::targetY() const {
    const Bullet* t = target();
    if (t == nullptr || t->row_->hitFactor == 0) return Fixed::fromInt(240);
    return t->y();
}

// Scripts work in one view for both sides. Horizontal positions pass through the mirroring on
// their way in or out, while vertical ones are the same in both views.
Fixed Bullet::scriptX() const { return mirrorX(mirrored(), x()); }

Fixed Bullet::nativeVanish(const Fixed*) {
    setHitPoints(0);
    markGone();
    return Fixed{};
}

Fixed Bullet::nativeSetType(const Fixed* a) {
    setType(a[0].toInt());
    return Fixed{};
}

Fixed Bullet::nativeGetType(const Fixed*) { return Fixed::fromInt(typeIndex()); }

Fixed Bullet::nativeSetChildType(const Fixed* a) {
    const int t = a[0].toInt();
    if (isTypeNumber(t)) setChildType(t);
    return Fixed{};
}

// Turns the destination into a distance and leaves the rest to nativeMoveBy. Going from 100 to 160
// passes on a dx of 60. The answer is the whole frame count, where nativeMoveBy answers 0.
Fixed Bullet::nativeMoveTo(const Fixed* a) {
    const Fixed dx = a[1] - scriptX();
    const Fixed dy = a[2] - y();
    const Fixed by[3] = {a[0], dx, dy};
    nativeMoveBy(by);
    return Fixed::fromInt(a[0].toInt());
}

// Covers the distance at constant speed. With dx 60, dy 80 and 20 frames the step is (3, 4), which
// sets speed 5. Zero frames means the whole distance at once.
Fixed Bullet::nativeMoveBy(const Fixed* a) {
    moveFrames_ = a[0].toInt();
    Fixed dx = a[1];
    Fixed dy = a[2];
    if (moveFrames_ != 0) {
        dx /= moveFrames_;
        dy /= moveFrames_;
        setAngleSpeed(angleOf(dy, dx), fixedSqrt(dx * dx + dy * dy));
        // A turn or speed change still running would bend the straight path or alter its length,
        // so both are cancelled.
        speedDelta_ = Fixed{};
        angleDelta_ = Fixed{};
        speedFrames_ = 0;
        turnFrames_ = 0;
    } else {
        // A direct move works on the real position, so dx leaves the script's view here; the
        // branch above hands over its angle unmirrored.
        move(mirrorSign(mirrored(), dx), dy);
    }
    return Fixed{};
}

Fixed Bullet::nativeGlideTo(const Fixed* a) {
    const Fixed by[3] = {a[0], a[1] - scriptX(), a[2] - y()};
    return nativeGlideBy(by);
}

Fixed Bullet::nativeGlideBy(const Fixed* a) {
    moveFrames_ = a[0].toInt();
    const Fixed dx = a[1];
    const Fixed dy = a[2];
    if (moveFrames_ != 0) {
        // A speed falling evenly from v to 0 over n frames covers v * n / 2, so the start is twice
        // the mean speed. For 100 pixels in 20 frames, v is 10 and speedDelta_ is -0.5.
        const Fixed v = fixedSqrt(dx * dx + dy * dy) * 2 / moveFrames_;
        speedDelta_ = (-v) / moveFrames_;
        setAngleSpeed(angleOf(dy, dx), v);
    } else {
        move(mirrorSign(mirrored(), dx), dy);
    }
    speedFrames_ = 0;
    turnFrames_ = 0;
    return Fixed{};
}

Fixed Bullet::nativeTurnTo(const Fixed* a) {
    turnFrames_ = a[0].toInt();
    if (turnFrames_ != 0) {
        // Picks the shorter way round. From 350 to 10 the difference is -340, which becomes 20;
        // over 10 frames that is 2 degrees each.
        Fixed diff = a[1] - angle_;
        if (diff <= -180) {
            diff += Fixed::fromInt(360);
        } else if (diff >= 180) {
            diff -= Fixed::fromInt(360);
        }
        angleDelta_ = diff / turnFrames_;
        setAngleSpeed(angle_, speed_);
        changing_ = true;
    } else {
        setAngleSpeed(normalizeAngle(a[1]), speed_);
    }
    return Fixed{};
}

// The amount is used as given, without looking for the shorter way, so 720 over 60 frames means
// two full turns at 12 degrees a frame.
Fixed Bullet::nativeTurnBy(const Fixed* a) {
    turnFrames_ = a[0].toInt();
    if (turnFrames_ != 0) {
        angleDelta_ = a[1] / turnFrames_;
        changing_ = true;
    } else {
        setAngleSpeed(normalizeAngle(angle_ + a[1]), speed_);
    }
    return Fixed{};
}

Fixed Bullet::nativeAccelTo(const Fixed* a) {
    speedFrames_ = a[0].toInt();
    if (speedFrames_ != 0) {
        // In the smallest units of Fixed, going from 0 to 100 in 30 frames gives steps of 3, which
        // add up to 90; the speed therefore starts at 10.
        speedDelta_ = (a[1] - speed_) / speedFrames_;
        // The remainder of the division at once, so the counted steps end exactly at s.
        setAngleSpeed(angle_, a[1] - speedDelta_ * speedFrames_);
        changing_ = true;
    } else {
        setAngleSpeed(angle_, a[1]);
    }
    return Fixed{};
}

Fixed Bullet::nativeAccelBy(const Fixed* a) {
    speedFrames_ = a[0].toInt();
    if (speedFrames_ != 0) {
        // Unlike in nativeAccelTo, the remainder is not applied: 100 units over 30 frames give 30
        // steps of 3, 90 in total.
        speedDelta_ = a[1] / speedFrames_;
        changing_ = true;
    } else {
        setAngleSpeed(angle_, speed_ + a[1]);
    }
    return Fixed{};
}

// A word that names no object of this field does nothing and answers 0.
Fixed Bullet::nativeShoot(const Fixed* a) {
    // Scripts hold an object as a Fixed word. The same word is answered on success, so a script
    // can go on using it.
    Bullet* b = field_->objectOf(a[2]);
    if (b == nullptr) return Fixed{};
    b->setAngleSpeed(normalizeAngle(a[0]), a[1]);
    // The sound belongs to the type of the object being shot, not to the caller's.
    field_->playSound(b->row_->sound, field_->sidePan());
    return a[2];
}

Fixed Bullet::nativeAttachEffect(const Fixed* a) {
    const int t = a[1].toInt();
    // A type number outside the table drops the request.
    if (isTypeNumber(t)) attachEfc(a[0].toInt(), t, a[2], a[3], a[4]);
    return Fixed{};
}

Fixed Bullet::nativeReleaseChild(const Fixed*) {
    releaseChild();
    return Fixed{};
}

Fixed Bullet::nativePlaySound(const Fixed* a) {
    field_->playSound(a[0].toInt(), 0);
    return Fixed{};
}

Fixed Bullet::nativeSetChildParam(const Fixed* a) {
    const int i = a[0].toInt();
    if (child_ != nullptr && isParamIndex(i)) child_->setParam(i, a[1]);
    return Fixed{};
}

Fixed Bullet::nativeGetChildParam(const Fixed* a) {
    // The index needs no check here because Efc::param answers 0 outside its range. No child also
    // reads as 0.
    return child_ != nullptr ? child_->param(a[0].toInt()) : Fixed{};
}

Fixed Bullet::nativeAddChildParam(const Fixed* a) {
    const int i = a[0].toInt();
    if (child_ != nullptr && isParamIndex(i)) child_->addParam(i, a[1]);
    return Fixed{};
}

Fixed Bullet::nativeSetAlpha(const Fixed* a) {
    setAlpha(a[0].toInt());
    return Fixed{};
}

Fixed Bullet::nativeGetAlpha(const Fixed*) { return Fixed::fromInt(alpha()); }
Fixed Bullet::nativeZero(const Fixed*) { return Fixed{}; }
Fixed Bullet::nativeGetX(const Fixed*) { return scriptX(); }
Fixed Bullet::nativeGetY(const Fixed*) { return y(); }
Fixed Bullet::nativeTargetX(const Fixed*) { return targetX(); }
Fixed Bullet::nativeTargetY(const Fixed*) { return targetY(); }
Fixed Bullet::nativeGetWidth(const Fixed*) { return width(); }
Fixed Bullet::nativeGetHeight(const Fixed*) { return height(); }

Fixed Bullet::nativeSetSize(const Fixed* a) {
    setSize(a[0], a[1]);
    // The corners have to follow the new size. Rotation mode 2 gets them by turning to the current
    // heading.
    if (row_->rotationMode == 2) {
        rotate(heading());
    } else {
        updateVertices();
    }
    return Fixed{};
}

Fixed Bullet::nativeGetSpin(const Fixed*) { return spin_; }

Fixed Bullet::nativeSetSpin(const Fixed* a) {
    spin_ = a[0];
    return Fixed{};
}

Fixed Bullet::nativeAngleToTarget(const Fixed*) {
    // The vertical difference comes first. Both differences are in the script's view, so the angle
    // can go straight into nativeShoot or nativeTurnTo. Without a usable target it points at (480,
    // 240).
    return angleOf(targetY() - y(), targetX() - scriptX());
}

Fixed Bullet::nativeAngleTo(const Fixed* a) { return angleOf(a[1] - y(), a[0] - scriptX()); }

Fixed Bullet::nativeIsTargetWithin(const Fixed* a) {
    const Fixed d = fixedSqInt(targetX() - scriptX()) + fixedSqInt(targetY() - y());
    // Comparing squares saves the root. The test is strict: 30 across and 40 down give 2500, which
    // is not within a radius of 50.
    return truth(d < fixedSqInt(a[0]));
}

// (object, radius): the counterpart of isTargetWithin for an object the script holds.
Fixed Bullet::nativeIsObjectWithin(const Fixed* a) {
    const Bullet* b = field_->objectOf(a[0]);
    // A word that names no object reads the same as an object too far away.
    if (b == nullptr) return Fixed{};
    const Fixed d = fixedSqInt(b->scriptX() - scriptX()) + fixedSqInt(b->y() - y());
    return truth(d < fixedSqInt(a[1]));
}

Fixed Bullet::nativeIsAlive(const Fixed*) { return truth(!gone_); }
Fixed Bullet::nativeIsOnScreen(const Fixed*) { return truth(isOnScreen()); }
Fixed Bullet::nativeEdgeDistance(const Fixed*) { return Fixed::fromInt(edgeDistance()); }
Fixed Bullet::nativeGetSide(const Fixed*) { return Fixed::fromInt(field_->side()); }

Fixed Bullet::nativeSetShared(const Fixed* a) {
    field_->setSharedReg(a[0].toInt(), a[1]);
    return Fixed{};
}

Fixed Bullet::nativeGetShared(const Fixed* a) { return field_->sharedReg(a[0].toInt()); }
Fixed Bullet::nativeGetAngle(const Fixed*) { return angle_; }
Fixed Bullet::nativeGetSpeed(const Fixed*) { return speed_; }
Fixed Bullet::nativeGetVx(const Fixed*) { return vx_; }
Fixed Bullet::nativeGetVy(const Fixed*) { return vy_; }

Fixed Bullet::nativeSetVx(const Fixed* a) {
    // Only the component changes; angle_ and speed_ keep their values, so nativeGetAngle and
    // nativeGetSpeed do not show it.
    vx_ = a[0];
    return a[0];
}

Fixed Bullet::nativeSetVy(const Fixed* a) {
    vy_ = a[0];
    return a[0];
}

Fixed Bullet::nativeRand(const Fixed* a) { return field_->rand(a[0]); }
Fixed Bullet::nativeRandRange(const Fixed* a) { return field_->randRange(a[0], a[1]); }
Fixed Bullet::nativeRound(const Fixed* a) { return fixedRound(a[0]); }
Fixed Bullet::nativeAbs(const Fixed* a) { return fixedAbs(a[0]); }
// Scripts may pass angles beyond a full turn, so they are normalized first: 450 becomes 90.
Fixed Bullet::nativeSin(const Fixed* a) { return fixedSin(normalizeAngle(a[0])); }
Fixed Bullet::nativeCos(const Fixed* a) { return fixedCos(normalizeAngle(a[0])); }
Fixed Bullet::nativeAtan2(const Fixed* a) { return angleOf(a[0], a[1]); }
Fixed Bullet::nativeSqrt(const Fixed* a) { return fixedSqrt(a[0]); }

Fixed Bullet::nativeSetLife(const Fixed* a) {
    setHitPoints(a[0].toInt());
    // Reads the stored value back instead of repeating the argument.
    return Fixed::fromInt(hitPoints_);
}
