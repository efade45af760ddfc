// The player: movement and its bounds, the shot and charge tasks, the companion release and the
// versus stock, hits and death, lives, and the kill counter.
#include "core/play_record.h"
#include "field/magic_circle.h"
#include "player_support.h"

namespace field_test {
namespace {

using fieldsim::kBomb;
using fieldsim::kDown;
using fieldsim::kLeft;
using fieldsim::kRight;
using fieldsim::kShot;
using fieldsim::kSlow;
using fieldsim::kUp;

// Drives a simulated game one frame at a time with chosen buttons, or calls the player directly,
// and reads the outcome back from the player, its status panel, the bullet lists, the sounds and
// the registers that the attack scripts fill. Most tests build a fresh Game for each table row, so
// no state carries from one case to the next. An attack's result shows in the registers one step
// after the button is released, which is why the release tests step again before they look. The
// last test builds a field by hand instead, to feed the player a record with bad indices.
Fixed fi(int i) { return Fixed::fromInt(i); }

TEST(Player, MovesInsideItsBounds) {
    struct Case {
        const char* what;
        int mode, side, x, y;
        uint8_t buttons;
        int frames;
        double ex, ey;
    };
    // The expected positions follow from 4 pixels a frame, or 1.5 with SLOW: 400 becomes 408 in
    // two frames, 100 becomes 97. Left and right are applied one after the other, each with its
    // own clamp, so at the bound left stays at 8 and right then reaches 12 instead of cancelling
    // out.
    for (const Case c : {
             Case{"left bound", 0, 0, 9, 240, kLeft, 3, 8, 240},
             Case{"top bound", 0, 0, 100, 13, kUp, 3, 100, 12},
             Case{"right bound", 0, 0, 630, 240, kRight, 3, 632, 240},
             Case{"bottom bound", 0, 0, 100, 466, kDown, 3, 100, 468},
             Case{"left and right cancel", 0, 0, 100, 240, kLeft | kRight, 3, 100, 240},
             Case{"left and right at the left bound", 0, 0, 8, 240, kLeft | kRight, 1, 12, 240},
             Case{"story uses the whole width", 0, 0, 600, 240, kRight, 5, 620, 240},
             Case{"versus side 0 stops at 312", 1, 0, 310, 240, kRight, 3, 312, 240},
             Case{"versus side 1 stops at 328", 1, 1, 330, 240, kLeft, 3, 328, 240},
             Case{"versus side 1 keys are not mirrored", 1, 1, 400, 240, kRight, 2, 408, 240},
             Case{"slow", 0, 0, 100, 240, kLeft | kSlow, 2, 97, 240},
         }) {
        Game g(c.mode);
        Player& p = g.player(c.side);
        // move() takes a distance, so the start position is subtracted to land exactly on the
        // case's coordinates, wherever the mode placed the player.
        p.move(fi(c.x) - p.x(), fi(c.y) - p.y());
        for (int f = 0; f < c.frames; ++f) {
            // The other side gets no buttons, so a player that answered to the wrong side's keys
            // would fail the versus cases.
            g.step(c.side == 0 ? c.buttons : 0, c.side == 1 ? c.buttons : 0);
        }
        EXPECT_EQ(p.x(), Fixed::fromDouble(c.ex)) << c.what;
        EXPECT_EQ(p.y(), Fixed::fromDouble(c.ey)) << c.what;
    }
}

// Straight and homing pairs fired on each frame: the shots still standing at the player.
struct Fired {
    int straight = 0, homing = 0;
};
// Recognises fresh shots by position: a straight pair stands 12 above and below the player at
// angle 0, a homing pair at the player's own height with angles 90 and 270. Shots from earlier
// frames have moved off those spots, so call it right after a step and with a player that isn't
// moving.
Fired firedThisFrame(Game& g) {
    Fired out;
    const Player& p = g.player();
    for (const Bullet* b = g.field().list(PlayField::kShots).front(); b != nullptr;
         b = b->listNext) {
        if (b->x() != p.x()) continue;
        if (b->angle() == 0 && (b->y() == p.y() - 12 || b->y() == p.y() + 12)) ++out.straight;
        if ((b->angle() == 90 || b->angle() == 270) && b->y() == p.y()) ++out.homing;
    }
    // Two bullets make one pair, so the counts are halved; a lone bullet rounds down to no pair.
    out.straight /= 2;
    out.homing /= 2;
    return out;
}

TEST(Player, ShotBurstsAndARepressKeepTheRhythm) {
    struct Case {
        const char* what;
        std::vector<int> presses;  // SHOT is down on these frames only
        bool held;                 // or down on every frame
        std::vector<int> straight, homing;
    };
    // A burst is four straight volleys 8 frames apart, with a homing pair on every second one. A
    // new press extends the burst without shifting its beat: pressed on frame 5, the next volleys
    // still come on 8, 16, 24 and 32, not on 13.
    for (const Case& c : {
             Case{"single press", {0}, false, {0, 8, 16, 24}, {0, 16}},
             Case{"held counts as one press", {}, true, {0, 8, 16, 24}, {0, 16}},
             Case{"again on frame 5", {0, 5}, false, {0, 8, 16, 24, 32}, {0, 16, 32}},
             Case{"again on frame 8", {0, 8}, false, {0, 8, 16, 24, 32, 40}, {0, 16, 32}},
         }) {
        Game g(0);
        std::vector<int> straight, homing;
        // 60 frames run well past the last expected volley on frame 40, so a burst that went on
        // too long would show up as extra entries.
        for (int f = 0; f < 60; ++f) {
            const bool down =
                c.held || std::find(c.presses.begin(), c.presses.end(), f) != c.presses.end();
            g.step(down ? kShot : 0);
            const Fired fired = firedThisFrame(g);
            if (fired.straight == 1) straight.push_back(f);
            if (fired.homing == 1) homing.push_back(f);
            // Sound 31 belongs to the straight volley: it plays once on frame 16 although a homing
            // pair leaves as well, and not at all between volleys.
            EXPECT_EQ(g.sounds(31), fired.straight) << c.what << " frame " << f;
        }
        EXPECT_EQ(straight, c.straight) << c.what;
        EXPECT_EQ(homing, c.homing) << c.what;
    }
}

TEST(Player, HoldFireStopsTheBurstWithoutAdvancingIt) {
    Game g(0);
    g.player().setHoldFire(true);
    // The press falls on the first held frame and SHOT stays up afterwards, so the volley seen
    // once the hold is lifted can come only from this remembered press.
    for (int f = 0; f < 10; ++f) g.step(f == 0 ? kShot : 0);
    EXPECT_EQ(g.field().list(PlayField::kShots).size(), 0);
    g.player().setHoldFire(false);
    g.step();  // the burst stood still at its first frame
    EXPECT_EQ(firedThisFrame(g).straight, 1);
    // The homing pair shows that the burst resumes at its first volley, since the second volley
    // has none.
    EXPECT_EQ(firedThisFrame(g).homing, 1);
}

TEST(Player, ChargeShotLevelsFromTheGaugeAtRelease) {
    struct Case {
        int gauge, level, levelSounds, fullSounds;
    };
    // A level takes 25 on the gauge: 24 gives level 0, 25 level 1, 100 level 4. Sound 64 marks 25,
    // 50 and 75, while reaching 100 plays sound 27 instead, hence three level sounds for level 4.
    for (const Case c : {Case{24, 0, 0, 0}, Case{25, 1, 1, 0}, Case{100, 4, 3, 1}}) {
        Game g(0);
        int levelSounds = 0, fullSounds = 0;
        // The frame limit ends the loop if the gauge stops filling. The assertion after it also
        // catches a gauge that jumps past the wanted value.
        for (int f = 0; g.panel().gaugeValue().toInt() < c.gauge && f < 500; ++f) {
            g.step(kShot);
            levelSounds += g.sounds(64);
            fullSounds += g.sounds(27);
        }
        ASSERT_EQ(g.panel().gaugeValue().toInt(), c.gauge);
        g.step(0);  // released: the gauge is taken
        EXPECT_EQ(g.panel().gaugeMaximum(), 0);
        g.step(0);  // the charge shot's script runs
        EXPECT_EQ(g.reg(0), c.level) << c.gauge;
        EXPECT_EQ(levelSounds, c.levelSounds) << c.gauge;
        EXPECT_EQ(fullSounds, c.fullSounds) << c.gauge;
    }
}

// Tap BOMB (down one frame), then let the companion's script run.
void tapBomb(Game& g) {
    // The companion goes on the release, not on the press, so the second step triggers it and the
    // third lets its script write the registers.
    g.step(kBomb);
    g.step(0);
    g.step(0);
}

TEST(Player, CompanionReleaseAndTheVersusStock) {
    struct Case {
        const char* what;
        int mode, stock, holdTo;  // holdTo: hold BOMB until the gauge shows it (0: a tap)
        int level, stockAfter;
    };
    // A versus tap spends up to 5 stock and the amount spent is the level: 7 leaves 2 at level 5,
    // 3 leaves 0 at level 3. Holding until the gauge shows 40 gives level 1 for free, while 39
    // still counts as a tap. Story releases at level 0 and leaves the stock alone.
    for (const Case c : {
             Case{"versus, stock 7", 1, 7, 0, 5, 2},
             Case{"versus, stock 3", 1, 3, 0, 3, 0},
             Case{"versus, gauge 39", 1, 7, 39, 5, 2},
             Case{"versus, gauge 40 needs no stock", 1, 7, 40, 1, 7},
             Case{"story", 0, 7, 0, 0, 7},
         }) {
        Game g(c.mode, 1, {2, 1});
        g.panel().setStock(c.stock);
        if (c.holdTo == 0) {
            tapBomb(g);
        } else {
            for (int f = 0; g.panel().gaugeValue().toInt() < c.holdTo && f < 500; ++f) {
                g.step(kBomb);
            }
            ASSERT_EQ(g.panel().gaugeValue().toInt(), c.holdTo) << c.what;
            // Release, then script: the holding loop above already did the press that tapBomb
            // would make.
            g.step(0);
            g.step(0);
        }
        EXPECT_EQ(g.reg(1), 1) << c.what;
        EXPECT_EQ(g.reg(2), c.level) << c.what;
        EXPECT_EQ(g.reg(3), 2) << c.what;  // the front companion went
        EXPECT_EQ(g.panel().stock(), c.stockAfter) << c.what;
        EXPECT_EQ(g.player().activeMateCount(), 1) << c.what;
    }
}

TEST(Player, ASecondReleaseWithinThirtyFramesDoesNothing) {
    struct Case {
        int gap;  // frames from the first release to the second press
        int used;
    };
    // The second release comes one frame after its press, so a gap of 28 puts the releases 29
    // frames apart and is refused, while 29 makes it 30 and works.
    for (const Case c : {Case{10, 1}, Case{28, 1}, Case{29, 2}, Case{40, 2}}) {
        Game g(0, 1, {0, 1, 2});
        g.step(kBomb);
        for (int f = 1; f < 1 + c.gap; ++f) g.step(0);  // frame 1 is the release
        tapBomb(g);
        EXPECT_EQ(g.reg(1), c.used) << c.gap;
        // A refused release must also keep its companion in the queue, not just skip the attack.
        EXPECT_EQ(g.player().activeMateCount(), 3 - c.used) << c.gap;
    }
}

TEST(Player, NoCompanionIsUsedInTheFirstFramesAfterAHit) {
    Game g(0, 1, {0, 1}, 5);
    g.player().hit(1);  // invincible 180: below 170 only after 11 frames
    // Counted after the hit, because surviving one adds a companion to the two from the start.
    const int active = g.player().activeMateCount();
    tapBomb(g);
    EXPECT_EQ(g.reg(1), 0);
    // The refused tap took 3 frames and these 10 make 13, which brings the invincibility from 180
    // down to 167, under the limit of 170.
    for (int f = 0; f < 10; ++f) g.step();
    tapBomb(g);
    EXPECT_EQ(g.reg(1), 1);
    EXPECT_EQ(g.player().activeMateCount(), active - 1);
}

TEST(Player, AHitThatLeavesLives) {
    Game g(0, 1, {}, 3);
    g.step();
    Player& p = g.player();
    const int objects = g.field().list(PlayField::kTargets).size();
    g.panel().addChain(100);
    // The opponent's bullets near the player vanish (within 256 / 2), the far ones stay.
    Bullet* nearBullet = g.field(1).spawnBullet(p.x() + 100, p.y(), kDot, Fixed{}, Fixed{});
    Bullet* farBullet = g.field(1).spawnBullet(p.x() + 140, p.y(), kDot, Fixed{}, Fixed{});
    // The event list grows over the game, so the sounds of the hit are found by their place after
    // this count.
    const int before = static_cast<int>(g.sim->sounds().events().size());
    EXPECT_EQ(p.hit(5), 0);
    EXPECT_EQ(p.lives(), 2);
    EXPECT_EQ(g.panel().lives(), 2);
    EXPECT_EQ(p.invincibleFrames(), 180);
    // 10 is the chain's resting value, standing for a factor of 1.0, so the chain is lost
    // completely here.
    EXPECT_EQ(g.panel().chainCount(), 10);
    EXPECT_EQ(g.field().list(PlayField::kTargets).size(), objects + 64);
    EXPECT_EQ(nearBullet->state(), Bullet::kVanishing);
    EXPECT_EQ(farBullet->state(), Bullet::kNormal);
    EXPECT_EQ(p.activeMateCount(), 1);  // a random companion for surviving
    EXPECT_EQ(childOf(p), (Child{281, 24, 400, 0}));
    const auto& e = g.sim->sounds().events();
    ASSERT_EQ(static_cast<int>(e.size()), before + 2);
    EXPECT_EQ(e[static_cast<size_t>(before)].sound, 24);
    EXPECT_EQ(e[static_cast<size_t>(before)].pan, -80);
    EXPECT_EQ(e[static_cast<size_t>(before) + 1].sound, 22);
    g.step();
    EXPECT_TRUE(p.isInvincible());
    EXPECT_EQ(p.invincibleFrames(), 179);
}

// The test switch: a hit changes nothing, the last life included, and the switch lasts over a
// new start.
TEST(Player, AnUnhittablePlayerLosesNothing) {
    Game g(0, 1, {}, 1);
    g.step();
    Player& p = g.player();
    p.setUnhittable(true);
    const int objects = g.field().list(PlayField::kTargets).size();
    EXPECT_EQ(p.hit(1), 0);
    EXPECT_EQ(p.lives(), 1);
    EXPECT_EQ(g.panel().lives(), 1);
    EXPECT_EQ(p.invincibleFrames(), 0);
    EXPECT_EQ(g.field().list(PlayField::kTargets).size(), objects);
    p.start(0, 1);
    // start() sets the lives anew, so the player is put back on its last life to make the next hit
    // the fatal one.
    p.setLife(1);
    EXPECT_EQ(p.hit(1), 0);
    EXPECT_EQ(p.lives(), 1);
    p.setUnhittable(false);
    // The same hit kills once the switch is off, which shows that the switch alone held it back,
    // not leftover invincibility.
    EXPECT_EQ(p.hit(1), p.typeScore());
    EXPECT_EQ(p.lives(), 0);
}

TEST(Player, TheDeathPath) {
    Game g(0, 1, {1}, 1);
    g.step();
    Player& p = g.player();
    Bullet* own = g.field().spawnBullet(fi(300), fi(300), kDot, Fixed{}, Fixed{});
    p.addMate(2);
    // Uses one of the two companions, leaving the single one that must still be there after the
    // death.
    p.useMate(Fixed{});  // the player's own circle opens
    // The circle is bound before the hit, so the later check sees this same circle go from set to
    // fading.
    const auto& circle = static_cast<const MagicCircle&>(*g.field().circle());
    ASSERT_EQ(circle.stage(), MagicCircle::kSet);
    g.panel().startGauge(0, 100, 4);
    EXPECT_EQ(p.hit(1), p.typeScore());
    EXPECT_EQ(circle.stage(), MagicCircle::kFade);
    EXPECT_EQ(p.lives(), 0);
    EXPECT_EQ(g.panel().lives(), 0);
    EXPECT_EQ(g.panel().gaugeMaximum(), 0);
    EXPECT_EQ(own->state(), Bullet::kVanishing);  // the own field was emptied
    // The particles come after the field was emptied: all 128 still fly.
    int particles = 0;
    for (const Bullet* b = g.field().list(PlayField::kTargets).front(); b != nullptr;
         b = b->listNext) {
        particles += b->state() == Bullet::kParticle;
    }
    EXPECT_EQ(particles, 128);
    EXPECT_EQ(g.sounds(25), 1);
    EXPECT_EQ(g.sounds(22), 0);
    EXPECT_EQ(p.activeMateCount(), 1);  // no companion for dying
    EXPECT_EQ(childOf(p), (Child{281, 30, 512, 0}));
    g.step();
    EXPECT_TRUE(p.isDown());
    // A player without lives neither moves nor fires, and a further hit changes nothing.
    const Fixed x = p.x();
    g.step(kLeft | kShot);
    EXPECT_EQ(p.x(), x);
    // The hash is taken after the step, so the second hit alone could change it; comparing hashes
    // covers far more state than checking single fields.
    const uint64_t h = g.sim->hash();
    EXPECT_EQ(p.hit(1), 0);
    EXPECT_EQ(g.sim->hash(), h);
}

TEST(Player, SetLifeClampsAndZeroEmptiesTheField) {
    struct Case {
        int n, lives;
        bool emptied;
    };
    // Lives are held within 0 to 7. A negative count ends at 0 and empties the field just as a
    // plain 0 does.
    for (const Case c :
         {Case{9, 7, false}, Case{3, 3, false}, Case{0, 0, true}, Case{-3, 0, true}}) {
        Game g(0);
        Bullet* own = g.field().spawnBullet(fi(300), fi(300), kDot, Fixed{}, Fixed{});
        g.player().setLife(c.n);
        EXPECT_EQ(g.player().lives(), c.lives) << c.n;
        EXPECT_EQ(g.panel().lives(), c.lives) << c.n;
        EXPECT_EQ(own->state() == Bullet::kVanishing, c.emptied) << c.n;
    }
}

TEST(Player, TheOpponentsDeathPaysItsRowScoreTimesDifficultyPlusOne) {
    for (int d : {0, 1, 3}) {
        Game g(0, d);
        // In story the opponent stands outside the field without lives until a phase starts; the
        // phase and the step after it give it the type row whose score is checked.
        ASSERT_TRUE(g.field(1).startPhase("Phase00", true));
        g.step();
        Player& boss = g.player(1);
        ASSERT_EQ(boss.typeScore(), 1000);
        boss.setLife(1);
        EXPECT_EQ(boss.hit(1), 1000);
        EXPECT_EQ(boss.invincibleFrames(), 90);
        // hit() returns the plain row score, and the difficulty factor enters only in what the
        // other side's panel receives: 1000 on difficulty 0, 4000 on 3.
        EXPECT_EQ(g.panel(0).targetScore(), 1000 * (d + 1)) << d;
        EXPECT_EQ(boss.activeMateCount(), 0);
    }
}

TEST(Player, KillsBringCompanions) {
    struct Case {
        int mode, difficulty, threshold;
    };
    // The kills needed depend on difficulty in story, 50 on 0 and 65 on 3, while versus asks for
    // 40 even on 3. The loop stops one kill short to pin the exact threshold.
    for (const Case c : {Case{0, 3, 65}, Case{0, 0, 50}, Case{1, 3, 40}}) {
        Game g(c.mode, c.difficulty);
        Player& p = g.player();
        for (int k = 1; k < c.threshold; ++k) p.countKill(10);
        EXPECT_EQ(p.activeMateCount(), 0) << c.threshold;
        EXPECT_EQ(p.killCount(), c.threshold - 1);
        EXPECT_EQ(g.sounds(22), 0);
        p.countKill(10);
        EXPECT_EQ(p.activeMateCount(), 1) << c.threshold;
        EXPECT_EQ(p.killCount(), 0);
        EXPECT_EQ(g.sounds(22), 1);
        EXPECT_EQ(g.panel().chainCount(), 10 + c.threshold);  // every kill is a chain step
    }
}

TEST(Player, AGainWithFourCompanionsChangesNothingButStillSounds) {
    Game g(0, 3, {0, 1, 2, 3});
    Player& p = g.player();
    // Remembers the generator's state: a draw for a companion that has no room would shift the
    // random numbers that scripts get afterwards.
    const int random = g.field().scriptRandom().current();
    for (int k = 0; k < 65; ++k) p.countKill(10);
    EXPECT_EQ(p.activeMateCount(), 4);
    EXPECT_EQ(p.killCount(), 0);
    EXPECT_EQ(g.sounds(22), 1);
    EXPECT_EQ(g.field().scriptRandom().current(), random);  // no number was drawn
    for (int i = 0; i < 4; ++i) EXPECT_EQ(p.activeMateType(i), i);
}

TEST(Player, StartTakesLivesAndCompanionsFromTheRecord) {
    // Story: the record's lives plus the difficulty's bonus; versus: the side's entry.
    Game story(0, 0, {3, 0}, 5);
    EXPECT_EQ(story.player().lives(), 5);
    EXPECT_EQ(story.player().activeMateType(0), 3);
    EXPECT_EQ(story.player().activeMateType(1), 0);
    // An empty place in the queue reads as -1.
    EXPECT_EQ(story.player().activeMateType(2), -1);
    EXPECT_EQ(story.panel().firstMark(), 3);
    EXPECT_EQ(story.panel().secondMark(), 0);
    EXPECT_EQ(story.player(1).controlMode(), 0);
    EXPECT_EQ(story.player(1).x(), fi(680));
    EXPECT_EQ(story.player(1).lives(), 0);
    Game versus(1, 5, {1}, 4);
    EXPECT_EQ(versus.player(0).lives(), 4);
    EXPECT_EQ(versus.player(1).lives(), 4);
    EXPECT_EQ(versus.player(0).activeMateCount(), 1);
    EXPECT_EQ(versus.player(1).x(), fi(576));
    EXPECT_EQ(versus.player(1).typeIndex(), kPlayerRow + 1);
}

// A field with the game's player, built by hand so the record can be damaged.
class PlayerParts final : public IFieldParts {
public:
    // The panel is borrowed, so it must outlive these parts and the player made from them.
    explicit PlayerParts(StatusPanel* panel) : panel_(panel) {}
    std::unique_ptr<IMagicCircle> makeCircle(PlayField*) override { return nullptr; }
    // The player needs the concrete StatusPanel, so the stored one is passed on and the interface
    // argument is ignored.
    std::unique_ptr<PlayerCore> makePlayer(PlayField* f, SpriteBatch* b, IFieldPanel*) override {
        return std::make_unique<Player>(f, b, panel_, nullptr);
    }
    std::unique_ptr<IEfcPool> makePool(PlayField*, SpriteBatch*, int) override { return nullptr; }

private:
    StatusPanel* panel_;
};

TEST(Player, ADamagedRecordNamesNoEntryOutsideItsTables) {
    struct Case {
        const char* what;
        int mode;
        uint8_t recordMode;
        int16_t lifeIndex;
        int8_t stage, difficulty;
        int lives;
        std::vector<int> mates;
    };
    // lives[] = {1, 2, 3, 4, 5, 6, 7, 0}; mates[0] = {1, 7, -1, 2}, mates[2] = {3, 3, 3, 3}.
    for (const Case& c : {
             // Versus reads the entry after the life index: index 1 gives entry 2, with 3 lives
             // and four companions of type 3. Story reads the entry before the stage number, so
             // stage 3 also gives entry 2, plus a bonus of 2 lives on difficulty 1. Index 9 would
             // point at entry 10 and falls back to entry 0. Versus adds no difficulty bonus.
             Case{"versus, life index 1", 2, 1, 1, 1, 5, 3, {3, 3, 3, 3}},
             Case{"versus, life index 9 reads entry 0", 2, 1, 9, 1, 5, 1, {1, 2}},
             Case{"versus, life index -1 reads entry 0", 2, 1, -1, 1, 5, 1, {1, 2}},
             Case{"story, stage 0 reads entry 0", 1, 0, 0, 0, 3, 1, {1, 2}},
             Case{"story, difficulty 5 takes the first bonus", 1, 0, 0, 1, 5, 1 + 3, {1, 2}},
             Case{"story, stage 3 on Normal", 1, 0, 0, 3, 1, 3 + 2, {3, 3, 3, 3}},
         }) {
        PlayRecord record;
        record.mode = c.recordMode;
        record.stage = c.stage;
        record.difficulty = c.difficulty;
        record.continues[7] = c.lifeIndex;
        // Each entry holds a different number of lives, so the result tells which entry was read.
        for (int i = 0; i < 8; ++i) record.lives[i] = static_cast<int8_t>((i + 1) % 8);
        // The -1 is skipped like the 7 and the rest closes up, so entry 0 yields the companions 1
        // and 2 without a gap.
        const int8_t first[4] = {1, 7, -1, 2};  // 7 is no companion: left out
        for (int j = 0; j < 4; ++j) {
            record.mates[0][j] = first[j];
            record.mates[2][j] = 3;
        }
        FieldServices s;
        s.objectTypes = rows().data();
        s.record = &record;
        SpriteBatch batch(20000, 30000);
        StatusPanel panel(&batch, 4, 4, 0);
        PlayerParts parts(&panel);
        // Declared last so that it is destroyed first, while the record, batch, panel and parts it
        // was given still exist.
        PlayField f(0, &batch, nullptr, &panel, s, parts);
        f.start(c.mode, 0);
        // The cast holds because makePlayer above builds a Player.
        const auto& p = static_cast<const Player&>(*f.player());
        EXPECT_EQ(p.lives(), c.lives) << c.what;
        std::vector<int> mates;
        for (int i = 0; i < p.activeMateCount(); ++i) mates.push_back(p.activeMateType(i));
        EXPECT_EQ(mates, c.mates) << c.what;
    }
}

}  // namespace
}  // namespace field_test
