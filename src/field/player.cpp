/*
 * Runs a side's player, either steered by input or, in mode 0, a scripted opponent. For a steered
 * one, update moves it inside its bounds, then resumes two coroutines: shotTask turns presses into
 * bursts, and chargeTask turns a held button into a charge shot or a spent companion. Both spawn
 * through the field, which owns the objects. The companions are owned by mates_ and pass between
 * the free and active queues; active ones chase older points of the trail. Lives are kept in
 * hitPoints_, and hit, setLife and start pass them to the panel.
 */
#include "field/player.h"

#include <algorithm>
#include <cstdio>

#include "core/play_record.h"
#include "core/trig.h"
#include "field/play_field.h"
#include "field/state_hash.h"
#include "field/status_panel.h"
#include "input/player_input.h"

namespace {

constexpr int kShotRow = 190;
constexpr int kPlayerRow = 210;
constexpr int kRowBurst = 281;
constexpr int kBurst = 32;  // frames of a shot burst
constexpr int kStraightInterval = 8;
constexpr int kHomingInterval = 16;
constexpr int kCooldown = 30;
constexpr int kSoundMateGained = 22;
constexpr int kSoundHit = 24;
constexpr int kSoundDeath = 25;
constexpr int kSoundMateUsed = 29;
constexpr int kSoundShot = 31;
constexpr int kLifeBonus[4] = {3, 2, 1, 0};
const Color kSparks(120, 240, 200, 96);

struct Bounds {
    int left, top, right, bottom;
};
constexpr Bounds kStoryBounds{8, 12, 632, 468};
constexpr Bounds kVersusBounds[2] = {{8, 12, 312, 468}, {328, 12, 632, 468}};

Fixed fi(int i) { return Fixed::fromInt(i); }

// A record field used as a table index: anything outside the table reads entry 0.
int checkedIndex(int i, int size) { return (i >= 0 && i < size) ? i : 0; }

}  // namespace

Player::Player(PlayField* field, SpriteBatch* batch, StatusPanel* panel, PlayerInput* input)
    : PlayerCore(field, batch), input_(input), panel_(panel) {
    for (auto& m : mates_) {
        m = std::make_unique<Mate>(field, batch);
        freeMates_.pushBack(m.get());
    }
    restartTasks();
}

// The companions are never in a batch chain; the mates_ array deletes all four.
Player::~Player() = default;

void Player::restartTasks() {
    shotCo_.setTask([this](Corocont& co) { return shotTask(co); });
    chargeCo_.setTask([this](Corocont& co) { return chargeTask(co); });
    shotA_ = shotB_ = kBurst;
    cooldown_ = 0;
    charging_ = 0;
}

bool Player::down(int button) const { return input_ != nullptr && input_->isDown(button); }

bool Player::pressed(int button) const {
    return input_ != nullptr && input_->isState(button, InputState::Pressed);
}

bool Player::released(int button) const {
    return input_ != nullptr && input_->isState(button, InputState::Released);
}

void Player::start(int character, int mode) {
    PlayField* f = field();
    const int side = f->side();
    const Fixed x = mirrorX(side == 1, fi(mode != 0 ? 64 : -40));
    const Fixed y = fi(240);
    controlMode_ = mode;
    chara_ = character >= 0 ? character % 10 : 0;
    // Character 13 gives chara_ 3 and row 210 + 3 + 8 = 221; a scripted opponent takes row 0.
    const int row = mode != 0 ? kPlayerRow + chara_ + 8 * (character / 10) : 0;
    init(x, y, row, Fixed{}, Fixed{});
    // Dead until given life: in mode 0 or without a record nothing below does so, and a spell
    // phase sets the opponent's hit points later.
    markDead();

    trail_.clear();
    // The trail must hold at least one point, as update falls back on trail_.back() for the
    // companions.
    trail_.pushFront(makePoint(x.toInt(), y.toInt()));
    while (!activeMates_.empty()) freeMates_.pushBack(activeMates_.popFront());
    invincibleFrames_ = 0;
    killCount_ = 0;
    panel_->reset(mode);
    panel_->setCharacter(character);

    const PlayRecord* r = f->record();
    if (r != nullptr && mode != 0) {
        // The record's tables are read with checked indices: a damaged replay header names
        // no entry outside them.
        int entry = 0;
        int bonus = 0;
        if (mode == 1) {
            // Story stage 3 at difficulty 1 reads entry 2 and adds 2 lives.
            entry = checkedIndex(r->stage - 1, 8);
            bonus = kLifeBonus[checkedIndex(r->difficulty, 4)];
        } else {
            entry = side + 2 * f->versusLifeIndex();
        }
        setLife(r->lives[entry] + bonus);
        for (int j = 0; j < 4; ++j) {
            // A negative type must not reach addMate, which would take it as a request for a
            // random companion.
            const int t = r->mates[entry][j];
            if (t >= 0 && t < Mate::kTypes) addMate(t);
        }
    }
    panel_->setLives(hitPoints_);
    restartTasks();
}

