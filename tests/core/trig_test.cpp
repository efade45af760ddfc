/*
 * Pins the fixed-point sine and arctangent tables and checks the angle functions built around
 * them. Values are compared as raw integers, where 1024 stands for 1.0 and angles are in degrees,
 * so a difference of one unit fails. A few telling rows make a table error easy to place, and a
 * hash over both tables catches the rest.
 */
#include "core/trig.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

Fixed fx(double d) { return Fixed::fromDouble(d); }
Fixed deg(int d) { return Fixed::fromInt(d); }

uint64_t fnv1a(uint64_t h, int32_t v) {
    // Unsigned, so that shifting a negative value is a plain bit shift; taking the low byte first
    // gives the same hash on any host.
    const auto u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i) {
        h ^= (u >> (8 * i)) & 0xFF;
        h *= 1099511628211ull;
    }
    return h;
}

// The sine table has 16 entries a degree, so index 480 is 30 degrees. Values are cut toward zero:
// sin 1 degree is 17.87 / 1024 and is stored as 17. The arctangent table is indexed by the ratio
// times 1024, so entry 1024 is 45 degrees, 45 * 1024 = 46080.
TEST(TrigTables, TellingRows) {
    const struct {
        int index;
        int32_t raw;
    } sinRows[] = {
        {0, 0},       {1, 1},    {16, 17},      {480, 511}, {1440, 1024},
        {1441, 1023}, {2880, 0}, {4320, -1024}, {5759, -1},
    };
    for (const auto& r : sinRows) {
        SCOPED_TRACE(r.index);
        EXPECT_EQ(sinTable()[static_cast<size_t>(r.index)].raw, r.raw);
    }
    const struct {
        int index;
        int32_t raw;
    } atanRows[] = {
        {0, 0}, {1, 57}, {256, 14373}, {512, 27202}, {1023, 46051}, {1024, 46080},
    };
    for (const auto& r : atanRows) {
        SCOPED_TRACE(r.index);
        EXPECT_EQ(atanTable()[static_cast<size_t>(r.index)].raw, r.raw);
    }
}

// Replays depend on every entry: any change to how the tables are computed shows here.
TEST(TrigTables, EveryEntryIsPinned) {
    uint64_t h = 1469598103934665603ull;
    for (Fixed f : sinTable()) h = fnv1a(h, f.raw);
    for (Fixed f : atanTable()) h = fnv1a(h, f.raw);
    EXPECT_EQ(h, 5815526262675316386ull);
}

// Raw 368639 is 360 * 1024 - 1, the largest angle that normalizing leaves alone. The sine takes
// the entry at or below the angle: 0.05 degrees is 0.8 of a step, hence entry 0.
TEST(Angles, NormalizeSinCos) {
    struct Case {
        const char* name;
        Fixed got;
        int32_t want;
    } cases[] = {
        {"norm -30", normalizeAngle(deg(-30)), 330 * 1024},
        {"norm 720", normalizeAngle(deg(720)), 0},
        {"norm -360", normalizeAngle(deg(-360)), 0},
        {"norm 359.999", normalizeAngle(Fixed::fromRaw(368639)), 368639},
        {"sin 30", fixedSin(deg(30)), 511},
        {"sin 90", fixedSin(deg(90)), 1024},
        {"sin 450", fixedSin(deg(450)), 1024},
        {"sin 0.05", fixedSin(fx(0.05)), 0},
        {"cos 0", fixedCos(deg(0)), 1024},
        {"cos 270", fixedCos(deg(270)), 0},
        {"sin -90 wraps", fixedSin(deg(-90)), -1024},
        {"sin -30 wraps", fixedSin(deg(-30)), sinTable()[5760 - 480].raw},
        {"cos -180 wraps", fixedCos(deg(-180)), -1024},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.got.raw, c.want);
    }
}

// dy comes first, and a zero vector answers 90 degrees. The result can be 360 itself: for raw dy
// -1 and dx 100 the ratio is cut to 0 and taken from 360. INT32_MIN is included because its
// magnitude does not fit in 32 signed bits. For dy 2, dx 1 the angle is 92160 - 27202 = 64958,
// about 63.4 degrees.
TEST(Angles, AngleOfOctantEdges) {
    struct Case {
        Fixed dy, dx;
        int32_t want;
    } cases[] = {
        {deg(0), deg(0), 90 * 1024},
        {deg(1), deg(1), 45 * 1024},
        {deg(-1), deg(-1), 225 * 1024},
        {deg(1), deg(-1), 135 * 1024},
        {deg(-1), deg(1), 315 * 1024},
        {Fixed::fromRaw(-1), deg(100), 360 * 1024},
        {deg(0), deg(-5), 180 * 1024},
        {deg(-5), deg(0), 270 * 1024},
        {deg(5), deg(0), 90 * 1024},
        {deg(0), deg(5), 0},
        // steep vectors take the other column
        {deg(2), deg(1), 90 * 1024 - atanTable()[512].raw},
        {deg(2), deg(-1), 90 * 1024 + atanTable()[512].raw},
        {deg(-2), deg(-1), 270 * 1024 - atanTable()[512].raw},
        {deg(-2), deg(1), 270 * 1024 + atanTable()[512].raw},
        {deg(1), deg(2), atanTable()[512].raw},
        {Fixed::fromRaw(INT32_MIN), deg(1), 270 * 1024},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dy.raw << "," << c.dx.raw);
        EXPECT_EQ(angleOf(c.dy, c.dx).raw, c.want);
    }
}

// Angles mirror as 180 - a, then wrap: 270 gives -90 and so 270 again. Positions mirror as 640 -
// x.
TEST(Angles, Mirroring) {
    EXPECT_EQ(mirrorAngle(true, deg(30)), deg(150));
    EXPECT_EQ(mirrorAngle(true, deg(270)), deg(270));
    EXPECT_EQ(mirrorAngle(true, deg(180)), deg(0));
    EXPECT_EQ(mirrorAngle(false, deg(123)), deg(123));
    EXPECT_EQ(mirrorX(true, deg(100)), deg(540));
    EXPECT_EQ(mirrorX(false, deg(100)), deg(100));
    EXPECT_EQ(mirrorSign(true, fx(2.5)), fx(-2.5));
    EXPECT_EQ(mirrorSign(false, fx(2.5)), fx(2.5));
    EXPECT_FLOAT_EQ(toRadian(30.0f), 0.52359879f);
    EXPECT_EQ(toRadian(180.0f), 3.1415927f);
}

}  // namespace
