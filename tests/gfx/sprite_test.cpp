/*
 * Checks a single sprite's geometry by reading the four pool vertices it writes. Position, size
 * and angle go in as fixed-point values, and the corners come out as floats in the order top left,
 * bottom left, top right, bottom right. Most expected values are worked out by hand, several in
 * tables that build one sprite per row. Colour, distance, heading, screen limits and area are
 * tested the same way, with cases placed where rounding or a strict comparison decides the result.
 */
#include "gfx/sprite.h"

#include <gtest/gtest.h>

#include <string>

#include "core/trig.h"
#include "gfx/sprite_batch.h"

namespace {

Fixed fx(double v) { return Fixed::fromDouble(v); }
Fixed fi(int v) { return Fixed::fromInt(v); }

struct Corner {
    float x, y;
};

// Taking a reference to an array of exactly four lets callers pass a braced list and makes the
// compiler reject a longer one. The trace names the failing vertex.
void expectCorners(const Sprite& s, const Corner (&c)[4]) {
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE("vertex " + std::to_string(i));
        EXPECT_FLOAT_EQ(s.vertex(i)->x, c[i].x);
        EXPECT_FLOAT_EQ(s.vertex(i)->y, c[i].y);
    }
}

class SpriteTest : public ::testing::Test {
protected:
    // Room for 16 sprites in each test. Vertices are not returned when a sprite dies, so every row
    // of a table that builds a sprite uses up four; the longest tables here have nine rows and
    // take 36.
    SpriteBatch batch{64, 96};
};

TEST_F(SpriteTest, NewSpriteIsWhiteOnLayerZeroWithTwoTriangles) {
    Sprite s(&batch);
    EXPECT_EQ(s.layer(), 0);
    EXPECT_FALSE(s.isShown());
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(s.vertex(i)->color, colorWhite);
        EXPECT_EQ(s.vertex(i)->z, 0.0f);
        EXPECT_EQ(s.vertex(i)->rhw, 1.0f);
    }
    const uint16_t* ix = s.indices();
    // The two triangles share the edge between corners 1 and 2, listed in reverse in the second
    // one.
    EXPECT_EQ(ix[4], ix[2]);
    EXPECT_EQ(ix[5], ix[1]);
}

TEST_F(SpriteTest, SetPlacesAxisAlignedCornersAndTextureCoordinates) {
    Sprite s(&batch);
    UvRect uv(0.125f, 0.25f, 0.5f, 0.75f);
    s.set(fi(100), fi(50), 16, 8, uv, false);
    expectCorners(s, {{92, 46}, {92, 54}, {108, 46}, {108, 54}});
    EXPECT_EQ(s.width(), fi(16));
    EXPECT_EQ(s.height(), fi(8));
    float expected[4][2] = {{0.125f, 0.25f}, {0.125f, 0.75f}, {0.5f, 0.25f}, {0.5f, 0.75f}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(s.vertex(i)->u, expected[i][0]);
        EXPECT_EQ(s.vertex(i)->v, expected[i][1]);
    }
    s.set(fi(100), fi(50), 16, 8, uv, true);  // mirrored: left and right swap
    EXPECT_EQ(s.vertex(0)->u, 0.5f);
    EXPECT_EQ(s.vertex(1)->u, 0.5f);
    EXPECT_EQ(s.vertex(2)->u, 0.125f);
    EXPECT_EQ(s.vertex(3)->u, 0.125f);
    // Mirroring leaves the vertical coordinates alone.
    EXPECT_EQ(s.vertex(0)->v, 0.25f);
}

TEST_F(SpriteTest, OddWidthKeepsHalfPixelsUnrotatedButNotRotated) {
    Sprite s(&batch);
    s.setPos(fi(100), fi(50));
    s.setSize(fi(15), fi(8));
    s.updateVertices();
    // Half of 15 is 7.5, which gives 100 - 7.5 = 92.5 and 100 + 7.5 = 107.5.
    expectCorners(s, {{92.5f, 46}, {92.5f, 54}, {107.5f, 46}, {107.5f, 54}});
    // Even an angle of zero changes the corners: rotate() works from a half width cut to 7, so the
    // sprite spans 93 to 107, one pixel less than before.
    s.rotate(fi(0));
    expectCorners(s, {{93, 46}, {93, 54}, {107, 46}, {107, 54}});
}

