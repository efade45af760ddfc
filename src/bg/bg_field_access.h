// A background's view of one play field: side 1's shared script registers for the camera
// scripts, and for stage 3 the player and the player shots its thorn chips act on. The play
// field implements it; tests use a fake.
#pragma once

#include <vector>

#include "core/fixed.h"

// A player shot as the field lists it: the field's own handle and the shot's screen position.
struct BgShot {
    void* handle = nullptr;
    Fixed x{};
    Fixed y{};
};

class BgFieldAccess {
public:
    virtual ~BgFieldAccess() = default;

    // Shared script register i (0 to 3).
    virtual Fixed sharedReg(int i) const = 0;
    virtual void setSharedReg(int i, Fixed v) = 0;

    // The side's player.
    virtual int playerHitPoints() const = 0;
    virtual bool playerInvincible() const = 0;
    virtual Fixed playerX() const = 0;
    virtual Fixed playerY() const = 0;
    // Player::hit: costs the player lives.
    virtual void hitPlayer(int damage) = 0;

    // The field's player shots (list 2) as they stand; out is cleared first, and keeps its room.
    virtual void copyPlayerShots(std::vector<BgShot>& out) const = 0;
    // Bullet::kill of a shot from that copy (nothing happens to a shot already ending).
    virtual void killShot(void* handle, int type, int size, bool runFinal, bool explode) = 0;
};
