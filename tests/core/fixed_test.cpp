/*
 * Pins down the arithmetic of Fixed, which counts in 1024ths held in an int32_t, and the random
 * sequence drawn in the same units. Most expectations are raw values, so 1.5 appears as 1536 and
 * an error of a single 1024th shows. Tables of named cases cover rounding direction, wrapping at
 * the int32_t limits and division by zero.
 */
#include "core/fixed.h"

#include <gtest/gtest.h>

#include <climits>

#include "core/random.h"

namespace {

Fixed fx(double d) { return Fixed::fromDouble(d); }
Fixed raw(int32_t r) { return Fixed::fromRaw(r); }

TEST(Fixed, ToIntRoundsHalvesUp) {
    struct Case {
        double in;
        int out;
    } cases[] = {
        {2.5, 3}, {-2.5, -2}, {-2.6, -3}, {0.49, 0}, {0.5, 1}, {-0.5, 0}, {1.0, 1}, {-1.0, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(fx(c.in).toInt(), c.out);
    }
}

// 0.0009 is about 0.92 of a raw unit. Rounding down would turn the negative one into -1, not 0.
TEST(Fixed, FromDoubleTruncatesTowardZero) {
    EXPECT_EQ(fx(-1.5).raw, -1536);
    EXPECT_EQ(fx(0.0009).raw, 0);
    EXPECT_EQ(fx(-0.0009).raw, 0);
    EXPECT_EQ(Fixed::fromByte(1).raw, 1024);
    EXPECT_EQ(Fixed::fromByte(0xFF).raw, 255 * 1024);
}

// Products round down, so -1 * 1 raw gives -1, while quotients drop the fraction, so -1/3 gives
// -341. A remainder takes the dividend's sign: -7680 % 2048 = -1536. Dividing by zero gives 0.
TEST(Fixed, ProductsAndQuotients) {
    struct Case {
        const char* name;
        Fixed got;
        int32_t want;
    } cases[] = {
        {"1.5*1.5", fx(1.5) * fx(1.5), 2304},
        {"floor of tiny negative product", raw(-1) * raw(1), -1},
        {"1/3", Fixed::fromInt(1) / Fixed::fromInt(3), 341},
        {"-1/3", Fixed::fromInt(-1) / Fixed::fromInt(3), -341},
        {"-7.5%2", fx(-7.5) % Fixed::fromInt(2), -1536},
        {"max*1", raw(INT32_MAX) * Fixed::fromInt(1), INT32_MAX},
        {"min*1", raw(INT32_MIN) * Fixed::fromInt(1), INT32_MIN},
        {"max/1", raw(INT32_MAX) / Fixed::fromInt(1), INT32_MAX},
        {"wide dividend", raw(INT32_MAX) / Fixed::fromInt(2), INT32_MAX / 2},
        {"x/0", Fixed::fromInt(5) / Fixed::fromInt(0), 0},
        {"x/int 0", Fixed::fromInt(5) / 0, 0},
        {"x%0", Fixed::fromInt(5) % Fixed::fromInt(0), 0},
        {"min/int -1", raw(INT32_MIN) / -1, INT32_MIN},
        {"min%-1raw", raw(INT32_MIN) % raw(-1), 0},
        {"wrap add", raw(INT32_MAX) + raw(1), INT32_MIN},
        {"neg min", -raw(INT32_MIN), INT32_MIN},
        {"times int", fx(1.5) * 3, 4608},
        {"plus int", fx(0.5) + 2, 2560},
        {"minus double", Fixed::fromInt(3) - 0.5, 2560},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.got.raw, c.want);
    }
}

// fixedRound takes halves away from zero, so -2.5 gives -3 where toInt() gives -2. The fixedSqInt
// values equal the argument times its floor: 2.5 * 2 = 5 and -2.5 * -3 = 7.5.
TEST(Fixed, MathFunctions) {
    struct Case {
        const char* name;
        Fixed got;
        int32_t want;
    } cases[] = {
        {"round 2.5", fixedRound(fx(2.5)), 3072},    {"round -2.5", fixedRound(fx(-2.5)), -3072},
        {"round -1", fixedRound(fx(-1.0)), -1024},   {"round -1.2", fixedRound(fx(-1.2)), -1024},
        {"round -1.7", fixedRound(fx(-1.7)), -2048}, {"round 0.4", fixedRound(fx(0.4)), 0},
        {"abs -1", fixedAbs(fx(-1.0)), 1024},        {"abs 0", fixedAbs(raw(0)), 0},
        {"sqrt 2", fixedSqrt(fx(2.0)), 1448},        {"sqrt 3", fixedSqrt(fx(3.0)), 1773},
        {"sqrt 100", fixedSqrt(fx(100.0)), 10240},   {"sqrt -1", fixedSqrt(fx(-1.0)), INT32_MIN},
        {"sqint 2.5", fixedSqInt(fx(2.5)), 5120},    {"sqint -2.5", fixedSqInt(fx(-2.5)), 7680},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.got.raw, c.want);
    }
}

TEST(Fixed, ComparesRawAndInts) {
    EXPECT_LT(fx(1.5), Fixed::fromInt(2));
    EXPECT_TRUE(fx(2.0) == 2);
    EXPECT_TRUE(fx(2.5) > 2);
    // Rounding the left side to an int first would give 0 >= 0 and pass as true.
    EXPECT_FALSE(fx(-0.5) >= 0);
}

TEST(Random, FirstValuesOfTheMinimalStandard) {
    Random r;
    EXPECT_EQ(r.advance(), 48271);
    EXPECT_EQ(r.advance(), 182605794);
    Random s;
    s.seed(1);
    EXPECT_EQ(s.below(Fixed::fromInt(360)).raw, 48271);
    // The second draw, 182605794, modulo the raw bound 360 * 1024 = 368640, leaves 128994.
    EXPECT_EQ(s.below(Fixed::fromInt(360)).raw, 128994);
}

TEST(Random, RangesAndEmptyRanges) {
    Random r;
    for (int i = 0; i < 1000; ++i) {
        const Fixed b = r.below(Fixed::fromInt(-10));
        ASSERT_GE(b.raw, 0);
        ASSERT_LT(b, Fixed::fromInt(10));
        // Reversed bounds still start at the first argument and use the distance between them, 3,
        // giving 5 up to but not including 8.
        const Fixed g = r.range(Fixed::fromInt(5), Fixed::fromInt(2));
        ASSERT_GE(g, Fixed::fromInt(5));
        ASSERT_LT(g, Fixed::fromInt(8));
    }
    Random a, b;
    EXPECT_EQ(a.below(Fixed::fromInt(0)).raw, 0);
    EXPECT_EQ(a.range(Fixed::fromInt(3), Fixed::fromInt(3)), Fixed::fromInt(3));
    // an empty range still draws, so the sequence stays in step
    b.advance();
    b.advance();
    EXPECT_EQ(a.current(), b.current());
}

}  // namespace
