// The magic circle: its timeline, strict containment, restarts and its spin rows.
#include "field/magic_circle.h"

#include "core/trig.h"
#include "effect_rows.h"

namespace field_test {
namespace {

struct Step {
    int stage;  // the stage the step was computed in
    Fixed radius;
    int alpha;
};

// Steps the circle until it ends; one entry per step.
std::vector<Step> timeline(MagicCircle& c, Fixed y = fx(240)) {
    std::vector<Step> v;
    // The bound keeps a circle that never ends from hanging the test; it then yields 1000 entries,
    // which the callers' size checks reject.
    for (int i = 0; i < 1000; ++i) {
        // Read before update(), which may already move the circle on. A circle just set is still
        // in kSet here, but its first update computes a grow step, so it is recorded as kGrow.
        const int stage = c.stage() == MagicCircle::kSet ? MagicCircle::kGrow : c.stage();
        if (c.update(fx(320), y)) {
            v.push_back({MagicCircle::kEnd, c.radius(), c.alpha()});
            break;
        }
        v.push_back({stage, c.radius(), c.alpha()});
    }
    return v;
}

TEST(MagicCircle, ACompanionUseGrowsOpensHoldsFadesAndEnds) {
    MagicCircle c;
    c.set(0, 128, 30, 90);
    EXPECT_FALSE(c.isFinished());
    const std::vector<Step> t = timeline(c);
    // 31 grow steps (the counter runs from 0 to 30), 30 open, 90 hold, 30 fade and the ending one:
    // 182. Entry k of the growth has radius 128 * k / 30, and alpha likewise but cut to an
    // integer: 128 / 30 gives 4.
    ASSERT_EQ(t.size(), 182u);
    EXPECT_EQ(t[0].radius, Fixed{});
    EXPECT_EQ(t[0].alpha, 0);
    EXPECT_EQ(t[1].radius, fx(128) / 30);
    EXPECT_EQ(t[1].alpha, 4);
    EXPECT_EQ(t[30].radius, fx(128));
    EXPECT_EQ(t[30].alpha, 128);
    // Entry 151 is the first fade step, already one thirtieth down: 29 * 128 / 30 = 123. The last
    // fade step, entry 180, reaches 0 one step before the circle ends.
    EXPECT_EQ(t[151].alpha, 29 * 128 / 30);
    EXPECT_EQ(t[180].alpha, 0);
    struct Range {
        int first, last, stage;
    };
    for (const Range& r : {Range{1, 31, MagicCircle::kGrow}, Range{32, 61, MagicCircle::kOpen},
                           Range{62, 151, MagicCircle::kHold}, Range{152, 181, MagicCircle::kFade},
                           Range{182, 182, MagicCircle::kEnd}}) {
        for (int s = r.first; s <= r.last; ++s) {
            EXPECT_EQ(t[static_cast<size_t>(s - 1)].stage, r.stage) << "step " << s;
        }
    }
    EXPECT_TRUE(c.isFinished());
    EXPECT_EQ(c.radius(), Fixed{});
    EXPECT_TRUE(c.update(fx(320), fx(240)));  // at rest it does nothing
}

TEST(MagicCircle, ContainsIsFalseAtRestAndStrictAtTheEdge) {
    MagicCircle c;
    for (Fixed x : {fx(0), fx(320), fx(-5)}) EXPECT_FALSE(c.contains(x, fx(240)));
    c.set(2, 128, 30, 90);
    EXPECT_FALSE(c.update(fx(100), fx(200)));
    EXPECT_FALSE(c.contains(fx(100), fx(200)));  // radius 0 on the first step
    // One step has passed, so 30 more bring the counter to 30 and the radius to its full 128. The
    // edge is then at x 100 + 128 = 228 and y 200 - 128 = 72, and a point exactly there is
    // outside.
    for (int i = 0; i < 30; ++i) c.update(fx(100), fx(200));
    ASSERT_EQ(c.radius(), fx(128));
    EXPECT_TRUE(c.contains(fx(100), fx(200)));
    EXPECT_FALSE(c.contains(fx(228), fx(200)));
    EXPECT_TRUE(c.contains(fx(228) - Fixed::fromRaw(1), fx(200)));
    EXPECT_FALSE(c.contains(fx(100), fx(72)));
    EXPECT_TRUE(c.contains(fx(100), fx(73)));
    // start() puts the circle to rest at once, without the fade that stop() goes through.
    c.start();
    EXPECT_TRUE(c.isFinished());
    EXPECT_FALSE(c.contains(fx(100), fx(200)));
}

TEST(MagicCircle, StopFadesAndSetRestartsOrReopens) {
    MagicCircle hold;
    hold.set(0, 128, 30, 90);
    for (int i = 0; i < 80; ++i) hold.update(fx(320), fx(240));
    ASSERT_EQ(hold.stage(), MagicCircle::kHold);
    hold.stop();  // the last life lost while holding
    std::vector<Step> t = timeline(hold);
    // stop() has already switched the stage, so what is left is 30 fade steps and the end.
    ASSERT_EQ(t.size(), 31u);
    EXPECT_EQ(t[0].stage, MagicCircle::kFade);
    EXPECT_EQ(t[29].alpha, 0);

    MagicCircle rest;
    rest.stop();  // nothing to stop
    EXPECT_TRUE(rest.isFinished());

    // Set while opening only restarts the opening; set while holding grows again.
    MagicCircle open;
    open.set(0, 128, 30, 90);
    for (int i = 0; i < 40; ++i) open.update(fx(320), fx(240));
    ASSERT_EQ(open.stage(), MagicCircle::kOpen);
    open.set(0, 64, 30, 90);
    open.update(fx(320), fx(240));
    EXPECT_EQ(open.stage(), MagicCircle::kOpen);
    EXPECT_EQ(open.radius(), fx(64));
    EXPECT_EQ(open.counter(), 1);
    for (int i = 0; i < 40; ++i) open.update(fx(320), fx(240));
    ASSERT_EQ(open.stage(), MagicCircle::kHold);
    open.set(0, 128, 30, 90);
    EXPECT_EQ(timeline(open).size(), 182u);
}

TEST(MagicCircle, AStageStartCaughtGrowingStillGrowsFromNothingNextTime) {
    MagicCircle c;
    c.set(0, 128, 30, 90);
    // Leaves the growth counter part-way. If it survived into the next set(), the new circle would
    // begin at a radius above 0.
    for (int i = 0; i < 5; ++i) c.update(fx(320), fx(240));
    c.start();
    EXPECT_TRUE(c.isFinished());
    EXPECT_TRUE(c.update(fx(320), fx(240)));
    c.set(0, 128, 30, 90);
    const std::vector<Step> t = timeline(c);
    EXPECT_EQ(t.size(), 182u);
    EXPECT_EQ(t[0].stage, MagicCircle::kGrow);
    EXPECT_EQ(t[0].radius, Fixed{});
}

// Exact comparison against quad 0, so even the slightest turn of quads 1 and 2 counts as apart.
bool quadsCoincide(MagicCircle& c) {
    for (int v = 0; v < 4; ++v) {
        for (int q = 1; q < 3; ++q) {
            if (c.quad(q).vertex(v)->x != c.quad(0).vertex(v)->x ||
                c.quad(q).vertex(v)->y != c.quad(0).vertex(v)->y) {
                return false;
            }
        }
    }
    return true;
}

TEST(MagicCircle, TheSpinRowDecidesWhetherTheQuadsTurnApart) {
    struct Case {
        int character;
        bool coincide;
    };
    // Rows outside 0..6 take row 6, which does not spin.
    for (const Case& k :
         {Case{6, true}, Case{9, true}, Case{-1, true}, Case{0, false}, Case{5, false}}) {
        MagicCircle c;
        c.set(k.character, 128, 30, 90);
        for (int i = 0; i < 50; ++i) c.update(fx(320), fx(240));
        EXPECT_EQ(quadsCoincide(c), k.coincide) << k.character;
        EXPECT_EQ(c.character(), k.character >= 0 && k.character <= 6 ? k.character : 6);
    }
    MagicCircle c;
    c.set(4, 128, 30, 90);
    c.update(fx(320), fx(240));
    // One step of row 4, in raw units of 1/1024 degree: -1228 is about -1.2 degrees, wrapped to
    // about 358.8, and 4403 is about 4.3.
    EXPECT_EQ(c.spin(0), normalizeAngle(Fixed::fromRaw(-1228)));
    EXPECT_EQ(c.spin(1), Fixed::fromRaw(4403));
    EXPECT_EQ(c.quad(0).vertexAlpha(0), 0);
}

TEST(MagicCircle, AtTheTopOfTheScreenTheGrowingRingIsALine) {
    MagicCircle c;
    c.set(6, 128, 30, 90);
    // 20 steps put the growth at 19 / 30, so the half-width is about 81.07 and the alpha 81. Row 6
    // does not spin, which leaves the vertices where the tilt alone puts them.
    for (int i = 0; i < 20; ++i) c.update(fx(320), fx(0));  // tilt 90
    for (int v = 0; v < 4; ++v) EXPECT_FLOAT_EQ(c.quad(0).vertex(v)->y, 0.0f);
    EXPECT_FLOAT_EQ(c.quad(0).vertex(0)->x, (fx(320) - fx(128) * 19 / 30).toFloat());
    EXPECT_EQ(c.quad(0).vertexAlpha(0), 19 * 128 / 30);
    // Flat while holding: an unturned square of half-size r around the centre.
    for (int i = 0; i < 60; ++i) c.update(fx(320), fx(0));
    ASSERT_EQ(c.stage(), MagicCircle::kHold);
    EXPECT_FLOAT_EQ(c.quad(0).vertex(0)->x, 320.0f - 128.0f);
    EXPECT_FLOAT_EQ(c.quad(0).vertex(0)->y, 128.0f);
    EXPECT_FLOAT_EQ(c.quad(0).vertex(3)->x, 320.0f + 128.0f);
}

TEST(MagicCircle, NoGrowTimeDoesNotTrap) {
    MagicCircle c;
    // Radius and alpha grow in shares of the grow time, which is 0 here and must not become a
    // divisor.
    c.set(0, 128, 0, 0);
    const std::vector<Step> t = timeline(c);
    EXPECT_LE(t.size(), 10u);
    EXPECT_TRUE(c.isFinished());
}

}  // namespace
}  // namespace field_test
