/*
 * Checks a render device that keeps its states and draw calls in memory instead of drawing. The
 * tests build their own device, so no state passes from one to the next. A draw is judged against
 * the vertex format set before it, so the drawing tests set the format first, then look at the
 * result code, the copied data and the text trace.
 */
#include "platform/render/recording/recording_device.h"

#include <gtest/gtest.h>

namespace {

// Sixteen bytes of position, four of colour and eight of texture coordinates make 28 with no
// padding. The draws take the vertices as raw bytes, so the field order and size must stay in step
// with the format and stride constants.
struct V28 {
    float x, y, z, rhw;
    uint32_t color;
    float u, v;
};
static_assert(sizeof(V28) == 28);

TEST(RecordingDevice, ResetRestoresDefaultStates) {
    RecordingDevice device;
    // Moves three states off their defaults so that the reset has something to undo. The address
    // mode and world transform below were not touched, so they only pin the values after a reset.
    device.setRenderState(RenderState::fogEnable, 1);
    device.setRenderState(RenderState::fogStart, floatBits(8.0f));
    device.setSamplerState(SamplerState::minFilter, kFilterLinear);
    ASSERT_EQ(device.reset(PresentParams{}), RenderResult::ok);
    EXPECT_EQ(device.renderState(RenderState::fogEnable), 0u);
    EXPECT_EQ(bitsFloat(device.renderState(RenderState::fogStart)), 0.0f);
    EXPECT_EQ(device.samplerState(SamplerState::minFilter), kFilterPoint);
    EXPECT_EQ(device.samplerState(SamplerState::addressU), kAddressWrap);
    EXPECT_EQ(device.transform(TransformKind::world), Matrix::identity());
}

TEST(RecordingDevice, RecordsDrawsWithTheirStatesAndData) {
    RecordingDevice device;
    V28 quad[4] = {};
    quad[2].x = 7.0f;
    // Six indices for two triangles, none above 3, the last of the four vertices.
    uint16_t indices[6] = {0, 1, 2, 3, 2, 1};
    device.setVertexFormat(kFvfXyzRhwDiffuseTex1);
    device.setRenderState(RenderState::destBlend, kBlendOne);
    EXPECT_EQ(device.drawIndexedPrimitiveUp(PrimitiveType::triangleList, 0, 4, 2, indices, quad,
                                            kStrideXyzRhw),
              RenderResult::ok);
    auto draws = device.callsOf(RecordedCall::Kind::drawIndexedPrimitiveUp);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0]->indices, std::vector<uint16_t>(indices, indices + 6));
    ASSERT_EQ(draws[0]->vertices.size(), 4u * 28);
    EXPECT_EQ(draws[0]->snapshot.render[static_cast<size_t>(RenderState::destBlend)], kBlendOne);
    // The trace has one line per call in call order, with the state and its value as bare numbers,
    // so renumbering RenderState changes this text.
    EXPECT_EQ(device.trace(),
              "vertexFormat 0x144\nrenderState 2 2\ndrawIndexedPrimitiveUp list n=2 stride=28\n");
}

TEST(RecordingDevice, RefusesStrideThatDoesNotMatchTheFormat) {
    RecordingDevice device;
    V28 quad[4] = {};
    // This format has no rhw, so its vertex is 24 bytes while the stride says 28.
    device.setVertexFormat(kFvfXyzDiffuseTex1);
    EXPECT_EQ(device.drawPrimitiveUp(PrimitiveType::triangleStrip, 2, quad, kStrideXyzRhw),
              RenderResult::invalidCall);
    // Format and stride agree this time; index 9 lies beyond the four vertices, and that alone
    // must refuse the draw.
    uint16_t bad[3] = {0, 1, 9};
    device.setVertexFormat(kFvfXyzRhwDiffuseTex1);
    EXPECT_EQ(device.drawIndexedPrimitiveUp(PrimitiveType::triangleList, 0, 4, 1, bad, quad,
                                            kStrideXyzRhw),
              RenderResult::invalidCall);
}

TEST(RecordingDevice, SceneBracketsMustPair) {
    RecordingDevice device;
    EXPECT_EQ(device.endScene(), RenderResult::invalidCall);
    EXPECT_EQ(device.beginScene(), RenderResult::ok);
    // The refused second begin leaves the first scene open, which is why the end below still
    // succeeds.
    EXPECT_EQ(device.beginScene(), RenderResult::invalidCall);
    EXPECT_EQ(device.endScene(), RenderResult::ok);
}

TEST(RenderResult, NamesInTheErrorTextStyle) {
    EXPECT_STREQ(resultName(RenderResult::invalidCall), "D3DERR_INVALIDCALL");
    EXPECT_STREQ(resultName(RenderResult::invalidData), "D3DXERR_INVALIDDATA");
    EXPECT_STREQ(resultName(RenderResult::outOfMemory), "E_OUTOFMEMORY");
    EXPECT_STREQ(resultName(RenderResult::deviceLost), "D3DERR_DEVICELOST");
}

}  // namespace