TEST_F(SpriteTest, RotationsGiveTheirCorners) {
    // When three is set, a, b and c all go to rotate3(); otherwise only a is used, by rotate().
    struct Case {
        const char* name;
        double x, y;
        int w, h;
        bool three;
        double a, b, c;
        Corner corners[4];
    };
    // With y pointing down, a corner (x, y) turns into (x cos - y sin, x sin + y cos). At 90
    // degrees (-8, -4) becomes (4, -8), and around (100, 50) that is (104, 42). The second angle
    // of rotate3() narrows the width: 180 swaps left and right, and 90 folds both sides onto the
    // centre line, which the third angle then spins, so (0, -4) ends up at (104, 50).
    const Case cases[] = {
        {"rotate 90 at origin", 0, 0, 16, 8, false, 90, 0, 0, {{4, -8}, {-4, -8}, {4, 8}, {-4, 8}}},
        {"rotate 90", 100, 50, 16, 8, false, 90, 0, 0, {{104, 42}, {96, 42}, {104, 58}, {96, 58}}},
        {"rotate 180",
         100,
         50,
         16,
         8,
         false,
         180,
         0,
         0,
         {{108, 54}, {108, 46}, {92, 54}, {92, 46}}},
        {"rotate 0, half-pixel centre",
         10.5,
         20,
         16,
         8,
         false,
         0,
         0,
         0,
         {{2.5f, 16}, {2.5f, 24}, {18.5f, 16}, {18.5f, 24}}},
        {"rotate3 flat", 100, 50, 16, 8, true, 0, 0, 0, {{92, 46}, {92, 54}, {108, 46}, {108, 54}}},
        {"rotate3 spin a",
         100,
         50,
         16,
         8,
         true,
         90,
         0,
         0,
         {{104, 42}, {96, 42}, {104, 58}, {96, 58}}},
        {"rotate3 turned half round",
         100,
         50,
         16,
         8,
         true,
         0,
         180,
         0,
         {{108, 46}, {108, 54}, {92, 46}, {92, 54}}},
        {"rotate3 edge on, then spun",
         100,
         50,
         16,
         8,
         true,
         0,
         90,
         90,
         {{104, 50}, {96, 50}, {104, 50}, {96, 50}}},
        {"rotate3 odd width keeps halves",
         100,
         50,
         15,
         8,
         true,
         0,
         0,
         0,
         {{92.5f, 46}, {92.5f, 54}, {107.5f, 46}, {107.5f, 54}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sprite s(&batch);
        s.setPos(fx(c.x), fx(c.y));
        s.setSize(fi(c.w), fi(c.h));
        if (c.three) {
            s.rotate3(fx(c.a), fx(c.b), fx(c.c));
        } else {
            s.rotate(fx(c.a));
        }
        expectCorners(s, c.corners);
    }
}

TEST_F(SpriteTest, RotateAtThirtyDegreesUsesTheTableAndMirrorsThroughTheCentre) {
    Sprite s(&batch);
    s.setPos(fi(200), fi(100));
    s.setSize(fi(20), fi(10));
    s.rotate(fi(30));
    // The expected corner is built from the same fixed-point sine and cosine, so the comparison
    // below can be exact. Real-number trigonometry would differ in the last bits.
    Fixed c = fixedCos(fi(30)), si = fixedSin(fi(30));
    // corner A of (-10, -5)
    float ax = (fi(200) + (c * -10 - si * -5)).toFloat();
    float ay = (fi(100) + (si * -10 + c * -5)).toFloat();
    EXPECT_EQ(s.vertex(0)->x, ax);
    EXPECT_EQ(s.vertex(0)->y, ay);
    // Opposite corners lie at equal distances from the centre, so their coordinates add up to
    // twice the centre, 400 and 200.
    EXPECT_EQ(s.vertex(3)->x, 400.0f - ax);
    EXPECT_EQ(s.vertex(3)->y, 200.0f - ay);
    EXPECT_EQ(si.raw, 511);  // the table's truncation, not 512
}

TEST_F(SpriteTest, MoveShiftsCentreAndRotatedCorners) {
    Sprite s(&batch);
    s.setSize(fi(16), fi(8));
    s.rotate(fi(90));
    // The move is added to corners that are already rotated, and the rotation is kept: (4, -8)
    // shifted by (1.5, -2) is (5.5, -10).
    s.move(fx(1.5), fi(-2));
    EXPECT_EQ(s.x(), fx(1.5));
    EXPECT_EQ(s.y(), fi(-2));
    expectCorners(s, {{5.5f, -10}, {-2.5f, -10}, {5.5f, 6}, {-2.5f, 6}});
}

TEST_F(SpriteTest, ColourAndAlpha) {
    Sprite s(&batch);
    s.setColor(Color(255, 10, 20, 30));
    // 0x180 is cut to 0x80, and it replaces only the alpha of 255 given by the colour before it.
    s.setAlpha(0x180);  // the low byte
    EXPECT_EQ(s.alpha(), 0x80);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(s.vertex(i)->color, Color(0x80, 10, 20, 30));
    }
}

TEST_F(SpriteTest, CloserThanFloorsToWholePixels) {
    struct Case {
        const char* name;
        double dx, dy;
        int r;
        bool closer;
    };
    // Each offset is floored to a whole pixel before squaring, and the result must be strictly
    // below r squared. So 2.9 gives 4 < 9, but -2.9 becomes -3 and 9 < 9 fails. In the last row
    // 46341 squared is 2147488281, which wraps to a negative number in 32 bits and so counts as
    // closer than 1.
    const Case cases[] = {
        {"same place, r 0", 0, 0, 0, false},
        {"2.9 to the right floors to 2", 2.9, 0, 3, true},
        {"2.9 to the left floors to -3", -2.9, 0, 3, false},
        {"on the circle is not inside", 3, 4, 5, false},
        {"just inside", 3, 4, 6, true},
        {"below floors down", 0, -0.5, 1, false},
        {"squares wrap in 32 bits", 46341, 0, 1, true},
    };
    Sprite other(&batch);
    other.setPos(fi(100), fi(100));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sprite s(&batch);
        s.setPos(fi(100) + fx(c.dx), fi(100) + fx(c.dy));
        EXPECT_EQ(s.closerThan(&other, c.r), c.closer);
        EXPECT_EQ(s.isWithin(&other, c.r), c.closer);
    }
}

