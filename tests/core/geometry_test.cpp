/*
 * Pins the integer rectangles, texture coordinates, colours and integer powers that the geometry
 * header provides, mostly by exact equality.
 */
#include "core/geometry.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(Rect, BuiltFromPositionAndSize) {
    const Rect r(10, 20, 30, 40);
    EXPECT_EQ(r.right, 40);
    EXPECT_EQ(r.bottom, 60);
    EXPECT_EQ(r.width(), 30);
    EXPECT_EQ(r.height(), 40);
    EXPECT_EQ(r.offset(makePoint(16, 26)), Rect(26, 46, 30, 40));
}

// Half a texel of a 512 texture is 0.5 / 512 = 1/1024. It is subtracted from all four edges, so
// even an empty rectangle moves to -h. Exact float comparison works because these fractions have
// power-of-two denominators.
TEST(UvRect, ShiftedByHalfATexel) {
    const float h = 1.0f / 1024.0f;
    const UvRect full = UvRect::fromPixels(512, 0, 0, 512, 512);
    EXPECT_EQ(full.left, -h);
    EXPECT_EQ(full.top, -h);
    EXPECT_EQ(full.right, 1.0f - h);
    EXPECT_EQ(full.bottom, 1.0f - h);
    const UvRect empty = UvRect::fromPixels(512, 0, 0, 0, 0);
    EXPECT_EQ(empty.left, -h);
    EXPECT_EQ(empty.right, -h);
    EXPECT_EQ(empty.bottom, -h);
    const UvRect cell = UvRect::fromRect(512, glyphCellSmall);
    EXPECT_EQ(cell.top, 384.0f / 512.0f - h);
    EXPECT_EQ(cell.right, 16.0f / 512.0f - h);
    const UvRect moved = uvOffset(cell, 512, 16, 0);
    EXPECT_EQ(moved.left, cell.left + 16.0f / 512.0f);
    EXPECT_EQ(moved.top, cell.top);
    EXPECT_EQ(cell.offset(512, 0, 20).top, cell.top + 20.0f / 512.0f);
}

// The constructor takes alpha first, while memory holds blue first; on a little-endian machine
// those bytes read as the word 0xAARRGGBB.
TEST(Color, MemoryOrderIsBgra) {
    const Color c(255, 1, 2, 3);
    unsigned char bytes[4];
    std::memcpy(bytes, &c, 4);
    EXPECT_EQ(bytes[0], 3);
    EXPECT_EQ(bytes[1], 2);
    EXPECT_EQ(bytes[2], 1);
    EXPECT_EQ(bytes[3], 255);
    EXPECT_EQ(c.argb(), 0xFF010203u);
    EXPECT_EQ(Color(0x1FF, 0, 0, 0).a, 0xFF);  // low byte kept
    EXPECT_EQ(Color().argb(), 0u);
}

// scaleRgb changes the colour in place and also returns it. Scaling 255 by 128 must give 128;
// dividing by 256 and truncating would give 127.
TEST(Color, ScaleRgbKeepsAlpha) {
    Color w = colorWhite;
    EXPECT_EQ(w.scaleRgb(128), Color(255, 128, 128, 128));
    EXPECT_EQ(w, Color(255, 128, 128, 128));
    Color s = colorShade;
    EXPECT_EQ(s.scaleRgb(0), Color(200, 0, 0, 0));
}

TEST(Ipow, RepeatedMultiplication) {
    EXPECT_EQ(ipow(2, 3), 8);
    EXPECT_EQ(ipow(5, 0), 1);
    // A negative exponent runs no multiplication, like zero, and gives 1.
    EXPECT_EQ(ipow(5, -1), 1);
    EXPECT_EQ(ipow(3, 4), 81);
}

}  // namespace
