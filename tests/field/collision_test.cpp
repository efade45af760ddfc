// The grids, the hit tests and the collision pass.
#include "core/trig.h"
#include "field/efc.h"
#include "field_support.h"
#include "gfx/sprite_batch.h"

namespace field_test {
namespace {

Fixed fi(int i) { return Fixed::fromInt(i); }

TEST(CollisionGrid, CellsOfPositionsAtTheEdgesAndCorners) {
    struct Case {
        int x, y, cell;
    };
    for (const Case c :
         {Case{-100, 240, 27}, Case{-120, 240, -1}, Case{680, 240, -1}, Case{679, 240, 35},
          Case{-41, -41, 0}, Case{-119, -119, 0}, Case{0, -120, -1}, Case{639, 519, 62},
          Case{640, 520, -1}, Case{39, 39, 0}, Case{40, 40, 10}, Case{320, 240, 31}}) {
        EXPECT_EQ(CollisionGrid::cellOf(fi(c.x), fi(c.y)), c.cell) << c.x << "," << c.y;
    }
    // Whole pixels round halves up: 39.5 is 40.
    EXPECT_EQ(CollisionGrid::cellOf(Fixed::fromRaw(39 * 1024 + 512), fi(0)), 1);
}

TEST(CollisionGrid, NeighboursInVisitingOrder) {
    auto cells = [](int c) {
        const auto& n = CollisionGrid::neighbours(c);
        return std::vector<int>(n.cell.begin(), n.cell.begin() + n.count);
    };
    EXPECT_EQ(cells(0), (std::vector<int>{0, 1, 9, 10}));
    EXPECT_EQ(cells(4), (std::vector<int>{4, 3, 5, 13, 12, 14}));
    EXPECT_EQ(cells(8), (std::vector<int>{8, 7, 17, 16}));
    EXPECT_EQ(cells(27), (std::vector<int>{27, 28, 18, 36, 19, 37}));
    EXPECT_EQ(cells(40), (std::vector<int>{40, 39, 41, 31, 49, 30, 48, 32, 50}));
    EXPECT_EQ(cells(62), (std::vector<int>{62, 61, 53, 52}));
    int total = 0;
    for (int c = 0; c < CollisionGrid::kCells; ++c) total += CollisionGrid::neighbours(c).count;
    EXPECT_EQ(total, 4 * 4 + 6 * (2 * 7 + 2 * 5) + 9 * 7 * 5);
}

class CollisionTest : public ::testing::Test {
protected:
    void SetUp() override { sim_ = makeSim(setup_, sources_); }
    PlayField& field(int side) { return sim_->field(side); }
    Player& player(int side) { return sim_->player(side); }
    // Files both fields' objects as a frame's update does.
    void file() {
        field(0).update();
        field(1).update();
    }
    fieldsim::SimSetup setup_;
    std::vector<std::pair<std::string, std::string>> sources_;
    std::unique_ptr<fieldsim::FieldSim> sim_;
};

TEST_F(CollisionTest, TheElongatedHitArea) {
    Bullet* a = field(0).spawnBullet(fi(100), fi(100), kNeedle, Fixed{}, Fixed{});
    ASSERT_EQ(a->hitRadius(), 4);
    struct Case {
        int dx, dy;
        bool hit;
    };
    for (const Case c : {Case{3, 0, true}, Case{0, 12, true}, Case{6, 0, false}, Case{0, 20, false},
                         Case{-3, 0, true}, Case{0, -12, true}}) {
        Bullet* o = field(1).spawnBullet(fi(100 + c.dx), fi(100 + c.dy), kNoBox, Fixed{}, Fixed{});
        EXPECT_EQ(a->hitTest(o), c.hit) << c.dx << "," << c.dy;
    }
    // Squashed to height 0 the area is gone instead of dividing by zero.
    a->setSize(fi(8), Fixed{});
    EXPECT_FALSE(a->hitTest(field(1).list(0).front()));
    // Without a hit radius nothing hits, whatever the other's radius.
    Bullet* none = field(0).spawnBullet(fi(100), fi(100), kNoBox, Fixed{}, Fixed{});
    EXPECT_FALSE(none->hitTest(a));
}

TEST_F(CollisionTest, ObjectsAreFiledInListOrderAndOnlyWithAHitBox) {
    Bullet* a = field(1).spawnBullet(fi(-100), fi(240), kDot, Fixed{}, Fixed{});
    field(1).spawnBullet(fi(-120), fi(240), kDot, Fixed{}, Fixed{});
    field(1).spawnBullet(fi(-100), fi(240), kNoBox, Fixed{}, Fixed{});
    Bullet* b = field(1).spawnBullet(fi(-60), fi(250), kDot, Fixed{}, Fixed{});
    for (Bullet* x : {a, b}) x->onCall();  // off the screen but still driven
    file();
    const CellList c = field(1).grid(0).cell(27);
    ASSERT_EQ(c.size(), 2);
    EXPECT_EQ(c.first[0], a);
    EXPECT_EQ(c.first[1], b);
    EXPECT_EQ(field(1).grid(0).count(), 2);
}

// More objects in one cell than the fixed cells of old could hold are all filed, in order.
TEST_F(CollisionTest, OneCellHoldsTheWholePool) {
    for (int i = 0; i < PlayField::kPoolSize; ++i) {
        field(1).spawnBullet(fi(320), fi(240), kDot, Fixed{}, Fixed{});
    }
    file();
    const CellList c = field(1).grid(0).cell(31);
    ASSERT_EQ(c.size(), PlayField::kPoolSize);
    for (int i = 0; i < PlayField::kPoolSize; ++i) ASSERT_EQ(c.first[i]->poolIndex, i);
}

TEST_F(CollisionTest, BulletsInTwoCellsCostTwoLivesInOneCellOne) {
    struct Case {
        int bx;
        int livesAfter;
    };
    for (const Case c : {Case{119, 2}, Case{121, 1}}) {
        SetUp();
        player(0).move(fi(119 - 64), Fixed{});  // at the right edge of column 1
        field(1).spawnBullet(fi(119), fi(240), kBig, Fixed{}, Fixed{});
        field(1).spawnBullet(fi(c.bx), fi(240), kBig, Fixed{}, Fixed{});
        file();
        ASSERT_EQ(player(0).hitPoints(), 3);
        field(1).collide();
        EXPECT_EQ(player(0).hitPoints(), c.livesAfter) << c.bx;
        EXPECT_TRUE(player(0).isInvincible());
    }
}

TEST_F(CollisionTest, AnInvinciblePlayerOrOneOffTheGridIsNotTested) {
    // A bullet filed in column 0 (x -103) that reaches the player (radii 16 + 4) whether the
    // player stands at -119 (column 0) or at -121 (off the grid). The player is put there
    // after the filing: its own update would hold it inside its bounds.
    struct Case {
        int px;
        bool invincible;
        int livesAfter;
    };
    for (const Case c : {Case{-119, false, 2}, Case{-121, false, 3}, Case{-119, true, 2}}) {
        SetUp();
        if (c.invincible) player(0).hit(1);  // 2 lives left, invincible
        field(1).spawnBullet(fi(-103), fi(240), kBig, Fixed{}, Fixed{})->onCall();
        file();
        ASSERT_EQ(field(1).grid(0).cell(27).size(), 1);
        player(0).move(fi(c.px) - player(0).x(), Fixed{});
        field(1).collide();
        EXPECT_EQ(player(0).hitPoints(), c.livesAfter)
            << c.px << (c.invincible ? " invincible" : "");
    }
}

class StoryPhaseCollision : public CollisionTest {
protected:
    void SetUp() override {
        sources_ = {{kOpponentImage,
                     "bullet Phase00 { func Action() { setType(8); moveTo(0, 320, 100); "
                     "wait 1000; } }"}};
        CollisionTest::SetUp();
        ASSERT_TRUE(field(1).startPhase("Phase00", true));
        sim_->step(0, 0);
        ASSERT_EQ(player(1).x(), fi(320));
    }
};

TEST_F(StoryPhaseCollision, AShotDrainsTheMeterAndExplodesAtSize32) {
    Bullet* s = field(0).spawnShot(fi(320), fi(100), kShot, Fixed{}, Fixed{}, false);
    file();
    field(0).collide();
    EXPECT_EQ(field(1).meter(), 600 - 7);
    EXPECT_EQ(s->state(), Bullet::kVanishing);
    EXPECT_EQ(s->typeIndex(), kExplosion);
    for (int f = 0; f < 19; ++f) EXPECT_FALSE(s->update());
    EXPECT_TRUE(s->update());
    EXPECT_EQ(s->width().toInt(), 32);
}

TEST_F(CollisionTest, ShotsHitTargetsAndADeadTargetCountsAgain) {
    Bullet* t = field(1).spawnBullet(fi(200), fi(200), kTarget, Fixed{}, Fixed{});
    Bullet* s[3];
    // Close enough that a destroyed target, shrunk to nothing, is still within the shots' radius.
    for (Bullet*& x : s) x = field(0).spawnShot(fi(200), fi(202), kShot, Fixed{}, Fixed{}, false);
    file();
    sim_->step(0, 0);  // a fresh frame of sounds; collide runs first, on the filed objects
    EXPECT_EQ(t->state(), Bullet::kVanishing);
    EXPECT_EQ(player(0).killCount(), 2);  // 10 - 7 - 7 destroys it, the third shot counts again
    int downs = 0;
    for (const auto& e : sim_->sounds().events()) downs += e.sound == 33;
    EXPECT_EQ(downs, 2);
    // The shots explode at their own width; the target, whose row has hit points, bursts.
    EXPECT_EQ(s[0]->typeIndex(), kExplosion);
    EXPECT_EQ(s[0]->speed(), Fixed{});
    int particles = 0;
    for (const Bullet* b = field(1).list(1).front(); b != nullptr; b = b->listNext) {
        particles += b->state() == Bullet::kParticle;
    }
    EXPECT_EQ(particles, 16);
}

TEST_F(CollisionTest, OwnBulletsFadeNearTheOwnPlayer) {
    // Side 0's player at (64, 240).
    Bullet* at = field(0).spawnBullet(fi(64), fi(240), kDot, Fixed{}, Fixed{});
    Bullet* mid = field(0).spawnBullet(fi(114), fi(240), kDot, Fixed{}, Fixed{});
    Bullet* far = field(0).spawnBullet(fi(64 + 116), fi(240), kDot, Fixed{}, Fixed{});
    field(0).collide();
    EXPECT_EQ(at->alpha(), 32);
    EXPECT_EQ(mid->alpha(), 74);  // 2,500 / 60 + 32
    EXPECT_EQ(far->alpha(), 255);
    // The scripted opponent's bullets keep theirs.
    Bullet* theirs = field(1).spawnBullet(fi(576), fi(240), kDot, Fixed{}, Fixed{});
    field(1).collide();
    EXPECT_EQ(theirs->alpha(), 255);
}

// A field with a running magic circle and beam pools of its own, to reach those paths.
class FixedCircle final : public IMagicCircle {
public:
    void set(int, int, int, int) override {}
    void start() override {}
    void stop() override { running = false; }
    bool update(Fixed x, Fixed y) override {
        cx = x;
        cy = y;
        return true;
    }
    void draw() override {}
    bool isFinished() const override { return !running; }
    bool contains(Fixed x, Fixed y) const override {
        const Fixed dx = x - cx, dy = y - cy;
        return dx * dx + dy * dy < fi(radius * radius);
    }
    void hashState(StateHash&) const override {}
    bool running = true;
    Fixed cx = fi(64), cy = fi(240);
    int radius = 50;
};

// Every target within 30 pixels of (x, y) takes `value`.
class FixedBeam final : public IEfcPool {
public:
    Efc* spawn(Fixed, Fixed, const ObjectTypeRecord*, Fixed, Fixed, Fixed, int) override {
        return nullptr;
    }
    void update() override {}
    int sumHits(const Bullet* target, int) const override {
        const Fixed dx = target->x() - x, dy = target->y() - y;
        return dx * dx + dy * dy < fi(900) ? value : 0;
    }
    void clear() override {}
    void hashState(StateHash&) const override {}
    Fixed x, y;
    int value = 0;
};

class WithCircleParts final : public IFieldParts {
public:
    std::unique_ptr<IMagicCircle> makeCircle(PlayField*) override {
        auto c = std::make_unique<FixedCircle>();
        circles.push_back(c.get());
        return c;
    }
    std::unique_ptr<PlayerCore> makePlayer(PlayField* f, SpriteBatch* b, IFieldPanel*) override {
        return std::make_unique<fieldsim::SimPlayer>(f, b);
    }
    std::unique_ptr<IEfcPool> makePool(PlayField*, SpriteBatch*, int kind) override {
        if (kind == 0) return nullptr;
        auto p = std::make_unique<FixedBeam>();
        beams.push_back(p.get());
        return p;
    }
    std::vector<FixedCircle*> circles;
    std::vector<FixedBeam*> beams;
};

class CircleAndBeams : public ::testing::Test {
protected:
    void SetUp() override {
        FieldServices s;
        s.objectTypes = rows().data();
        s.record = &record_;
        record_.stage = 1;
        batch_ = std::make_unique<SpriteBatch>(20000, 30000);
        f0_ = std::make_unique<PlayField>(0, batch_.get(), nullptr, nullptr, s, parts_);
        f1_ = std::make_unique<PlayField>(1, batch_.get(), f0_.get(), nullptr, s, parts_);
        f0_->start(1, 0);  // side 0 a player at (64, 240), side 1 the scripted opponent
        f1_->start(0, 1);
    }
    PlayRecord record_;
    WithCircleParts parts_;
    std::unique_ptr<SpriteBatch> batch_;
    std::unique_ptr<PlayField> f0_, f1_;
};

TEST_F(CircleAndBeams, ARunningCircleTurnsBulletsIntoItemsAndShieldsThePlayer) {
    Bullet* inside = f1_->spawnBullet(fi(64), fi(240), kBig, Fixed{}, Fixed{});
    Bullet* noBox = f1_->spawnBullet(fi(70), fi(240), kNoBox, Fixed{}, Fixed{});
    Bullet* outside = f1_->spawnBullet(fi(64), fi(340), kDot, Fixed{}, Fixed{});
    f0_->update();
    f1_->update();
    f1_->collide();
    EXPECT_EQ(f0_->player()->hitPoints(), 3);  // not tested while the circle runs
    EXPECT_EQ(inside->state(), Bullet::kItem);
    EXPECT_GE(inside->typeIndex(), kItem);
    EXPECT_LE(inside->typeIndex(), kItem + 3);
    EXPECT_EQ(noBox->state(), Bullet::kNormal);
    EXPECT_EQ(outside->state(), Bullet::kNormal);
    EXPECT_NE(f1_->scriptRandom().current(), 1);  // the item's row was drawn

    // The item flies to the other player at 7 a frame and is collected within 8 pixels.
    const int before = static_cast<fieldsim::SimPlayer*>(f0_->player())->points();
    f1_->update();
    EXPECT_EQ(inside->speed(), fi(7));
    EXPECT_EQ(static_cast<fieldsim::SimPlayer*>(f0_->player())->points(),
              before + rows()[static_cast<size_t>(inside->typeIndex())].score);
    EXPECT_EQ(inside->listId, 3);  // back on the free list
}

TEST_F(CircleAndBeams, BeamsHitThePlayerAndTheTargets) {
    parts_.circles[0]->running = false;
    Bullet* t = f0_->spawnBullet(fi(300), fi(100), kTarget, Fixed{}, Fixed{});
    f0_->update();
    // Side 1's laser and snake pools each give 4 to side 0's player and to its target.
    for (FixedBeam* b : {parts_.beams[2], parts_.beams[3]}) {
        b->value = 4;
        b->x = fi(64);
        b->y = fi(240);
    }
    f1_->collide();
    EXPECT_EQ(f0_->player()->hitPoints(), 2);
    for (FixedBeam* b : {parts_.beams[2], parts_.beams[3]}) {
        b->x = fi(300);
        b->y = fi(100);
    }
    f1_->collide();
    EXPECT_EQ(t->hitPoints(), 2);  // 10 - 4 - 4
}

}  // namespace
}  // namespace field_test
