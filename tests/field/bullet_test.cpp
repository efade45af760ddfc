// One object's life: its type, velocity, state handlers, kills and the end of its life.
#include "core/trig.h"
#include "field_support.h"
#include "gfx/quad_vertex.h"
#include "script/natives.h"

namespace field_test {
namespace {

Fixed fi(int i) { return Fixed::fromInt(i); }

class BulletTest : public ::testing::Test {
protected:
    void SetUp() override { sim_ = makeSim({}, {}); }
    PlayField& field(int side) { return sim_->field(side); }
    Bullet* spawn(int side, int x, int y, int type = kDot, int angle = 0, int speed = 0) {
        return field(side).spawnBullet(fi(x), fi(y), type, fi(angle), fi(speed));
    }
    std::unique_ptr<fieldsim::FieldSim> sim_;
};

TEST_F(BulletTest, TheHitRadiusFollowsTheWidth) {
    EXPECT_EQ(spawn(0, 100, 100, kNoBox)->hitRadius(), 0);
    Bullet* t = spawn(0, 100, 100, kTarget);
    EXPECT_EQ(t->hitRadius(), 8);
    t->setSize(fi(17), fi(17));
    EXPECT_EQ(t->hitRadius(), 9);  // toInt(8.5)
    t->setSize(fi(300), fi(1));
    EXPECT_EQ(t->hitRadius(), 150);
}

TEST_F(BulletTest, AnglesOutsideTheCircleWrapIntoTheTables) {
    Bullet* a = spawn(0, 100, 100, kDot, -90, 3);
    Bullet* b = spawn(0, 100, 100, kDot, 270, 3);
    Bullet* c = spawn(0, 100, 100, kDot, 630, 3);
    EXPECT_EQ(a->vx(), b->vx());
    EXPECT_EQ(a->vy(), b->vy());
    EXPECT_EQ(c->vy(), b->vy());
    EXPECT_EQ(a->vy(), fi(-3));
}

TEST_F(BulletTest, ANonChangingObjectEndsInItsFirstFrameOffTheScreen) {
    Bullet* b = spawn(0, 678, 100, kDot, 0, 1);
    sim_->step(0, 0);  // now at 679: still on the screen
    EXPECT_FALSE(b->gone());
    sim_->step(0, 0);  // 680 after this frame's move; judged at 679 before it
    EXPECT_FALSE(b->gone());
    sim_->step(0, 0);
    EXPECT_TRUE(b->gone());
    EXPECT_EQ(b->listId, 3);  // recycled in the same frame
    // Row 0 goes in its first frame wherever it is.
    Bullet* z = spawn(0, 300, 200, 0);
    sim_->step(0, 0);
    EXPECT_EQ(z->listId, 3);
}

TEST_F(BulletTest, ATimedMoveCountsOnlyWhileSomethingKeepsTheObjectChanging) {
    Bullet* b = spawn(0, 100, 100);
    const Fixed args[3] = {fi(10), fi(100), fi(0)};
    b->callNative(static_cast<int>(Rindel::Native::MoveBy), args);
    EXPECT_FALSE(b->isChanging());
    for (int f = 0; f < 12; ++f) b->update();
    EXPECT_EQ(b->moveFrames(), 10);
    EXPECT_EQ(b->speed(), fi(10));  // never stopped
    EXPECT_EQ(b->x(), fi(220));
}

TEST_F(BulletTest, KillsVanishByGrowingAndFading) {
    // Without explosion: keeps graphic and velocity, twice the size after 15 frames.
    Bullet* b = spawn(0, 100, 100, kTarget, 0, 2);
    b->kill(kExplosion, 128, false, false);
    EXPECT_EQ(b->state(), Bullet::kVanishing);
    EXPECT_EQ(b->hitPoints(), 0);
    for (int f = 0; f < 14; ++f) EXPECT_FALSE(b->update());
    EXPECT_TRUE(b->update());
    EXPECT_EQ(b->typeIndex(), kTarget);
    EXPECT_EQ(b->width().raw, 16 * 1024 + 15 * (16 * 1024 / 15));
    EXPECT_EQ(b->alpha(), 255 - 15 * 17);
    EXPECT_EQ(b->x(), fi(130));

    // A kill on a vanishing object changes nothing.
    const int particlesBefore = field(0).list(1).size();
    b->kill(kExplosion, 128, true, true);
    EXPECT_EQ(b->typeIndex(), kTarget);
    EXPECT_EQ(field(0).list(1).size(), particlesBefore);
}

TEST_F(BulletTest, ExplodingKillsBurstTargetsWithHitPointsOnly) {
    struct Case {
        int type;
        int particles;
    };
    for (const Case c : {Case{kTarget, 16}, Case{kTargetNoHp, 0}, Case{kDot, 0}}) {
        SetUp();
        Bullet* b = spawn(0, 100, 100, c.type, 0, 2);
        b->kill(kExplosion, 40, true, true);
        EXPECT_EQ(field(0).freeList().size(), PlayField::kPoolSize - 1 - c.particles) << c.type;
        EXPECT_EQ(b->typeIndex(), kExplosion);
        EXPECT_EQ(b->width(), Fixed{});
        EXPECT_EQ(b->vx(), Fixed{});
        for (int f = 0; f < 20; ++f) b->update();
        EXPECT_EQ(b->width(), fi(40) / 20 * 20);
        EXPECT_EQ(b->x(), fi(100));
    }
}

TEST_F(BulletTest, ParticlesShrinkFallAndFadeOverSixtyFrames) {
    field(0).spawnParticles(fi(100), fi(100), 1, fi(2), Color(120, 240, 200, 96));
    Bullet* p = field(0).list(1).front();
    const Fixed w = p->width();
    int frames = 1;
    while (!p->update()) ++frames;
    EXPECT_EQ(frames, 60);
    EXPECT_EQ(p->width(), w + Fixed::fromRaw(-204 * 60));
    EXPECT_EQ(p->alpha(), 120 - 60 * 2);
}

TEST_F(BulletTest, AnimationStepsThroughItsFrames) {
    Bullet* b = spawn(0, 100, 100, kAnimated);
    std::vector<int> frames;
    for (int f = 0; f < 25; ++f) {
        b->update();
        frames.push_back(static_cast<int>(b->vertex(0)->u * 1024.0f / 16.0f + 0.5f));
    }
    const std::vector<int> want = {0, 0, 0, 0, 1, 1, 1, 1, 1, 2, 2, 2, 2,
                                   2, 3, 3, 3, 3, 3, 0, 0, 0, 0, 0, 1};
    EXPECT_EQ(frames, want);
}

TEST_F(BulletTest, SpinTurnsTheQuadTheSameWayOnBothSides) {
    Bullet* a = spawn(0, 100, 100, kSpinner);
    Bullet* b = spawn(1, 540, 100, kSpinner);
    EXPECT_EQ(a->spin(), fi(-6));
    EXPECT_EQ(b->spin(), fi(6));  // the side-dependent value scripts read
    a->update();
    b->update();
    // Both quads turned by -6: the corners mirror about x = 320 only in position.
    EXPECT_FLOAT_EQ(a->vertex(0)->y, b->vertex(0)->y);
}

TEST_F(BulletTest, HitPointsOfMinusOneFreezeTheQuad) {
    Bullet* b = spawn(0, 100, 100, kNeedle, 0, 2);
    const float y0 = b->vertex(0)->y;
    b->setAngleSpeed(fi(90), fi(2));
    EXPECT_NE(b->vertex(0)->y, y0);  // turned to the heading
    b->setHitPoints(-1);
    const float y1 = b->vertex(0)->y;
    b->setAngleSpeed(fi(0), fi(2));
    EXPECT_EQ(b->vertex(0)->y, y1);
    EXPECT_EQ(b->vx(), fi(2));  // the velocity still follows
}

TEST_F(BulletTest, FacingFollowsTheHeadingForRowsThatFace) {
    Bullet* b = spawn(0, 100, 100, kFacing, 0, 1);
    const float uRight = b->vertex(0)->u;
    b->setAngleSpeed(fi(180), fi(1));
    EXPECT_NE(b->vertex(0)->u, uRight);  // flipped to face left
    b->setAngleSpeed(fi(269), fi(1));
    EXPECT_NE(b->vertex(0)->u, uRight);
    b->setAngleSpeed(fi(270), fi(1));
    EXPECT_EQ(b->vertex(0)->u, uRight);
}

TEST_F(BulletTest, HomingTurnsByTheDistance) {
    struct Case {
        int tx, ty;
        int heading;  // after one frame
    };
    // d below 14,000: the whole difference; 14,000 to 27,999: half; straight behind: -180.
    for (const Case c : {Case{300, 340, 90}, Case{300, 370, 45}, Case{200, 240, 180}}) {
        SetUp();
        field(1).spawnBullet(fi(c.tx), fi(c.ty), kTarget, Fixed{}, Fixed{});
        Bullet* s = field(0).spawnShot(fi(300), fi(240), kShot, Fixed{}, fi(13), true);
        s->update();
        EXPECT_EQ(s->angle(), fi(c.heading)) << c.tx << "," << c.ty;
        EXPECT_EQ(s->speed(), fi(10));
    }
    // Without a target the shot flies on as a normal one.
    SetUp();
    Bullet* s = field(0).spawnShot(fi(300), fi(240), kShot, Fixed{}, fi(13), true);
    s->update();
    EXPECT_EQ(s->state(), Bullet::kNormal);
    EXPECT_EQ(s->speed(), fi(13));
}

TEST_F(BulletTest, DamageDestroysAtZeroAndCreditsTheOtherSide) {
    Bullet* t = spawn(1, 300, 100, kTarget);
    t->damage(4);
    EXPECT_EQ(t->hitPoints(), 6);
    EXPECT_EQ(t->state(), Bullet::kNormal);
    sim_->step(0, 0);
    t->damage(6);
    EXPECT_EQ(t->hitPoints(), 0);
    EXPECT_EQ(t->state(), Bullet::kVanishing);
    EXPECT_EQ(sim_->player(0).killCount(), 1);
    t->damage(1);  // again before it is recycled: another credit, no second kill
    EXPECT_EQ(sim_->player(0).killCount(), 2);
    int downs = 0;
    for (const auto& e : sim_->sounds().events()) downs += (e.sound == 33 && e.pan == 0);
    EXPECT_EQ(downs, 2);
}

TEST_F(BulletTest, ReferencesAreFixedForTheFieldsLife) {
    // The player first, then the pool in order: the same words on both fields, whatever
    // has happened before.
    for (int s = 0; s < 2; ++s) {
        EXPECT_EQ(field(s).referenceOf(field(s).player()).raw, 0x40000000);
        EXPECT_EQ(field(s).referenceOf(field(s).poolObject(0)).raw, 0x40000001);
        EXPECT_EQ(field(s).referenceOf(field(s).poolObject(2399)).raw, 0x40000000 + 2400);
        EXPECT_EQ(field(s).objectOf(Fixed::fromRaw(0x40000000 + 7)), field(s).poolObject(6));
    }
}

// Rows are read from a file and not checked: extreme values keep the arithmetic defined (the
// sanitizer build would stop on an overflow here).
TEST(BulletRows, ExtremeRowValuesStayDefined) {
    std::array<ObjectTypeRecord, kObjectTypeCount> t = rows();
    t[20] = row(1 << 30, 16, 0.0, -1);  // a strip of frames far wider than any texture
    t[20].animFrames = 4;
    t[20].animInterval = 1;
    t[21] = row(16, 16, 0.0, -1);  // spin of INT_MIN degrees a frame
    t[21].animFrames = -1;
    t[21].animInterval = INT32_MIN;
    fieldsim::SimSetup setup;
    setup.rows = t.data();
    fieldsim::FieldSim sim(setup, fieldsim::MemoryFiles{});
    sim.start();
    Bullet* strip = sim.field(0).spawnBullet(fi(100), fi(100), 20, Fixed{}, Fixed{});
    strip->onCall();
    for (int f = 0; f < 4; ++f) strip->update();
    Bullet* spinner = sim.field(0).spawnBullet(fi(100), fi(100), 21, Fixed{}, Fixed{});
    EXPECT_EQ(spinner->spin(), Fixed::fromInt(INT32_MIN));  // wraps, as every row value does
}

}  // namespace
}  // namespace field_test
