// The character of one side: steered by its side's input (modes 1 and 2), or, as the opponent of
// a story stage (mode 0), driven by the stage script started on it. It moves, fires, charges a
// charge shot and its companions' attack, has lives and invincibility after a hit, and feeds
// the side's status panel. Its hit points are its lives.
#pragma once

#include <memory>

#include "core/coroutine.h"
#include "core/fixed.h"
#include "core/geometry.h"
#include "field/field_parts.h"
#include "field/mate.h"
#include "field/ring_deque.h"

class PlayerInput;
class StatusPanel;

class Player final : public PlayerCore {
public:
    static constexpr int kMates = 4;
    static constexpr int kTrailPoints = 39;
    static constexpr int kMaxLives = 7;
    static constexpr int kTaskStack = 1024;

    // input and panel are the side's; both outlive the player.
    Player(PlayField* field, SpriteBatch* batch, StatusPanel* panel, PlayerInput* input);
    ~Player() override;

    // PlayerCore
    void start(int character, int mode) override;
    bool update() override;
    int hit(int amount) override;
    int addScore(int n) override;
    void countKill(int score) override;
    void setHoldFire(bool hold) override { holdFire_ = hold; }
    void setUnhittable(bool on) override { unhittable_ = on; }
    int controlMode() const override { return controlMode_; }
    bool isInvincible() const override { return invincibleFrames_ > 0; }
    bool isDown() const override { return down_; }
    void hashPlayer(StateHash& h) const override;

    // The companions first, from the last to the front one, then the player unless it blinks.
    void draw() override;
    // Scripts' and the phases' lives go through here.
    void setHitPoints(int n) override { setLife(n); }
    bool isGone() const override;

    // Lives clamped to 0..7; at 0 every object of the own field goes.
    void setLife(int n);
    // Seven lives and two random companions: the continue.
    void giveStartMates();
    int typeScore() const { return score(); }
    // -1 outside 0 .. active count - 1.
    int activeMateType(int i) const;
    void markDead();

    // A negative type draws a random one (not for the scripted opponent).
    void addMate(int type);
    void rotateMates();
    void useMate(Fixed level);

    int lives() const { return hitPoints_; }
    int invincibleFrames() const { return invincibleFrames_; }
    int killCount() const { return killCount_; }
    int character() const { return chara_; }
    bool holdsFire() const { return holdFire_; }
    int activeMateCount() const { return activeMates_.size(); }
    int freeMateCount() const { return freeMates_.size(); }
    const Mate* activeMate(int i) const {
        return i >= 0 && i < activeMates_.size() ? activeMates_[i] : nullptr;
    }
    int trailSize() const { return trail_.size(); }
    Point trailPoint(int i) const { return trail_[i]; }
    StatusPanel* panel() const { return panel_; }

private:
    int shotTask(Corocont& co);
    int chargeTask(Corocont& co);
    void fireStraight();
    void fireHoming();
    void showMateMarks();
    void restartTasks();
    bool down(int button) const;
    bool pressed(int button) const;
    bool released(int button) const;

    int controlMode_ = 0;
    PlayerInput* input_;
    StatusPanel* panel_;
    bool holdFire_ = false;
    bool unhittable_ = false;
    bool down_ = false;
    int chara_ = 0;
    int invincibleFrames_ = 0;
    int killCount_ = 0;
    Coroutine shotCo_{kTaskStack};
    Coroutine chargeCo_{kTaskStack};
    // Where the tasks stand, kept here rather than on their stacks so the hash sees it.
    int shotA_ = 32;
    int shotB_ = 32;
    int cooldown_ = 0;
    int charging_ = 0;  // 0 none, 1 the shot gauge, 2 the companion gauge
    std::unique_ptr<Mate> mates_[kMates];
    RingDeque<Mate*, kMates> freeMates_;
    RingDeque<Mate*, kMates> activeMates_;
    RingDeque<Point, kTrailPoints + 1> trail_;
    char entryName_[16] = {};
};
