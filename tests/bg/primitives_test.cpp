/*
 * Checks the vertices that Quad3D, TriStrip and BillboardPair compute, and the order
 * BillboardDepthGreater gives to boards. Shapes are set up, moved or coloured, then read back
 * vertex by vertex. Draw tests send them to a RecordingDevice, whose log is cleared after the
 * vertex format is set so that it holds just the calls made by draw. The recorded bytes are then
 * compared with the shape's own vertices.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "bg/billboard_pair.h"
#include "bg/quad_3d.h"
#include "bg/tri_strip.h"
#include "core/game_error.h"
#include "platform/render/recording/recording_device.h"

namespace {

// Compares with a tolerance of a few float steps, because strip rows and scaled boards are
// computed values.
void expectAt(const Vertex3D& v, float x, float y, float z) {
    EXPECT_FLOAT_EQ(v.x, x);
    EXPECT_FLOAT_EQ(v.y, y);
    EXPECT_FLOAT_EQ(v.z, z);
}

// Vertices reach the device as raw bytes, so size and offsets must match its format: three floats,
// a 4-byte colour, then u and v, 24 bytes in all.
TEST(Vertex3DTest, MatchesTheDeviceLayout) {
    EXPECT_EQ(sizeof(Vertex3D), kStrideXyz);
    EXPECT_EQ(offsetof(Vertex3D, color), 12u);
    EXPECT_EQ(offsetof(Vertex3D, u), 16u);
    EXPECT_EQ(offsetof(Vertex3D, v), 20u);
    EXPECT_EQ(Vertex3D{}.color.argb(), 0u);
}

// The first corner gives left and far, the second right and near. Even vertices take the far z and
// odd ones the near z, which makes the four a valid triangle strip.
TEST(Quad3DTest, GroundCornersRunFarLeftNearLeftFarRightNearRight) {
    Quad3D q;
    q.setCorners({-100, 0, 200}, {100, 0, 0});
    expectAt(q.vertex(0), -100, 0, 200);
    expectAt(q.vertex(1), -100, 0, 0);
    expectAt(q.vertex(2), 100, 0, 200);
    expectAt(q.vertex(3), 100, 0, 0);
}

// Flipping swaps u between the left and right pairs and leaves v alone. The fractions are exact in
// binary, so plain equality works.
TEST(Quad3DTest, TextureCoordinatesAsGivenAndFlipped) {
    struct Case {
        bool flip;
        float u0, u2;
    };
    for (Case c : {Case{false, 0.25f, 0.75f}, Case{true, 0.75f, 0.25f}}) {
        Quad3D q;
        q.setUV(UvRect(0.25f, 0.125f, 0.75f, 0.5f), c.flip);
        EXPECT_EQ(q.vertex(0).u, c.u0);
        EXPECT_EQ(q.vertex(1).u, c.u0);
        EXPECT_EQ(q.vertex(2).u, c.u2);
        EXPECT_EQ(q.vertex(3).u, c.u2);
        EXPECT_EQ(q.vertex(0).v, 0.125f);
        EXPECT_EQ(q.vertex(2).v, 0.125f);
        EXPECT_EQ(q.vertex(1).v, 0.5f);
        EXPECT_EQ(q.vertex(3).v, 0.5f);
    }
}

// Scrolling adds to the coordinates without wrapping: the corner at (1, 1) moves by (0.5, -0.25)
// to (1.5, 0.75). Translation adds to the positions set earlier, taking (3, 4, 5) to (4, 5, 6).
TEST(Quad3DTest, ScrollTranslateColourAndOneStripDraw) {
    Quad3D q;
    q.setCorners({0, 1, 2}, {3, 4, 5});
    q.setTexCoords(0, 0, 1, 1, false);
    q.scrollUV(0.5f, -0.25f);
    q.translate({1, 1, 1});
    q.setColor(Color(10, 20, 30, 40));
    expectAt(q.vertex(0), 1, 2, 3);
    expectAt(q.vertex(3), 4, 5, 6);
    EXPECT_EQ(q.vertex(3).u, 1.5f);
    EXPECT_EQ(q.vertex(3).v, 0.75f);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(q.vertex(i).color, Color(10, 20, 30, 40));

    RecordingDevice device;
    device.setVertexFormat(kFvfXyzDiffuseTex1);
    device.clearCalls();
    ASSERT_EQ(q.draw(device), RenderResult::ok);
    auto draws = device.callsOf(RecordedCall::Kind::drawPrimitiveUp);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0]->primitive, PrimitiveType::triangleStrip);
    EXPECT_EQ(draws[0]->primitiveCount, 2u);
    EXPECT_EQ(draws[0]->stride, 24u);
    ASSERT_EQ(draws[0]->vertices.size(), 4 * sizeof(Vertex3D));
    // Compares all four vertices from the address of the first, so they have to lie next to each
    // other in memory.
    EXPECT_EQ(std::memcmp(draws[0]->vertices.data(), &q.vertex(0), 4 * sizeof(Vertex3D)), 0);
    // The primitives set no state of their own.
    EXPECT_EQ(device.calls().size(), 1u);
}

// Six rows need seven edges of two vertices, 14 in all, and count gives the 12 triangles between
// them. The even vertex of each edge is on the right, the odd one on the left. Texture v runs from
// 0 to 3 over six rows, 0.5 a row.
TEST(TriStripTest, SixRowsWalkDownAndNearer) {
    TriStrip s;
    s.allocate(6);
    EXPECT_EQ(s.vertexCount(), 14);
    EXPECT_EQ(s.count(), 12);
    s.build({-50, 0, 100}, {50, -20, 0}, Color(255, 1, 2, 3), UvRect(0, 0, 1, 3));
    for (int r = 0; r <= 6; ++r) {
        const float y = static_cast<float>(r) * (-20.0f / 6);
        const float z = 100 + static_cast<float>(r) * (-100.0f / 6);
        expectAt(s.vertex(2 * r + 1), -50, y, z);
        expectAt(s.vertex(2 * r), 50, y, z);
        EXPECT_EQ(s.vertex(2 * r + 1).u, 0);
        EXPECT_EQ(s.vertex(2 * r).u, 1);
        EXPECT_FLOAT_EQ(s.vertex(2 * r).v, static_cast<float>(r) * 0.5f);
        EXPECT_EQ(s.vertex(2 * r).color, Color(255, 1, 2, 3));
    }

    RecordingDevice device;
    device.setVertexFormat(kFvfXyzDiffuseTex1);
    device.clearCalls();
    ASSERT_EQ(s.draw(device), RenderResult::ok);
    auto draws = device.callsOf(RecordedCall::Kind::drawPrimitiveUp);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0]->primitiveCount, 12u);
    EXPECT_EQ(draws[0]->vertices.size(), 14 * sizeof(Vertex3D));
}

TEST(TriStripTest, TranslateMovesTheOriginToo) {
    TriStrip s;
    s.allocate(2);
    s.build({0, 0, 10}, {4, 2, 0}, Color(), UvRect(0, 0, 1, 1));
    s.translate({5, 0, -1});
    EXPECT_EQ(s.origin().x, 5);
    EXPECT_EQ(s.origin().z, 9);
    // Vertex 4 is the right end of the last edge: (4, 2, 0) moved by (5, 0, -1).
    expectAt(s.vertex(4), 9, 2, -1);
    s.scrollUV(0.5f, 0.5f);
    EXPECT_EQ(s.vertex(4).u, 1.5f);
    EXPECT_EQ(s.vertex(0).v, 0.5f);
}

TEST(TriStripTest, NoRowsIsRefused) {
    TriStrip s;
    EXPECT_THROW(s.allocate(0), GameError);
}

// Positions come from layout, called after base, scale and rectangles are set. Half the stem width
// is an integer division, so 56 and 57 both give 28. The stem spans x from 10 - 14 = -4 to 24 and
// is 40 * 0.25 = 10 high. The crown sits on top from y 10 to 20, shifted so that its x 12 meets
// the stem's left edge: it runs from 10 - 40 * 0.5 = -10 to 30.
TEST(BillboardPairTest, StemCentredOnBaseAndCrownOnTop) {
    struct Case {
        int stemWidth;
        float half;
    };
    for (Case c : {Case{56, 28}, Case{57, 28}}) {
        BillboardPair b;
        b.setBase({10, 0, 5});
        b.setScale({0.5f, 0.25f, 0});
        // crown 80 x 40 (its left unused), stem from x 12 in the crown's frame, 40 high
        b.set(UvRect(0, 0, 1, 0.5f), UvRect(0, 0.5f, 1, 1), Rect(99, 0, 80, 40),
              Rect(12, 40, c.stemWidth, 40), false);
        b.layout();
        expectAt(b.stem().vertex(0), 10 - c.half * 0.5f, 10, 5);
        expectAt(b.stem().vertex(3), 10 + c.half * 0.5f, 0, 5);
        expectAt(b.crown().vertex(0), 10 - (12 + c.half) * 0.5f, 20, 5);
        expectAt(b.crown().vertex(3), 10 - (12 + c.half - 80) * 0.5f, 10, 5);
    }
}

TEST(BillboardPairTest, DrawsCrownThenStem) {
    BillboardPair b;
    b.set(UvRect(0, 0, 1, 1), UvRect(0, 0, 1, 1), Rect(0, 0, 4, 4), Rect(0, 4, 4, 4), true);
    b.layout();
    b.setColor(Color(1, 2, 3, 4));
    RecordingDevice device;
    device.setVertexFormat(kFvfXyzDiffuseTex1);
    device.clearCalls();
    ASSERT_EQ(b.draw(device), RenderResult::ok);
    auto draws = device.callsOf(RecordedCall::Kind::drawPrimitiveUp);
    ASSERT_EQ(draws.size(), 2u);
    // 96 bytes are four vertices of 24.
    EXPECT_EQ(std::memcmp(draws[0]->vertices.data(), &b.crown().vertex(0), 96), 0);
    EXPECT_EQ(std::memcmp(draws[1]->vertices.data(), &b.stem().vertex(0), 96), 0);
    EXPECT_EQ(b.stem().vertex(0).u, 1);  // flipped
}

// Boards 0 and 2 share depth 5. The comparator must still tell them apart, since a std::set drops
// an element equivalent to one it holds; the size check guards that. The expected order is depth
// 20, 10, then board 2 before board 0.
TEST(BillboardDepthGreaterTest, FarFirstAndEqualDepthsLaterFirst) {
    BillboardPair boards[4];
    const float z[4] = {5, 20, 5, 10};
    for (int i = 0; i < 4; ++i) boards[i].setBase({0, 0, z[i]});
    std::set<const BillboardPair*, BillboardDepthGreater> order;
    for (const BillboardPair& b : boards) order.insert(&b);
    ASSERT_EQ(order.size(), 4u);
    std::vector<const BillboardPair*> got(order.begin(), order.end());
    EXPECT_EQ(got,
              (std::vector<const BillboardPair*>{&boards[1], &boards[3], &boards[2], &boards[0]}));
}

}  // namespace