void Player::markDead() {
    markGone();
    hitPoints_ = 0;
}

bool Player::isGone() const {
    return hitPoints_ == 0 && callDepth_ == 0 && turnFrames_ == 0 && speedFrames_ == 0;
}

void Player::setLife(int n) {
    hitPoints_ = std::clamp(n, 0, kMaxLives);
    panel_->setLives(hitPoints_);
    down_ = isGone();
    if (hitPoints_ == 0) field()->killAll();
}

bool Player::update() {
    const Fixed x0 = x();
    const Fixed y0 = y();
    PlayField* f = field();
    if (hitPoints_ != 0 && controlMode_ != 0) {
        const Fixed speed = down(kButtonSlow) ? Fixed::fromRaw(1536) : fi(4);
        Fixed dx{}, dy{};
        const PlayRecord* r = f->record();
        const bool versus = r != nullptr && (r->mode & 1) != 0;
        const Bounds& b = versus ? kVersusBounds[f->side()] : kStoryBounds;
        if (down(kButtonLeft)) {
            dx -= speed;
            // At x 10 a step of 4 would reach 6, so it is cut to -2 and ends on the edge at 8.
            if (x() + dx < b.left) dx = fi(b.left) - x();
        }
        if (down(kButtonRight)) {
            dx += speed;
            if (x() + dx >= b.right) dx = fi(b.right) - x();
        }
        if (down(kButtonUp)) {
            dy -= speed;
            if (y() + dy < b.top) dy = fi(b.top) - y();
        }
        if (down(kButtonDown)) {
            dy += speed;
            if (y() + dy >= b.bottom) dy = fi(b.bottom) - y();
        }
        // Moved before the tasks resume, so shots leave from the new position. A dead or scripted
        // player does not get here, which leaves its tasks halted at their yield.
        Bullet::move(dx, dy);
        shotCo_.resume();
        chargeCo_.resume();
        if (pressed(kButtonMate)) rotateMates();
    }
    updateVertices();
    for (int i = 0; i < activeMates_.size(); ++i) {
        // Companion 0 aims 6 trail points back, companion 1 aims 12; a shorter trail gives its
        // oldest point. Points are added on movement alone, so companions come to rest behind a
        // standing player.
        const int k = 6 * (i + 1);
        const Point p = trail_.size() > k ? trail_[k] : trail_.back();
        activeMates_[i]->follow(fi(p.x), fi(p.y));
    }
    if (invincibleFrames_ > 0) --invincibleFrames_;
    down_ = Bullet::update();
    if (x() != x0 || y() != y0) {
        trail_.pushFront(makePoint(x().toInt(), y().toInt()));
        if (trail_.size() == kTrailPoints + 1) trail_.popBack();
    }
    return true;
}

void Player::draw() {
    for (int i = activeMates_.size() - 1; i >= 0; --i) activeMates_[i]->draw();
    if (invincibleFrames_ % 4 < 2) Sprite::draw();
}

void Player::fireStraight() {
    PlayField* f = field();
    for (int off : {-12, 12}) {
        Bullet* s = f->spawnShot(x(), y() + off, kShotRow + chara_, Fixed{}, fi(13), false);
        s->setAlpha(160);
    }
    f->playSound(kSoundShot, f->sidePan());
}

void Player::fireHoming() {
    for (int a : {90, 270}) {
        Bullet* s = field()->spawnShot(x(), y(), kShotRow + chara_, fi(a), fi(13), true);
        s->setAlpha(160);
    }
}

