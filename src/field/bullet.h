// Every object on a play field that moves and that a script can drive: bullets, targets,
// player shots, cancel items, particles, script-made objects, and the base of the player.
// Scripts see it only as an IScriptHost. Angles are kept in the scripts' convention (side 0's
// view); the screen heading is mirrorAngle(side is 1, angle).
#pragma once

#include <cstdint>

#include "core/fixed.h"
#include "core/geometry.h"
#include "field/object_type.h"
#include "gfx/sprite.h"
#include "script/i_script_host.h"
#include "script/natives.h"

class Efc;
class PlayField;
class StateHash;

class Bullet : public Sprite, public IScriptHost {
public:
    enum State : int { kNormal = 0, kHoming = 1, kVanishing = 2, kItem = 3, kParticle = 4 };
    static constexpr int kStateCount = 5;

    Bullet(PlayField* field, SpriteBatch* batch);
    ~Bullet() override = default;

    // Hit points of a target, damage of a bullet or shot; the player keeps its lives here.
    virtual void setHitPoints(int n) { hitPoints_ = n; }

    void init(Fixed x, Fixed y, int type, Fixed angle, Fixed speed);
    // A type outside 0..511 takes row 0.
    void setType(int type);
    void setAngleSpeed(Fixed angle, Fixed speed);
    void setSize(Fixed w, Fixed h);
    // Moves the sprite and the attached effect with it.
    void move(Fixed dx, Fixed dy);
    // One frame by the state's handler; true when the object is finished.
    bool update();
    // The end of a finished object's life: controller back, hidden, child released.
    void release();
    void kill(int type, int size, bool runFinal, bool explode);
    void damage(int n);
    void cancelToItem();
    void becomeParticle(Color c);
    void setHoming() { state_ = kHoming; }
    void markGone() {
        gone_ = true;
        changing_ = false;
        callDepth_ = 0;
    }
    void attachEfc(int kind, int type, Fixed p0, Fixed p1, Fixed p2);
    void releaseChild();
    void setChildType(int type);
    // Whether this object hits the other one (round or elongated hit area).
    bool hitTest(const Bullet* other) const;

    const ObjectTypeRecord* typeRecord() const { return row_; }
    int typeIndex() const;
    int hitRadius() const { return hitRadius_; }
    int hitPoints() const { return hitPoints_; }
    int score() const { return row_->score; }
    bool isChanging() const { return changing_; }
    Fixed angle() const { return angle_; }
    Fixed speed() const { return speed_; }
    Fixed vx() const { return vx_; }
    Fixed vy() const { return vy_; }
    Fixed spin() const { return spin_; }
    int state() const { return state_; }
    bool gone() const { return gone_; }
    int callDepth() const { return callDepth_; }
    int moveFrames() const { return moveFrames_; }
    int turnFrames() const { return turnFrames_; }
    int speedFrames() const { return speedFrames_; }
    Efc* child() const { return child_; }
    PlayField* field() const { return field_; }
    // The screen heading.
    Fixed heading() const;
    bool mirrored() const;

    // The child effect's pool took it back (it finished by itself).
    void forgetChild(const Efc* e) {
        if (child_ == e) child_ = nullptr;
    }

    // IScriptHost
    void setController(Rindel::IController* c) override { controller_ = c; }
    Rindel::IController* controller() const override { return controller_; }
    IScriptHost* createChild(int type) override;
    Fixed callNative(int index, const Fixed* args) override;
    void onCall() override {
        ++callDepth_;
        changing_ = true;
    }
    void onReturn() override { --callDepth_; }
    bool isGone() const override { return gone_; }

    // Every value that is game state, for the per-frame hash.
    void hashState(StateHash& h) const;

    // The field's lists link their objects through these.
    Bullet* listPrev = nullptr;
    Bullet* listNext = nullptr;
    int8_t listId = -1;  // -1 free, else 0..2
    int16_t poolIndex = -1;

protected:
    using Handler = bool (Bullet::*)();
    using AnimStep = void (Bullet::*)();
    using NativeFn = Fixed (Bullet::*)(const Fixed*);

    bool updateNormal();
    bool updateHoming();
    bool updateVanishing();
    bool updateItem();
    bool updateParticle();
    void animStep();
    void animNone() {}

    // The frame's texture rectangle, moved right by frame k of the row's strip.
    UvRect frameUv(int k) const;
    // Velocity from angle and speed without touching the quad.
    void setVelocity();

#define VELKO_NATIVE_DECL(e, name, index, argc) Fixed native##e(const Fixed* args);
    RINDEL_NATIVES(VELKO_NATIVE_DECL)
#undef VELKO_NATIVE_DECL

    static const Handler kHandlers[kStateCount];
    static const NativeFn kNatives[Rindel::kNativeCount];

    // The other field's player, "the target" of the natives; null when there is none.
    const Bullet* target() const;
    Fixed targetX() const;
    Fixed targetY() const;
    // Script-convention x.
    Fixed scriptX() const;

    Rindel::IController* controller_ = nullptr;
    PlayField* field_;
    int hitPoints_ = 0;
    int state_ = kNormal;
    Efc* child_ = nullptr;
    const ObjectTypeRecord* row_;
    Fixed vx_{}, vy_{};
    Fixed graphicAngle_{};
    Fixed spin_{};
    int hitRadius_ = 0;
    bool facing_ = false;
    AnimStep animStep_ = nullptr;
    int animFrame_ = 0;    // the alpha step in states 2 and 4
    int animCounter_ = 0;  // frames left in states 2 and 4
    bool gone_ = false;
    bool changing_ = false;
    int callDepth_ = 0;
    int moveFrames_ = 0;
    int turnFrames_ = 0;
    int speedFrames_ = 0;
    Fixed angleDelta_{};  // the width step in states 2 and 4
    Fixed speedDelta_{};  // the height step in states 2 and 4
    Fixed angle_{};
    Fixed speed_{};

    friend class PlayField;
};
