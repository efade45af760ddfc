// An object's child effect: attached, moved, given parameters and rows, released, and let go
// of when its pool takes it back by itself.
#include "field/efc.h"
#include "field_support.h"
#include "gfx/sprite_batch.h"
#include "script/natives.h"

namespace field_test {
namespace {

using Rindel::Native;

Fixed fi(int i) { return Fixed::fromInt(i); }

// A pool of base effects, last freed first; `recycle` plays a finished effect's return.
class SmallPool final : public IEfcPool {
public:
    SmallPool(PlayField* f, SpriteBatch* b) {
        for (int i = 0; i < 3; ++i) {
            all.push_back(std::make_unique<Efc>(f, b));
            freeStack.push_back(all.back().get());
        }
    }
    Efc* spawn(Fixed x, Fixed y, const ObjectTypeRecord* link, Fixed p0, Fixed p1, Fixed p2,
               int extra) override {
        if (freeStack.empty()) return nullptr;
        Efc* e = freeStack.back();
        freeStack.pop_back();
        e->spawn(x, y, link, p0, p1, p2, extra);
        return e;
    }
    void recycle(Efc* e) {
        e->detachFromOwner();
        e->setFree(true);
        freeStack.push_back(e);
    }
    void update() override {}
    int sumHits(const Bullet*, int) const override { return 0; }
    void clear() override {}
    void hashState(StateHash&) const override {}
    std::vector<std::unique_ptr<Efc>> all;
    std::vector<Efc*> freeStack;
};

class BurstParts final : public IFieldParts {
public:
    std::unique_ptr<IMagicCircle> makeCircle(PlayField*) override { return nullptr; }
    std::unique_ptr<PlayerCore> makePlayer(PlayField* f, SpriteBatch* b, IFieldPanel*) override {
        return std::make_unique<fieldsim::SimPlayer>(f, b);
    }
    std::unique_ptr<IEfcPool> makePool(PlayField* f, SpriteBatch* b, int kind) override {
        if (kind != 0) return nullptr;
        auto p = std::make_unique<SmallPool>(f, b);
        pool = p.get();
        return p;
    }
    SmallPool* pool = nullptr;
};

class ChildEffect : public ::testing::Test {
protected:
    void SetUp() override {
        FieldServices s;
        s.objectTypes = rows().data();
        batch_ = std::make_unique<SpriteBatch>(20000, 30000);
        field_ = std::make_unique<PlayField>(0, batch_.get(), nullptr, nullptr, s, parts_);
    }
    Fixed call(Bullet* b, Native n, std::initializer_list<Fixed> args) {
        std::vector<Fixed> w(args);
        w.resize(8);
        return b->callNative(static_cast<int>(n), w.data());
    }
    BurstParts parts_;
    std::unique_ptr<SpriteBatch> batch_;
    std::unique_ptr<PlayField> field_;
};

TEST_F(ChildEffect, AttachedEffectsFollowTheObjectAndTakeParameters) {
    Bullet* b = field_->spawnBullet(fi(100), fi(100), kDot, Fixed{}, Fixed{});
    call(b, Native::AttachEffect, {fi(0), fi(kBurst), fi(1), fi(2), fi(3)});
    Efc* e = b->child();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->owner(), b);
    EXPECT_EQ(e->link(), &rows()[kBurst]);
    EXPECT_EQ(call(b, Native::GetChildParam, {fi(2)}), fi(3));
    call(b, Native::SetChildParam, {fi(0), fi(9)});
    call(b, Native::AddChildParam, {fi(1), fi(5)});
    EXPECT_EQ(e->param(0), fi(9));
    EXPECT_EQ(e->param(1), fi(7));
    call(b, Native::SetChildType, {fi(kTarget)});
    EXPECT_EQ(e->link(), &rows()[kTarget]);
    b->move(fi(5), fi(-5));
    EXPECT_EQ(e->x(), fi(105));
    EXPECT_EQ(e->y(), fi(95));
    // An unknown kind gives no effect and keeps the child.
    call(b, Native::AttachEffect, {fi(1), fi(kBurst), fi(0), fi(0), fi(0)});
    EXPECT_EQ(b->child(), e);
    // Another burst replaces it; the old one is released.
    call(b, Native::AttachEffect, {fi(0), fi(kBurst), fi(0), fi(0), fi(0)});
    EXPECT_NE(b->child(), e);
    EXPECT_TRUE(e->isFree());
    EXPECT_EQ(e->owner(), nullptr);
}

// A burst that finishes by itself goes back to its pool; its owner no longer holds it, so the
// next burst spawned (the same object, last in first out) is not the old owner's.
TEST_F(ChildEffect, AnEffectThePoolTakesBackIsNoLongerTheOwnersChild) {
    Bullet* a = field_->spawnBullet(fi(100), fi(100), kDot, Fixed{}, Fixed{});
    Bullet* b = field_->spawnBullet(fi(300), fi(100), kDot, Fixed{}, Fixed{});
    a->attachEfc(0, kBurst, fi(1), Fixed{}, Fixed{});
    Efc* e = a->child();
    parts_.pool->recycle(e);
    EXPECT_EQ(a->child(), nullptr);
    b->attachEfc(0, kBurst, fi(2), Fixed{}, Fixed{});
    EXPECT_EQ(b->child(), e);
    a->move(fi(50), Fixed{});
    call(a, Native::SetChildParam, {fi(0), fi(99)});
    a->releaseChild();
    EXPECT_EQ(e->x(), fi(300));
    EXPECT_EQ(e->param(0), fi(2));
    EXPECT_FALSE(e->isFree());
    EXPECT_EQ(e->owner(), b);
}

}  // namespace
}  // namespace field_test
