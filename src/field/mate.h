// A companion of the player: it trails behind along the player's recent path and is spent as a
// special attack. It only draws and follows; what its attack does is its script's business.
#pragma once

#include "core/fixed.h"
#include "gfx/sprite.h"

class PlayField;
class SpriteBatch;

class Mate : public Sprite {
public:
    static constexpr int kTypes = 4;
    static constexpr int kFirstRow = 250;

    Mate(PlayField* field, SpriteBatch* batch) : Sprite(batch), field_(field) {}

    // Type 0..3 at (x, y) with the look of row 250 + type.
    void init(Fixed x, Fixed y, int type);
    // A quarter of the way to (x, y), each quarter truncated toward zero on the raw value.
    void follow(Fixed x, Fixed y);
    int type() const { return mateType_; }

private:
    PlayField* field_;
    int mateType_ = 0;
};
