/*
 * Drives a simple player character straight from input bits: it moves, fires paired shots and
 * loses lives. start() resets it and picks its object row, update() applies one frame of input,
 * and hit() takes a life. Running out of lives goes through setHitPoints(), which also clears the
 * field's objects.
 */
#include "field/sim/sim_player.h"

#include <algorithm>

#include "core/trig.h"
#include "field/efc_pool.h"
#include "field/magic_circle.h"
#include "field/play_field.h"
#include "field/state_hash.h"

namespace fieldsim {

std::unique_ptr<IMagicCircle> StandInParts::makeCircle(PlayField*) {
    return std::make_unique<MagicCircle>();
}

std::unique_ptr<IEfcPool> StandInParts::makePool(PlayField* field, SpriteBatch* batch, int kind) {
    return makeEfcPool(field, batch, kind);
}

void SimPlayer::start(int character, int mode) {
    const bool m = field()->mirrored();
    const Fixed x = mirrorX(m, Fixed::fromInt(mode != 0 ? 64 : -40));
    mode_ = mode;
    // Wraps a character number, negative ones included, into 0 to 5: 17 gives 7, then 1, and -1
    // gives 9, then 3. Numbers 10 to 19 use rows eight higher, so 17 with a nonzero mode gets row
    // 210 + 1 + 8 = 219.
    chara_ = ((character % 10) + 10) % 10 % 6;
    const int row = mode != 0 ? 210 + chara_ + 8 * (character / 10 == 1 ? 1 : 0) : 0;
    init(x, Fixed::fromInt(240), row, Fixed{}, Fixed{});
    markGone();
    // Assigned directly, because setHitPoints(0) would also kill the field's objects. In mode 0
    // the count stays 0 until setHitPoints() is called.
    hitPoints_ = 0;
    invincible_ = 0;
    kills_ = 0;
    shotCounter_ = 0;
    down_ = false;
    if (mode != 0) setHitPoints(startLives_);
}

void SimPlayer::setHitPoints(int n) {
    hitPoints_ = std::clamp(n, 0, 7);
    // Must follow the new count, which isGone() reads.
    down_ = isGone();
    if (hitPoints_ == 0) field()->killAll();
}

bool SimPlayer::isGone() const {
    // No lives left is not enough: the call depth and both frame counters must have reached 0 too.
    return hitPoints_ == 0 && callDepth_ == 0 && turnFrames_ == 0 && speedFrames_ == 0;
}

bool SimPlayer::update() {
    if (mode_ != 0 && hitPoints_ > 0) {
        const Fixed speed = (input_ & kSlow) != 0 ? Fixed::fromRaw(1536) : Fixed::fromInt(4);
        Fixed dx{}, dy{};
        if ((input_ & kLeft) != 0) dx -= speed;
        if ((input_ & kRight) != 0) dx += speed;
        if ((input_ & kUp) != 0) dy -= speed;
        if ((input_ & kDown) != 0) dy += speed;
        const bool versus = mode_ == 2;
        const int left = versus && field()->side() == 1 ? 328 : 8;
        const int right = versus && field()->side() == 0 ? 312 : 632;
        // The step is shortened to end on the border: at x 10, moving left by 4 would give 6, so
        // dx becomes -2.
        if (x() + dx < left) dx = Fixed::fromInt(left) - x();
        if (x() + dx >= right) dx = Fixed::fromInt(right) - x();
        if (y() + dy < 12) dy = Fixed::fromInt(12) - y();
        if (y() + dy >= 468) dy = Fixed::fromInt(468) - y();
        Bullet::move(dx, dy);
        if ((input_ & kShot) != 0 && !holdFire_) {
            // Held fire shoots on the first frame and every eighth after it; letting go resets the
            // count.
            if (shotCounter_ % 8 == 0) {
                const int row = 190 + chara_;
                for (int off : {-12, 12}) {
                    Bullet* s =
                        field()->spawnShot(x(), y() + off, row, Fixed{}, Fixed::fromInt(13), false);
                    s->setAlpha(160);
                }
                field()->playSound(31, field()->sidePan());
            }
            ++shotCounter_;
        } else {
            shotCounter_ = 0;
        }
    }
    if (invincible_ > 0) --invincible_;
    down_ = Bullet::update();
    return true;
}

int SimPlayer::hit(int /*amount*/) {
    if (hitPoints_ <= 0) return 0;
    // Set on the last life as well. The amount is ignored, since a hit costs one life, and only
    // the hit that takes the last one returns the row's score.
    invincible_ = mode_ == 0 ? 90 : 180;
    const int lives = hitPoints_ - 1;
    if (lives > 0) {
        hitPoints_ = lives;
        field()->blast(256);
        field()->playSound(24, field()->sidePan());
        return 0;
    }
    field()->playSound(25, field()->sidePan());
    setHitPoints(0);
    markGone();
    return typeRecord()->score;
}

void SimPlayer::hashPlayer(StateHash& h) const {
    h.add(mode_);
    h.add(invincible_);
    h.add(score_);
    h.add(kills_);
    h.add(shotCounter_);
    h.add(holdFire_);
    h.add(down_);
}

}  // namespace fieldsim