TEST_F(SpriteTest, DistanceAndHeading) {
    Sprite a(&batch), b(&batch);
    a.setPos(fi(13), fi(14));
    b.setPos(fi(10), fi(10));
    // 3 * 3 + 4 * 4 = 25, the same from either side.
    EXPECT_EQ(a.distanceSq(&b), fi(25));
    EXPECT_EQ(b.distanceSq(&a), fi(25));
    a.setPos(fi(20), fi(20));
    EXPECT_EQ(a.angleFrom(&b), fi(45));  // from b toward a
    // The opposite direction is half a turn away: 45 + 180 = 225.
    EXPECT_EQ(b.angleFrom(&a), fi(225));
    a.setPos(fi(0), fi(10));
    EXPECT_EQ(a.angleFrom(&b), fi(180));
}

TEST_F(SpriteTest, ScreenTests) {
    struct Case {
        double x, y;
        bool onScreen;
        int edge;
    };
    // On screen means x from -40 up to but not including 680, and y from -40 up to but not
    // including 520: a 640 by 480 screen with a margin of 40. The edge value is how far the centre
    // is past the nearest edge, negative inside: (700, 240) gives 60 and the middle of the screen
    // gives -240. It reads 40 on both sides of the limit, so it cannot replace isOnScreen().
    const Case cases[] = {
        {320, 240, true, -240}, {700, 240, false, 60},          {-40, 0, true, 40},
        {680, 0, false, 40},    {-40.0009765625, 0, false, 40}, {679.9990234375, 519.99, true, 40},
        {320, -40, true, 40},   {320, 520, false, 40},          {-10, 240, true, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y));
        Sprite s(&batch);
        s.setPos(fx(c.x), fx(c.y));
        EXPECT_EQ(s.isOnScreen(), c.onScreen);
        EXPECT_EQ(s.edgeDistance(), c.edge);
    }
}

TEST_F(SpriteTest, AreaIsWidthTimesHeightInWholePixels) {
    Sprite s(&batch);
    s.setSize(fi(16), fi(8));
    EXPECT_EQ(s.area(), 128);
    s.setSize(fx(2.5), fx(2.5));
    // The product is cut, not the sides; cutting 2.5 to 2 first would give 4.
    EXPECT_EQ(s.area(), 6);  // 6.25
}

}  // namespace
