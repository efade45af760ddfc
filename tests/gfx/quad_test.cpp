/*
 * Pins down what a four-vertex screen quad holds after its setters and what it sends to a device.
 * Most checks read the vertices straight back; the drawing test goes through a recording device
 * and compares the recorded bytes with the quad's own. Each test builds its own quad, so none
 * relies on state left by another.
 */
#include "gfx/quad.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/render/recording/recording_device.h"

namespace {

// Exactly 1/1024, the offset setUV adds to u and v of each vertex. As a power of two it adds to
// 0.25 or 0.75 without rounding, so exact comparison works.
constexpr float kNudge = 0.0009765625f;

TEST(Quad, NewQuadIsWhiteVisibleAndFlat) {
    Quad q;
    EXPECT_TRUE(q.visible());
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(q.vertexColor(i), colorWhite);
        EXPECT_EQ(q.vertex(i)->z, 0.0f);
        EXPECT_EQ(q.vertex(i)->rhw, 1.0f);
    }
}

TEST(Quad, SetRectAndSetUVGiveTheStripLayout) {
    Quad q;
    q.setRect(Rect(10, 20, 30, 40));
    // Rect is left, top, width, height: 10 + 30 = 40 and 20 + 40 = 60. The left pair comes first,
    // then the right, each from top to bottom.
    float pos[4][2] = {{10, 20}, {10, 60}, {40, 20}, {40, 60}};
    q.setUV(UvRect(0.25f, 0.5f, 0.75f, 1.0f), false);
    float uv[4][2] = {{0.25f, 0.5f}, {0.25f, 1.0f}, {0.75f, 0.5f}, {0.75f, 1.0f}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(q.vertex(i)->x, pos[i][0]);
        EXPECT_EQ(q.vertex(i)->y, pos[i][1]);
        EXPECT_EQ(q.vertex(i)->u, uv[i][0] + kNudge);
        EXPECT_EQ(q.vertex(i)->v, uv[i][1] + kNudge);
    }
    q.setUV(UvRect(0.25f, 0.5f, 0.75f, 1.0f), true);
    EXPECT_EQ(q.vertex(0)->u, 0.75f + kNudge);
    EXPECT_EQ(q.vertex(1)->u, 0.75f + kNudge);
    EXPECT_EQ(q.vertex(2)->u, 0.25f + kNudge);
    EXPECT_EQ(q.vertex(3)->u, 0.25f + kNudge);
    EXPECT_EQ(q.vertex(3)->v, 1.0f + kNudge);
}

TEST(Quad, ScrollUVKeepsTheLayout) {
    Quad q;
    q.setUV(UvRect(0.0f, 0.0f, 0.5f, 0.5f), false);
    q.scrollUV(0.25f, 0.125f);
    q.scrollUV(0.25f, 0.125f);
    // Two steps of 0.25 move u from 0 to 0.5; the nudge stays in once and is not added again by a
    // scroll.
    float uv[4][2] = {{0.5f, 0.25f}, {0.5f, 0.75f}, {1.0f, 0.25f}, {1.0f, 0.75f}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(q.vertex(i)->u, uv[i][0] + kNudge) << i;
        EXPECT_FLOAT_EQ(q.vertex(i)->v, uv[i][1] + kNudge) << i;
    }
}

TEST(Quad, SetAlphaSpreadsVertexZeroColour) {
    Quad q;
    // A red vertex 2 shows that setAlpha overwrites the other vertices with vertex 0's colour,
    // here white.
    q.vertex(2)->color = Color(255, 255, 0, 0);
    q.setAlpha(128);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(q.vertexColor(i), Color(128, 255, 255, 255)) << i;
        EXPECT_EQ(q.vertexAlpha(i), 128);
    }
    q.setColor(Color(200, 1, 2, 3));
    EXPECT_EQ(q.vertexAlpha(3), 200);
    EXPECT_EQ(q.vertexColor(1), Color(200, 1, 2, 3));
}

TEST(Quad, DrawsOneStripWhenVisibleOnly) {
    RecordingDevice device;
    device.setVertexFormat(kFvfXyzRhwDiffuseTex1);
    Quad q;
    q.setRect(Rect(0, 0, 8, 8));
    q.draw(device);
    auto draws = device.callsOf(RecordedCall::Kind::drawPrimitiveUp);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0]->primitive, PrimitiveType::triangleStrip);
    EXPECT_EQ(draws[0]->primitiveCount, 2u);
    // Four position floats, a 4-byte colour and two texture floats: 16 + 4 + 8 = 28.
    EXPECT_EQ(draws[0]->stride, 28u);
    ASSERT_EQ(draws[0]->vertices.size(), 4u * 28);
    EXPECT_EQ(std::memcmp(draws[0]->vertices.data(), q.vertex(0), 4 * 28), 0);
    q.hide();
    q.draw(device);
    q.show();
    q.draw(device);
    EXPECT_EQ(device.callsOf(RecordedCall::Kind::drawPrimitiveUp).size(), 2u);
    EXPECT_EQ(device.calls().size(), 3u);  // vertex format, two draws: no state touched
}

}  // namespace