int Player::shotTask(Corocont& co) {
    shotA_ = shotB_ = kBurst;
    for (;;) {
        if (pressed(kButtonShot)) {
            // A press during a burst keeps its rhythm and lets it run on; C's remainder on a
            // counter that is still negative extends it by a further interval.
            shotA_ = shotA_ < kBurst ? shotA_ % kStraightInterval - kStraightInterval : 0;
            // With shotA_ at 13 a press gives 5 - 8 = -3: the next pair still comes in 3 frames,
            // as it would have at 16, and the burst then runs its full 32 frames from 0. A second
            // press at -3 gives -11.
            shotB_ = shotB_ < kBurst ? shotB_ % kHomingInterval - kHomingInterval : 0;
        }
        // An undisturbed burst fires straight pairs at 0, 8, 16 and 24 and homing pairs at 0 and
        // 16. holdFire_ freezes the counters, so the burst goes on where it stopped.
        if (!holdFire_ && shotA_ < kBurst) {
            const int k = shotA_++;
            if (k % kStraightInterval == 0) fireStraight();
        }
        if (!holdFire_ && shotB_ < kBurst) {
            const int k = shotB_++;
            if (k % kHomingInterval == 0) fireHoming();
        }
        co.yield();
    }
}

// One pass of the loop takes at least one frame. While a shot charge is being held the task stays
// in the inner loop, so the bomb button is not read and cooldown_ stands still.
int Player::chargeTask(Corocont& co) {
    const int side = field()->side();
    cooldown_ = 0;
    for (;;) {
        co.yield();
        if (down(kButtonShot)) {
            panel_->startGauge(2 * side, 100, 4);
            charging_ = 1;
            while (down(kButtonShot) && !holdFire_) co.yield();
            const int g = panel_->takeGauge();
            charging_ = 0;
            if (!holdFire_ && released(kButtonShot)) {
                // A gauge of 60 gives 240 / 100 = level 2; below 25 the level is 0 and no charge
                // shot is made.
                const int level = g * 4 / 100;
                if (level >= 1) {
                    const Fixed arg = fi(level);
                    field()->spawnScripted(x(), y(), 0, Fixed{}, Fixed{}, "ChargeShot", &arg, 1);
                }
            }
        }
        if (cooldown_ >= 0) --cooldown_;
        if (down(kButtonBomb) && !activeMates_.empty()) {
            panel_->startGauge(2 * side + 1, 200, 5);
            charging_ = 2;
            while (down(kButtonBomb) && !holdFire_) {
                co.yield();
                if (cooldown_ >= 0) --cooldown_;
            }
            const int g = panel_->takeGauge();
            charging_ = 0;
            // A hit on a steered player sets 180 invincible frames, so a companion can be used
            // again after 11 of them have passed. In story an empty charge still spends the
            // companion, at level 0.
            if (!holdFire_ && invincibleFrames_ < 170 && cooldown_ <= 0) {
                int level = g * 5 / 200;
                if (controlMode_ == 2 && level == 0) {
                    // In versus the stock stands in for an empty charge.
                    const int s = panel_->stock();
                    if (s > 5) {
                        panel_->setStock(s - 5);
                        level = 5;
                    } else {
                        panel_->setStock(0);
                        level = s;
                    }
                }
                useMate(fi(level));
                cooldown_ = kCooldown;
            }
        }
    }
}

// A hit costs one life whatever the amount. Invincibility is not tested here, so the caller has to
// decide whether a hit counts; drainMeter passes its hits on regardless. The result is the type's
// score on the last life and 0 otherwise.
int Player::hit(int /*amount*/) {
    if (hitPoints_ <= 0 || unhittable_) return 0;
    PlayField* f = field();
    panel_->resetChain();
    invincibleFrames_ = controlMode_ == 0 ? 90 : 180;
    hitPoints_ -= 1;
    if (hitPoints_ > 0) {
        f->blast(256);
        attachEfc(0, kRowBurst, fi(24), fi(400), Fixed{});
        f->spawnParticles(x(), y(), 64, fi(3), kSparks);
        f->playSound(kSoundHit, f->sidePan());
        addMate(-1);
        f->playSound(kSoundMateGained, f->sidePan());
    } else {
        // Ends a charge in progress, since its task is not resumed once the player is dead.
        panel_->takeGauge();
        panel_->resetChain();
        if (IMagicCircle* c = f->circle()) c->stop();
        f->killAll();
        markDead();
        setAngleSpeed(Fixed{}, Fixed{});
        attachEfc(0, kRowBurst, fi(30), fi(512), Fixed{});
        f->spawnParticles(x(), y(), 128, fi(5), kSparks);
        f->playSound(kSoundDeath, f->sidePan());
        if (controlMode_ == 0 && f->other() != nullptr) {
            const PlayRecord* r = f->record();
            const int difficulty = r != nullptr ? r->difficulty : 0;
            f->other()->player()->addScore(typeScore() * (difficulty + 1));
        }
    }
    panel_->setLives(hitPoints_);
    return hitPoints_ == 0 ? typeScore() : 0;
}

