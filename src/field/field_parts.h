// The parts of a play field that are built in their own right: the player, the magic circle,
// the effect pools and the status panel. The field owns the first three and reaches all of
// them only through what is declared here; the game makes the real ones through IFieldParts.
#pragma once

#include <memory>

#include "core/fixed.h"
#include "field/bullet.h"

class Efc;
class PlayField;
class SpriteBatch;
class StateHash;

// The side's character as the field, its bullets and the collision pass use it. The Player
// derives from this; it is a Bullet, so scripts run on it and the natives work on it.
class PlayerCore : public Bullet {
public:
    using Bullet::Bullet;

    // A stage or round start, after the field has emptied its lists. mode: 0 scripted
    // opponent, 1 story or practice player, 2 versus player.
    virtual void start(int character, int mode) = 0;
    // One frame after the field's lists; always true. Hides Bullet::update on purpose: the
    // player's own step calls the Bullet step itself.
    virtual bool update() = 0;
    // One hit, whatever the amount; the row score when it ended the last life, else 0.
    virtual int hit(int amount) = 0;
    // Adds to the target score; the new target score.
    virtual int addScore(int n) = 0;
    // A target this side destroyed, with the score of its row.
    virtual void countKill(int score) = 0;
    virtual void setHoldFire(bool hold) = 0;
    // A developer switch: hits cost nothing (the player that has none ignores it).
    virtual void setUnhittable(bool on) { (void)on; }
    virtual int controlMode() const = 0;
    virtual bool isInvincible() const = 0;
    virtual bool isDown() const = 0;
    // Game state beyond the Bullet part (lives, tasks, companions, trail), for the hash.
    virtual void hashPlayer(StateHash& h) const = 0;
};

// The side's magic circle.
class IMagicCircle {
public:
    virtual ~IMagicCircle() = default;
    virtual void set(int character, int radius, int growFrames, int holdFrames) = 0;
    virtual void start() = 0;
    virtual void stop() = 0;
    virtual bool update(Fixed x, Fixed y) = 0;
    virtual void draw() = 0;
    virtual bool isFinished() const = 0;
    // Strictly inside the current radius.
    virtual bool contains(Fixed x, Fixed y) const = 0;
    virtual void hashState(StateHash& h) const = 0;
};

// One pool of effects of one kind (0 burst, 1 laser, 2 snake).
class IEfcPool {
public:
    virtual ~IEfcPool() = default;
    // GameError "%sの数が不足しました。" when no effect is free.
    virtual Efc* spawn(Fixed x, Fixed y, const ObjectTypeRecord* link, Fixed p0, Fixed p1, Fixed p2,
                       int extra) = 0;
    // Steps the active effects; finished ones go back to the free stack (and their owner
    // lets go of them, Efc::detachFromOwner).
    virtual void update() = 0;
    // The sum of the active effects' hit values against the target of radius r.
    virtual int sumHits(const Bullet* target, int r) const = 0;
    // Every effect back to the free stack.
    virtual void clear() = 0;
    virtual void hashState(StateHash& h) const = 0;
};

// What the field tells the side's status panel.
class IFieldPanel {
public:
    virtual void setField(PlayField* field) = 0;

protected:
    ~IFieldPanel() = default;
};

// Makes the parts a field owns, in the order the field's construction asks for them.
class IFieldParts {
public:
    virtual ~IFieldParts() = default;
    virtual std::unique_ptr<IMagicCircle> makeCircle(PlayField* field) = 0;
    virtual std::unique_ptr<PlayerCore> makePlayer(PlayField* field, SpriteBatch* batch,
                                                   IFieldPanel* panel) = 0;
    // kind 0 (320 "EfcBurst"), 1 (80 "EfcLaser"), 2 (5,000 "EfcSnake"); null: no effects
    // of that kind (spawning one gives null).
    virtual std::unique_ptr<IEfcPool> makePool(PlayField* field, SpriteBatch* batch, int kind) = 0;
};
