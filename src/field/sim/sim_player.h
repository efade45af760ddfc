// A bare stand-in for the side's player, for field tests that want a field without a panel or
// an input: it moves by its input byte, fires straight shot pairs while SHOT is held, has lives
// and invincibility and takes hits. It has no charge shot, companions, gauges or panel. The
// simulator itself plays the game's Player.
#pragma once

#include <cstdint>
#include <memory>

#include "field/field_parts.h"

namespace fieldsim {

// Input bits of one frame, as the computer brain and the input records give them.
enum InputBit : uint8_t {
    kUp = 1,
    kDown = 2,
    kLeft = 4,
    kRight = 8,
    kShot = 16,
    kBomb = 32,
    kMate = 64,
    kSlow = 128,
};

class SimPlayer final : public PlayerCore {
public:
    SimPlayer(PlayField* field, SpriteBatch* batch) : PlayerCore(field, batch) {}

    // This frame's buttons.
    void setInput(uint8_t bits) { input_ = bits; }
    // Lives given at a start in modes 1 and 2 (the record's lives are not read here).
    void setStartLives(int n) { startLives_ = n; }

    void start(int character, int mode) override;
    bool update() override;
    int hit(int amount) override;
    int addScore(int n) override {
        score_ += n;
        return score_;
    }
    void countKill(int /*score*/) override { ++kills_; }
    void setHoldFire(bool hold) override { holdFire_ = hold; }
    int controlMode() const override { return mode_; }
    bool isInvincible() const override { return invincible_ > 0; }
    bool isDown() const override { return down_; }
    void hashPlayer(StateHash& h) const override;

    void setHitPoints(int n) override;
    bool isGone() const override;

    int points() const { return score_; }
    int kills() const { return kills_; }

private:
    uint8_t input_ = 0;
    int mode_ = 0;
    int chara_ = 0;
    int startLives_ = 3;
    int invincible_ = 0;
    int score_ = 0;
    int kills_ = 0;
    int shotCounter_ = 0;
    bool holdFire_ = false;
    bool down_ = false;
};

// Parts with the stand-in player and the game's magic circle and effect pools.
class StandInParts final : public IFieldParts {
public:
    explicit StandInParts(int startLives) : startLives_(startLives) {}
    std::unique_ptr<IMagicCircle> makeCircle(PlayField* field) override;
    std::unique_ptr<PlayerCore> makePlayer(PlayField* field, SpriteBatch* batch,
                                           IFieldPanel*) override {
        auto p = std::make_unique<SimPlayer>(field, batch);
        p->setStartLives(startLives_);
        return p;
    }
    std::unique_ptr<IEfcPool> makePool(PlayField* field, SpriteBatch* batch, int kind) override;

private:
    int startLives_;
};

}  // namespace fieldsim
