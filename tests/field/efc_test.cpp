// Effect pools and the three effect kinds: exhaustion, recycling order, bursts, laser beams and
// snake chains.
#include <string>

#include "core/game_error.h"
#include "effect_rows.h"
#include "field/state_hash.h"

namespace field_test {
namespace {

using Efcs = std::vector<Efc*>;

const ObjectTypeRecord* rowAt(int i) { return &effectRows()[static_cast<size_t>(i)]; }

Efc* spawnKind(EfcPool& p, int kind) {
    // A snake of N 0 is its head alone.
    const int row = kind == 0 ? kBurstRow : kind == 1 ? kLaserRow : kSnakeRow;
    return p.spawn(fx(100), fx(100), rowAt(row), fx(kind == 0 ? 10 : 0), fx(kind == 1 ? 50 : 0),
                   fx(4), 0);
}

struct Limit {
    int kind;
    int count;
    const char* message;
};

TEST_F(TwoFields, EachPoolThrowsItsOwnTextOnceEveryEffectIsInUse) {
    for (const Limit& c : {Limit{0, 320, "EfcBurstの数が不足しました。"},
                           Limit{1, 80, "EfcLaserの数が不足しました。"},
                           Limit{2, 5000, "EfcSnakeの数が不足しました。"}}) {
        EfcPool& p = pool(c.kind);
        EXPECT_EQ(p.capacity(), c.count);
        for (int i = 0; i < c.count; ++i) ASSERT_NE(spawnKind(p, c.kind), nullptr) << i;
        EXPECT_EQ(p.freeCount(), 0);
        try {
            spawnKind(p, c.kind);
            ADD_FAILURE() << "no error for kind " << c.kind;
        } catch (const GameError& e) {
            EXPECT_EQ(std::string(e.text()), c.message);
        }
    }
}

TEST_F(TwoFields, ASnakeNeedsAFreeEffectForEverySegment) {
    EfcPool& p = pool(2);
    for (int i = 0; i < 4995; ++i) spawnKind(p, 2);
    EXPECT_THROW(p.spawn(fx(0), fx(0), rowAt(kSnakeRow), Fixed{}, fx(5), fx(4), 0), GameError);
    EXPECT_EQ(field(0).spawnEfc(fx(0), fx(0), 3, rowAt(kSnakeRow), Fixed{}, fx(5), fx(4), 0),
              nullptr);
}

TEST_F(TwoFields, AReleasedEffectStaysInUseUntilThePoolUpdateThenIsReusedFirst) {
    EfcPool& p = pool(1);
    Efc* a = spawnKind(p, 1);
    a->release();
    Efc* b = spawnKind(p, 1);  // the same frame: a is still active, so b is another
    EXPECT_NE(a, b);
    EXPECT_EQ(p.active(), (Efcs{a, b}));
    p.update();
    EXPECT_EQ(p.active(), (Efcs{b}));
    EXPECT_FALSE(a->isShown());
    EXPECT_EQ(spawnKind(p, 1), a);

    // A burst finishes by itself and goes back on top of the stack.
    EfcPool& bursts = pool(0);
    Efc* c = bursts.spawn(fx(0), fx(0), rowAt(kBurstRow), fx(1), fx(10), Fixed{}, 0);
    EXPECT_TRUE(c->isShown());
    Efc* d = bursts.spawn(fx(0), fx(0), rowAt(kBurstRow), fx(1), fx(10), Fixed{}, 0);
    bursts.update();
    EXPECT_TRUE(bursts.active().empty());
    // Finished in one update, they go back in list order: the later one is reused first.
    EXPECT_EQ(bursts.spawn(fx(0), fx(0), rowAt(kBurstRow), fx(1), fx(10), Fixed{}, 0), d);
    EXPECT_EQ(bursts.spawn(fx(0), fx(0), rowAt(kBurstRow), fx(1), fx(10), Fixed{}, 0), c);
}

TEST_F(TwoFields, ClearReturnsEveryEffectAndTheFieldStartClearsThePools) {
    EfcPool& p = pool(2);
    Efc* head = p.spawn(fx(0), fx(0), rowAt(kSnakeRow), Fixed{}, fx(3), fx(4), 0);
    Efc* first = spawnKind(pool(1), 1);
    Efc* second = spawnKind(pool(1), 1);
    EXPECT_EQ(p.active().size(), 4u);
    field(0).start(1, 0);
    EXPECT_TRUE(p.active().empty());
    EXPECT_TRUE(pool(1).active().empty());
    EXPECT_EQ(p.freeCount(), 5000);
    EXPECT_TRUE(head->isFree());
    EXPECT_FALSE(head->isShown());
    // Back on the stack in list order: the last one in use comes out first.
    EXPECT_EQ(spawnKind(pool(1), 1), second);
    EXPECT_EQ(spawnKind(pool(1), 1), first);
}

// The set-child-type native changes only an effect's row, which later decides its layer, hit
// points and radii: the state hash must tell the rows apart.
TEST_F(TwoFields, TheStateHashTellsAnEffectsRow) {
    auto hash = [this] {
        StateHash h;
        pool(0).hashState(h);
        return h.value();
    };
    Efc* e = pool(0).spawn(fx(100), fx(100), rowAt(500), fx(10), fx(40), Fixed{}, 0);
    const uint64_t first = hash();
    e->setLink(rowAt(501));  // as empty as row 500
    EXPECT_NE(hash(), first);
    e->setLink(rowAt(500));
    EXPECT_EQ(hash(), first);
    e->setLink(nullptr);
    EXPECT_NE(hash(), first);
}

TEST_F(TwoFields, AddParamRebuildsALaserAtOnceAndOnlyStoresForBurstsAndSnakes) {
    Efc* laser = pool(1).spawn(fx(100), fx(100), rowAt(kLaserRow), Fixed{}, fx(100), fx(8), 0);
    const float end = laser->vertex(2)->x;
    laser->addParam(1, fx(100));
    EXPECT_EQ(laser->param(1), fx(200));
    EXPECT_FLOAT_EQ(laser->vertex(2)->x, end + 105.0f);
    laser->addParam(2, fx(8));
    EXPECT_EQ(laser->radiusAdd(), 16);

    Efc* burst = pool(0).spawn(fx(100), fx(100), rowAt(kBurstRow), fx(24), fx(400), Fixed{}, 0);
    Efc* snake = pool(2).spawn(fx(100), fx(100), rowAt(kSnakeRow), Fixed{}, fx(4), fx(8), 0);
    for (Efc* e : {burst, snake}) {
        const float x0 = e->vertex(0)->x;
        const int radius = e->radiusAdd();
        e->addParam(2, fx(3));
        e->addParam(7, fx(3));  // outside the three: ignored
        EXPECT_EQ(e->vertex(0)->x, x0);
        EXPECT_EQ(e->radiusAdd(), radius);
        EXPECT_EQ(e->param(7), Fixed{});
    }
    EXPECT_EQ(burst->param(2), fx(3));
    EXPECT_EQ(snake->param(2), fx(11));
}

// Bursts

struct BurstFrame {
    int side;
    int alpha;
};

TEST_F(TwoFields, BurstsGrowOrShrinkAndFadeOverTheirDuration) {
    struct Case {
        int k;
        std::vector<BurstFrame> first;  // frames 0, 1, 2, 3 and the last (23)
        Color colour;
    };
    const Case cases[] = {
        {0, {{0, 0}, {16, 85}, {33, 170}, {50, 223}, {383, 10}}, Color(0, 255, 255, 255)},
        {1, {{400, 0}, {383, 85}, {366, 170}, {350, 223}, {16, 10}}, Color(0, 255, 255, 160)},
        {2, {{400, 0}, {383, 85}, {366, 170}, {350, 223}, {16, 10}}, Color(0, 255, 160, 255)},
    };
    for (const Case& c : cases) {
        auto* b = static_cast<EfcBurst*>(
            pool(0).spawn(fx(200), fx(100), rowAt(kBurstRow), fx(24), fx(400), fx(c.k), 0));
        EXPECT_EQ(b->layer(), 10);
        EXPECT_EQ(b->width(), Fixed{});
        std::vector<BurstFrame> seen;
        int frames = 0;
        bool done = false;
        while (!done && frames < 100) {
            done = b->update();
            ++frames;
            if (frames <= 4 || done) seen.push_back({b->width().toInt(), b->alpha()});
            EXPECT_EQ(b->height(), b->width());
        }
        EXPECT_EQ(frames, 24) << "K " << c.k;
        ASSERT_EQ(seen.size(), c.first.size());
        for (size_t i = 0; i < seen.size(); ++i) {
            EXPECT_EQ(seen[i].side, c.first[i].side) << "K " << c.k << " #" << i;
            EXPECT_EQ(seen[i].alpha, c.first[i].alpha) << "K " << c.k << " #" << i;
        }
        const Color v = b->vertex(0)->color;
        EXPECT_EQ((Color(0, v.r, v.g, v.b)), c.colour);
        EXPECT_FLOAT_EQ(b->vertex(3)->x - b->vertex(0)->x, static_cast<float>(seen.back().side));
    }
}

TEST_F(TwoFields, AnOtherColourKindKeepsTheColourAndStillFades) {
    EfcPool& p = pool(0);
    Efc* yellow = p.spawn(fx(0), fx(0), rowAt(kBurstRow), fx(1), fx(10), fx(1), 0);
    p.update();
    Efc* b = p.spawn(fx(0), fx(0), rowAt(kBurstRow), fx(10), fx(10), fx(3), 0);
    ASSERT_EQ(b, yellow);
    for (int i = 0; i < 5; ++i) b->update();
    EXPECT_EQ(b->vertex(0)->color.b, 160);
    EXPECT_EQ(b->alpha(), (10 - 4) * 255 / 10);
    EXPECT_EQ(b->width(), fx(10 * 6 / 10));  // a coloured burst shrinks
}

TEST_F(TwoFields, ABurstPlaysItsSoundAndIgnoresRelease) {
    sounds_.beginFrame(0);
    Efc* b = pool(0).spawn(fx(0), fx(0), rowAt(kBurstRow), fx(3), fx(30), Fixed{}, 0);
    ASSERT_EQ(sounds_.events().size(), 1u);
    EXPECT_EQ(sounds_.events()[0].sound, 9);
    EXPECT_EQ(sounds_.events()[0].pan, 0);
    b->release();
    pool(0).update();
    EXPECT_EQ(pool(0).active().size(), 1u);  // runs its three frames all the same
    pool(0).update();
    pool(0).update();
    EXPECT_TRUE(pool(0).active().empty());
}

TEST_F(TwoFields, ABurstWithoutADurationEndsAfterOneFrame) {
    for (int d : {0, -5}) {
        Efc* b = pool(0).spawn(fx(0), fx(0), rowAt(kBurstRow), fx(d), fx(100), Fixed{}, 0);
        EXPECT_TRUE(b->update());
        EXPECT_EQ(b->width(), Fixed{});
        EXPECT_EQ(b->alpha(), 0);
    }
}

TEST_F(TwoFields, ARecycledBurstNoLongerBelongsToItsOwner) {
    Bullet* owner = target(0, fx(200), fx(200));
    owner->attachEfc(0, kBurstRow, fx(2), fx(64), Fixed{});
    Efc* burst = owner->child();
    ASSERT_NE(burst, nullptr);
    EXPECT_EQ(burst->owner(), owner);
    pool(0).update();
    pool(0).update();
    EXPECT_EQ(owner->child(), nullptr);
    // The next burst is the same object; the old owner's moves no longer reach it.
    Efc* next = pool(0).spawn(fx(10), fx(10), rowAt(kBurstRow), fx(24), fx(64), Fixed{}, 0);
    ASSERT_EQ(next, burst);
    owner->move(fx(50), fx(0));
    EXPECT_EQ(next->x(), fx(10));
}

// Lasers

TEST_F(TwoFields, ALaserSpansItsLengthWithFivePercentEachWayAndMirrorsOnSideOne) {
    struct Case {
        int side;
        float x0, x1;  // the beam's ends at y 100 +- 4
    };
    for (const Case& c : {Case{0, 195.0f, 305.0f}, Case{1, 205.0f, 95.0f}}) {
        Efc* l =
            pool(1, c.side).spawn(fx(200), fx(100), rowAt(kLaserRow), Fixed{}, fx(100), fx(8), 0);
        EXPECT_FLOAT_EQ(l->vertex(0)->x, c.x0) << c.side;
        EXPECT_FLOAT_EQ(l->vertex(1)->x, c.x0) << c.side;
        EXPECT_FLOAT_EQ(l->vertex(2)->x, c.x1) << c.side;
        EXPECT_FLOAT_EQ(l->vertex(3)->x, c.x1) << c.side;
        const float top = c.side == 0 ? 96.0f : 104.0f;
        const float bottom = c.side == 0 ? 104.0f : 96.0f;
        EXPECT_FLOAT_EQ(l->vertex(0)->y, top) << c.side;
        EXPECT_FLOAT_EQ(l->vertex(2)->y, top) << c.side;
        EXPECT_FLOAT_EQ(l->vertex(1)->y, bottom) << c.side;
        EXPECT_FLOAT_EQ(l->vertex(3)->y, bottom) << c.side;
        EXPECT_EQ(l->radiusAdd(), 8);
        EXPECT_EQ(l->layer(), -2);
        EXPECT_EQ(l->alpha(), 255);
        EXPECT_EQ(l->area(), 800);
        // Moving with its owner only translates it.
        l->move(fx(10), fx(0));
        EXPECT_FLOAT_EQ(l->vertex(2)->x, c.x1 + 10.0f);
    }
}

TEST_F(TwoFields, ALaserHitsWhatLiesOnItsBeamOnBothSides) {
    struct Case {
        int along, across;
        int hit;
    };
    // Beam of length 100, radius 8 added to the target's 8: across below 16 hits.
    const Case cases[] = {{0, 0, 2},   {0, 15, 2}, {0, -15, 2}, {0, 16, 0}, {99, 0, 2},
                          {100, 0, 0}, {-1, 0, 0}, {50, 10, 2}, {50, 17, 0}};
    for (int side : {0, 1}) {
        const int dir = side == 0 ? 1 : -1;  // script angle 0 points right on 0, left on 1
        Efc* l =
            pool(1, side).spawn(fx(300), fx(200), rowAt(kLaserRow), Fixed{}, fx(100), fx(8), 0);
        for (const Case& c : cases) {
            Bullet* t = target(0, fx(300 + dir * c.along), fx(200 + c.across));
            EXPECT_EQ(l->hitTest(t, 8), c.hit) << side << " " << c.along << "," << c.across;
            EXPECT_EQ(pool(1, side).sumHits(t, 8), c.hit);
        }
    }
    // Along a slanted beam too: 90 points down on either side.
    Efc* down = pool(1).spawn(fx(100), fx(100), rowAt(kLaserRow), fx(90), fx(100), fx(8), 0);
    EXPECT_EQ(down->hitTest(target(0, fx(110), fx(150)), 8), 2);
    EXPECT_EQ(down->hitTest(target(0, fx(150), fx(110)), 8), 0);
    down->addParam(0, fx(-90));  // turned to point right: the test turns with it
    EXPECT_EQ(down->hitTest(target(0, fx(110), fx(150)), 8), 0);
    EXPECT_EQ(down->hitTest(target(0, fx(150), fx(110)), 8), 2);
}

TEST_F(TwoFields, ALaserWithoutElongationNeverHits) {
    Efc* l = pool(1).spawn(fx(300), fx(200), rowAt(kHarmlessLaser), Fixed{}, fx(100), fx(8), 0);
    EXPECT_EQ(l->radiusAdd(), 0);
    EXPECT_EQ(l->hitTest(target(0, fx(300), fx(200)), 8), 0);
    EXPECT_EQ(l->hitTest(target(0, fx(350), fx(200)), 100), 0);
    // A new row rebuilds it.
    l->setLink(rowAt(kLaserRow));
    EXPECT_EQ(l->hitTest(target(0, fx(350), fx(200)), 8), 2);
}

// Snakes

std::vector<EfcSnake*> chain(Efc* head) {
    std::vector<EfcSnake*> v;
    for (auto* s = static_cast<EfcSnake*>(head); s != nullptr; s = s->following()) v.push_back(s);
    return v;
}

// A full snake pool at a stage start: one chain held by its owner, one whose tail was let go
// already. Every segment is free and hidden afterwards, the owner holds nothing, and the stack
// takes the list in order, so the last segment in use is reused first.
TEST_F(TwoFields, ClearFreesAFullPoolOfChainsAndDetachesTheirOwners) {
    EfcPool& p = pool(2);
    Bullet* owner = target(0, fx(100), fx(100));
    owner->attachEfc(2, kSnakeRow, Fixed{}, fx(2999), fx(4));
    Efc* held = owner->child();
    ASSERT_NE(held, nullptr);
    Efc* loose = p.spawn(fx(300), fx(200), rowAt(kSnakeRow), Fixed{}, fx(1999), fx(4), 0);
    const std::vector<EfcSnake*> tail = chain(loose);
    ASSERT_EQ(tail.size(), 2000u);
    tail[1000]->release();
    ASSERT_EQ(p.freeCount(), 0);
    const Efcs inUse = p.active();

    p.clear();
    EXPECT_TRUE(p.active().empty());
    EXPECT_EQ(p.freeCount(), p.capacity());
    EXPECT_EQ(owner->child(), nullptr);
    EXPECT_EQ(held->owner(), nullptr);
    int busy = 0;
    for (int i = 0; i < p.capacity(); ++i) busy += !p.effect(i)->isFree() || p.effect(i)->isShown();
    EXPECT_EQ(busy, 0);
    for (auto e = inUse.rbegin(); e != inUse.rend(); ++e) ASSERT_EQ(p.take(), *e);
}

TEST_F(TwoFields, ASnakeIsItsHeadAndNFurtherSegmentsHeadFirstInThePool) {
    sounds_.beginFrame(0);
    Efc* head = pool(2).spawn(fx(300), fx(200), rowAt(kSnakeRow), Fixed{}, fx(4), fx(8), 0);
    const std::vector<EfcSnake*> s = chain(head);
    ASSERT_EQ(s.size(), 5u);
    EXPECT_EQ(pool(2).active(), (Efcs{s[0], s[1], s[2], s[3], s[4]}));
    EXPECT_EQ(sounds_.events().size(), 5u);
    // Each one W / N = 2 further back along the heading; the head on top of the draw chain.
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(s[static_cast<size_t>(i)]->segmentIndex(), i);
        EXPECT_EQ(s[static_cast<size_t>(i)]->x(), fx(300 - 2 * i));
        EXPECT_TRUE(s[static_cast<size_t>(i)]->isShown());
        if (i < 4) {
            EXPECT_EQ(s[static_cast<size_t>(i)]->following(), s[static_cast<size_t>(i + 1)]);
        }
    }
    EXPECT_EQ(s[0]->DrawObject::following(), s[1]);
    EXPECT_EQ(s[3]->DrawObject::following(), s[4]);
    EXPECT_EQ(s[0]->layer(), 3);
    // Front edge across the heading at the position, back edge at the back point.
    EXPECT_FLOAT_EQ(s[0]->vertex(2)->y, 208.0f);
    EXPECT_FLOAT_EQ(s[0]->vertex(3)->y, 192.0f);
    EXPECT_FLOAT_EQ(s[0]->vertex(0)->x, 298.0f);
    // Texture slices: the head shows the last quarter.
    EXPECT_FLOAT_EQ(s[0]->vertex(2)->u, 0.75f);
    EXPECT_FLOAT_EQ(s[0]->vertex(0)->u, 0.625f);
    EXPECT_FLOAT_EQ(s[1]->vertex(2)->u, 0.625f);
}

TEST_F(TwoFields, OnlyTheFrontHalfOfASnakeHits) {
    struct Case {
        int row;
        Fixed n;
        std::vector<int> radius;
    };
    const Case cases[] = {
        {kSnakeRow, fx(4), {8, 4, 0, 0, 0}},
        {kSnakeRow, fx(2), {8, 0, 0}},
        {kSnakeNoBox, fx(4), {0, 0, 0, 0, 0}},
        {kSnakeRow, Fixed{}, {8}},              // no further segment: the head alone
        {kSnakeRow, Fixed::fromRaw(400), {8}},  // N below one: as N 1
        {kSnakeRow, fx(-3), {8}},
    };
    for (const Case& c : cases) {
        pool(2).clear();
        Efc* head = pool(2).spawn(fx(300), fx(200), rowAt(c.row), Fixed{}, c.n, fx(8), 0);
        const std::vector<EfcSnake*> s = chain(head);
        ASSERT_EQ(s.size(), c.radius.size()) << c.row << " " << c.n.raw;
        for (size_t i = 0; i < s.size(); ++i) {
            EXPECT_EQ(s[i]->radiusAdd(), c.radius[i]) << c.row << " " << c.n.raw << " #" << i;
            // A segment whose radius is 0 never hits, even a target on top of it.
            Bullet* t = target(0, s[i]->x(), s[i]->y());
            EXPECT_EQ(s[i]->hitTest(t, 8), c.radius[i] > 0 ? 1 : 0);
        }
    }
    // The pool counts the touching segments.
    pool(2).clear();
    pool(2).spawn(fx(300), fx(200), rowAt(kSnakeRow), Fixed{}, fx(4), fx(8), 0);
    EXPECT_EQ(pool(2).sumHits(target(0, fx(300), fx(210)), 8), 2);
    EXPECT_EQ(pool(2).sumHits(target(0, fx(300), fx(215)), 8), 1);  // the head's 16 only
    EXPECT_EQ(pool(2).sumHits(target(0, fx(300), fx(230)), 8), 0);
}

TEST_F(TwoFields, TheChainTrailsBehindItsMovingHead) {
    Efc* head = pool(2).spawn(fx(100), fx(100), rowAt(kSnakeRow), Fixed{}, fx(3), fx(4), 0);
    const std::vector<EfcSnake*> s = chain(head);
    std::vector<Fixed> before;
    for (const EfcSnake* e : s) before.push_back(e->x());
    const float front = s[0]->vertex(2)->x;
    head->move(fx(0), fx(5));  // down: the heading becomes 90
    EXPECT_EQ(head->param(0), fx(90));
    EXPECT_EQ(head->y(), fx(105));
    EXPECT_FLOAT_EQ(s[0]->vertex(0)->x, front);  // the back edge took the old front edge
    EXPECT_FLOAT_EQ(s[0]->vertex(2)->x, 96.0f);  // across the movement: x - W
    EXPECT_FLOAT_EQ(s[0]->vertex(3)->x, 104.0f);
    EXPECT_EQ(s[1]->x(), fx(100));  // the head's place
    for (size_t i = 1; i < s.size(); ++i) EXPECT_EQ(s[i]->x(), before[i - 1]) << i;
    head->move(fx(3), fx(0));
    EXPECT_EQ(s[1]->y(), fx(105));
    EXPECT_EQ(s[2]->x(), fx(100));
    EXPECT_FLOAT_EQ(s[1]->vertex(2)->x, s[0]->vertex(0)->x);
    EXPECT_FLOAT_EQ(s[1]->vertex(3)->y, s[0]->vertex(1)->y);
}

TEST_F(TwoFields, ReleasingTheHeadRecyclesTheWholeChainAtTheNextUpdate) {
    Bullet* owner = target(0, fx(100), fx(100));
    owner->attachEfc(2, kSnakeRow, Fixed{}, fx(9), fx(4));
    EXPECT_EQ(pool(2).active().size(), 10u);
    owner->move(fx(2), fx(0));
    EXPECT_EQ(static_cast<EfcSnake*>(owner->child())->following()->x(), fx(100));
    owner->releaseChild();
    for (Efc* e : pool(2).active()) EXPECT_TRUE(e->isFree());
    EXPECT_EQ(pool(2).active().size(), 10u);
    pool(2).update();
    EXPECT_TRUE(pool(2).active().empty());
    EXPECT_EQ(pool(2).freeCount(), 5000);
}

TEST_F(TwoFields, AFiveThousandSegmentChainMovesAndReleasesInOnePass) {
    Efc* head = pool(2).spawn(fx(320), fx(240), rowAt(kSnakeRow), Fixed{}, fx(4999), fx(8), 0);
    ASSERT_EQ(pool(2).active().size(), 5000u);
    EXPECT_EQ(pool(2).freeCount(), 0);
    const std::vector<EfcSnake*> s = chain(head);
    ASSERT_EQ(s.size(), 5000u);
    EXPECT_EQ(s.back()->segmentIndex(), 4999);
    const Fixed spawnedAt4979 = s[4979]->x();
    for (int k = 1; k <= 20; ++k) head->move(fx(0), fx(1));
    // Segment i has the place the head had i moves ago.
    for (int i : {1, 7, 20}) {
        EXPECT_EQ(s[static_cast<size_t>(i)]->y(), fx(240 + 20 - i)) << i;
        EXPECT_EQ(s[static_cast<size_t>(i)]->x(), fx(320)) << i;
    }
    EXPECT_EQ(s[4999]->x(), spawnedAt4979);
    EXPECT_EQ(s[4999]->y(), fx(240));
    head->release();
    pool(2).update();
    EXPECT_EQ(pool(2).freeCount(), 5000);
}

}  // namespace
}  // namespace field_test

