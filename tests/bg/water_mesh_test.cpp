/*
 * Builds a 32 by 32 water grid on a recording device and checks what can be read back from it. A
 * fixture test starts from a mesh that has been created and then reset, and goes on to simulate or
 * draw. Vertices are numbered row * 32 + column, and the draw test looks at the calls the device
 * recorded. The last test makes its own meshes, because it expects create to throw.
 */
#include "bg/water_mesh.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/game_error.h"
#include "platform/render/recording/recording_device.h"

namespace {

class WaterMeshTest : public ::testing::Test {
protected:
    void SetUp() override {
        mesh.create(device, 32, 32, {100, 0, 100});
        mesh.reset({-50, -5, 0});
    }

    RecordingDevice device;
    WaterMesh mesh;
};

// Row 16, column 16, which is vertex 528; the reset gives it the starting velocity.
constexpr int kMiddle = 16 * 32 + 16;

TEST_F(WaterMeshTest, CountsAndFirstCell) {
    EXPECT_EQ(mesh.vertexCount(), 1024);
    // 31 by 31 cells make 961, each cut into two triangles of three indices.
    EXPECT_EQ(mesh.indexCount(), 961 * 6);
    const uint16_t first[6] = {0, 1, 32, 32, 1, 33};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(mesh.index(i), first[i]);
    // the last cell
    EXPECT_EQ(mesh.index(mesh.indexCount() - 1), 1023);
}

TEST_F(WaterMeshTest, ResetLaysAFlatGrid) {
    struct Case {
        int i, j;
    };
    for (Case c : {Case{0, 0}, Case{0, 31}, Case{31, 0}, Case{16, 16}}) {
        const Vertex3D v = mesh.vertex(c.i * 32 + c.j);
        // 32 columns leave 31 gaps, so column 31 lies 100 past the origin, at x = 50.
        EXPECT_FLOAT_EQ(v.x, -50 + static_cast<float>(c.j) * (100.0f / 31));
        EXPECT_EQ(v.y, -5);
        EXPECT_FLOAT_EQ(v.z, static_cast<float>(c.i) * (100.0f / 31));
        EXPECT_FLOAT_EQ(v.u, static_cast<float>(c.j) * (2.0f / 31));
        EXPECT_FLOAT_EQ(v.v, 1 - static_cast<float>(c.i) * (2.0f / 31));
        EXPECT_EQ(v.color, Color(128, 160, 160, 200));
    }
    EXPECT_FLOAT_EQ(mesh.vertex(31 * 32).v, -1);
    EXPECT_EQ(mesh.velocity(kMiddle).y, 0.8f);
    EXPECT_EQ(mesh.velocity(kMiddle - 1).y, 0);
}

TEST_F(WaterMeshTest, OnlyTheMiddleRisesFirstThenItsNeighbours) {
    // No neighbour has a velocity yet, so the first step lifts one vertex alone, by 0.8.
    mesh.simulate({0, 0, 0}, 0, 0);
    for (int k = 0; k < 1024; ++k) {
        EXPECT_EQ(mesh.vertex(k).y, k == kMiddle ? -5 + 0.8f : -5) << k;
    }
    mesh.simulate({0, 0, 0}, 0, 0);
    for (int k : {kMiddle - 1, kMiddle + 1, kMiddle - 32, kMiddle + 32}) {
        EXPECT_GT(mesh.vertex(k).y, -5) << k;
    }
    // Two cells away the height is still exact after two steps.
    EXPECT_EQ(mesh.vertex(kMiddle + 2).y, -5);
}

TEST_F(WaterMeshTest, DriftAndScrollEveryVertexBorderKeepsItsHeight) {
    const Vertex3D before = mesh.vertex(5);
    const Vertex3D innerBefore = mesh.vertex(kMiddle + 33);
    // 500 steps of 0.02 make a drift of 10 in x, and 500 of 0.002 a scroll of 1 in u.
    for (int step = 0; step < 500; ++step) mesh.simulate({0.02f, 0, 0}, 0.002f, 0);
    for (int k = 0; k < 32; ++k) {
        for (int border : {k, 31 * 32 + k, k * 32, k * 32 + 31}) {
            EXPECT_EQ(mesh.vertex(border).y, -5) << border;
        }
    }
    EXPECT_NEAR(mesh.vertex(5).x, before.x + 500 * 0.02f, 1e-3);
    EXPECT_NEAR(mesh.vertex(5).u, before.u + 500 * 0.002f, 1e-4);
    EXPECT_NEAR(mesh.vertex(kMiddle + 33).x, innerBefore.x + 500 * 0.02f, 1e-3);
    EXPECT_EQ(mesh.vertex(5).v, before.v);
}

TEST_F(WaterMeshTest, StaysBoundedOverALongRun) {
    for (int step = 0; step < 10000; ++step) mesh.simulate({0, 0, 0}, 0, 0);
    for (int k = 0; k < 1024; ++k) {
        const Vertex3D v = mesh.vertex(k);
        ASSERT_TRUE(std::isfinite(v.y) && std::isfinite(v.z)) << k;
        EXPECT_LT(std::fabs(v.y + 5), 3.0f) << k;
    }
}

TEST_F(WaterMeshTest, DrawsOneIndexedListFromItsBuffers) {
    // Drops whatever SetUp recorded, so the counts below belong to draw alone.
    device.clearCalls();
    ASSERT_EQ(mesh.draw(device), RenderResult::ok);
    auto draws = device.callsOf(RecordedCall::Kind::drawIndexedPrimitive);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0]->primitive, PrimitiveType::triangleList);
    EXPECT_EQ(draws[0]->primitiveCount, 1922u);
    EXPECT_EQ(draws[0]->numVertices, 1024u);
    EXPECT_EQ(draws[0]->startIndex, 0u);
    EXPECT_EQ(draws[0]->baseVertex, 0);
    EXPECT_EQ(draws[0]->snapshot.fvf, kFvfXyzDiffuseTex1);
    EXPECT_NE(draws[0]->snapshot.stream, nullptr);
    EXPECT_NE(draws[0]->snapshot.indices, nullptr);
    ASSERT_EQ(device.callsOf(RecordedCall::Kind::streamSource).size(), 1u);
    // Three position floats, a 4-byte colour and two texture floats: 12 + 4 + 8 bytes.
    EXPECT_EQ(device.callsOf(RecordedCall::Kind::streamSource)[0]->stride, 24u);
}

TEST(WaterMeshCreateTest, GridsTheIndicesCannotReachAreRefused) {
    RecordingDevice device;
    struct Case {
        int cols, rows;
    };
    // A side of 1 makes no cell, and 257 * 256 is 65792 vertices, more than the 65536 a 16-bit
    // index can tell apart.
    for (Case c : {Case{1, 32}, Case{32, 1}, Case{257, 256}}) {
        WaterMesh mesh;
        EXPECT_THROW(mesh.create(device, c.cols, c.rows, {1, 0, 1}), GameError);
    }
}

}  // namespace