int Player::addScore(int n) {
    panel_->addScore(n);
    return panel_->targetScore();
}

// Difficulty 3 in story needs 65 kills. The count restarts even when no companion is free.
void Player::countKill(int score) {
    PlayField* f = field();
    const PlayRecord* r = f->record();
    const bool story = r == nullptr || r->mode == 0;
    const int threshold = story ? 50 + 5 * (r != nullptr ? r->difficulty : 0) : 40;
    if (++killCount_ >= threshold) {
        killCount_ = 0;
        addMate(-1);
        f->playSound(kSoundMateGained, f->sidePan());
    }
    panel_->addChain(score);
}

void Player::giveStartMates() {
    setLife(kMaxLives);
    addMate(-1);
    addMate(-1);
}

int Player::activeMateType(int i) const {
    return i >= 0 && i < activeMates_.size() ? activeMates_[i]->type() : -1;
}

void Player::showMateMarks() { panel_->setMateMarks(activeMateType(0), activeMateType(1)); }

void Player::addMate(int type) {
    if (freeMates_.empty()) return;
    if (type < 0) {
        if (controlMode_ == 0) return;
        // Both early returns come before the draw. A random type uses the script generator, so it
        // shifts the sequence the scripts read; a draw of 2.7 becomes 2.2 and then type 2.
        type = (field()->rand(fi(4)) - 0.5).toInt();
    }
    Mate* m = freeMates_.popFront();
    m->init(x(), y(), type);
    activeMates_.pushBack(m);
    showMateMarks();
}

// The front companion is the one useMate spends, so this picks the next.
void Player::rotateMates() {
    if (activeMates_.size() < 2) return;
    activeMates_.pushBack(activeMates_.popFront());
    showMateMarks();
}

void Player::useMate(Fixed level) {
    if (activeMates_.empty()) return;
    PlayField* f = field();
    Mate* m = activeMates_.popFront();
    // m stays usable below: mates_ owns it, and its type lasts until the next init.
    freeMates_.pushBack(m);
    attachEfc(0, kRowBurst, fi(20), fi(512), Fixed{});
    f->playSound(kSoundMateUsed, f->sidePan());
    showMateMarks();
    if (IMagicCircle* c = f->circle()) c->set(std::min(chara_, 6), 128, 30, 90);
    std::snprintf(entryName_, sizeof entryName_, "Material%02d", m->type());
    f->spawnScripted(x(), y(), 0, Fixed{}, Fixed{}, entryName_, &level, 1);
}

void Player::hashPlayer(StateHash& h) const {
    h.add(controlMode_);
    h.add(holdFire_);
    h.add(down_);
    h.add(chara_);
    h.add(invincibleFrames_);
    h.add(killCount_);
    h.add(shotA_);
    h.add(shotB_);
    h.add(cooldown_);
    h.add(charging_);
    h.add(activeMates_.size());
    for (int i = 0; i < activeMates_.size(); ++i) {
        const Mate* m = activeMates_[i];
        h.add(m->type());
        h.add(m->x());
        h.add(m->y());
    }
    for (int i = 0; i < freeMates_.size(); ++i) {
        for (int k = 0; k < kMates; ++k) {
            // Pointers would differ between runs, so free companions are hashed by their place in
            // mates_; their order matters because addMate takes the front one.
            if (mates_[k].get() == freeMates_[i]) h.add(k);
        }
    }
    h.add(trail_.size());
    for (int i = 0; i < trail_.size(); ++i) {
        h.add(trail_[i].x);
        h.add(trail_[i].y);
    }
}