namespace field_test {
namespace {

// The snake pool sums over a packed copy of its hitting segments; it must follow every move,
// row change, spawn and recycling.
TEST_F(TwoFields, TheSnakeSumFollowsTheSegmentsOwnTests) {
    EfcPool& p = pool(2);
    std::vector<Bullet*> ts;
    for (int i = 0; i < 40; ++i) ts.push_back(target(0, fx(60 + i * 7), fx(180 + i % 9 * 5)));
    auto check = [&](const char* when) {
        for (Bullet* t : ts) {
            int own = 0;
            for (const Efc* e : p.active()) own += e->hitTest(t, 8);
            ASSERT_EQ(p.sumHits(t, 8), own) << when;
        }
    };
    Efc* a = p.spawn(fx(100), fx(200), rowAt(kSnakeRow), Fixed{}, fx(30), fx(10), 0);
    check("spawn");
    int total = 0;
    for (int k = 0; k < 60; ++k) {
        a->move(fx(3), fx(k % 10 < 5 ? 1 : -1));
        check("move");
        for (Bullet* t : ts) total += p.sumHits(t, 8);
    }
    EXPECT_GT(total, 0);
    Efc* b = p.spawn(fx(150), fx(190), rowAt(kSnakeRow), fx(45), fx(8), fx(12), 0);
    check("second snake");
    a->setLink(rowAt(kSnakeNoBox));
    check("new row");
    b->release();
    check("released, not yet recycled");
    p.update();
    check("recycled");
    // A head without followers moves on its own; a clear leaves nothing to sum.
    Efc* lone = p.spawn(fx(40), fx(300), rowAt(kSnakeRow), Fixed{}, Fixed{}, fx(10), 0);
    check("lone head");
    lone->move(fx(20), fx(-110));
    ASSERT_EQ(p.sumHits(ts[0], 8), 1);
    check("lone head moved");
    p.clear();
    check("cleared");
    EXPECT_EQ(p.sumHits(ts[0], 8), 0);
}

}  // namespace
}  // namespace field_test

namespace field_test {
namespace {

TEST_F(TwoFields, TheFieldStepsItsCircleAroundThePlayerAndItsPoolsEveryFrame) {
    auto& circle = static_cast<MagicCircle&>(*field(0).circle());
    EXPECT_TRUE(circle.isFinished());
    circle.set(0, 128, 30, 90);
    Efc* burst = field(0).spawnEfcOfType(fx(0), fx(0), 0, kBurstRow, fx(3), fx(10), Fixed{}, 0);
    for (int i = 0; i < 31; ++i) field(0).update();
    const PlayerCore& p = *field(0).player();
    EXPECT_EQ(circle.radius(), fx(128));
    EXPECT_TRUE(circle.contains(p.x(), p.y()));
    EXPECT_FALSE(circle.contains(p.x() + fx(128), p.y()));
    EXPECT_TRUE(pool(0).active().empty());
    EXPECT_FALSE(burst->isShown());
    // A stage start puts the circle to rest.
    field(0).start(1, 0);
    EXPECT_TRUE(circle.isFinished());
    EXPECT_FALSE(circle.contains(p.x(), p.y()));
}

}  // namespace
}  // namespace field_test
