/*
 * Checks the engine's drawing at the level of device calls, using the recording device. The
 * fixture packs a layout and a font into a zip and starts the engine on it; a test then sets text
 * or visibility, clears the call list, draws one frame and inspects what was recorded.
 */
#include "qiv/device_canvas.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/render/recording/recording_device.h"
#include "qiv/qiv.h"
#include "qiv/qiv_fixture.h"

namespace {

// Must match the byte order of kFvfXyzRhwDiffuseTex1, because recorded vertex bytes are copied
// straight into it.
struct Vertex {
    float x, y, z, rhw;
    uint32_t color;
    float u, v;
};

class OnTheDevice : public qivtest::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        const std::string font = qivtest::japaneseFontPath();
        ASSERT_FALSE(font.empty());
        qivtest::ZipWriter zip;
        zip.add("global.lay",
                std::string("font \"gothic.ttf\"\n"
                            "rect Back x=0 y=0 w=640 h=40 color=102030\n"
                            "text Line x=100 y=50 w=120 h=60 size=48 color=FFFFFF alpha=200\n"));
        // Stored under the name that the font line of the layout asks for.
        zip.add("gothic.ttf", qivtest::readWhole(font));
        archive = qivtest::scratchDir() + "/stg00.dat";
        ASSERT_TRUE(zip.write(archive));
        ASSERT_TRUE(qivInit(nullptr, &device, 0, archive.c_str()));
    }

    RecordingDevice device;
};

TEST_F(OnTheDevice, TextBecomesATexturedStripAndTheStatesComeBack) {
    qivPutText(qivGetVar("Line"), "日");
    // These two differ from what the engine draws with, so the checks at the end can tell whether
    // it put them back.
    device.setRenderState(RenderState::destBlend, kBlendOne);
    device.setVertexFormat(kFvfXyzDiffuseTex1);
    // Drops the calls made so far but keeps the states, so only those of the next frame are
    // counted.
    device.clearCalls();
    qivDraw();

    const auto draws = device.callsOf(RecordedCall::Kind::drawPrimitiveUp);
    ASSERT_EQ(draws.size(), 2u) << "the backing, then the text over it";
    const RecordedCall& text = *draws[1];
    EXPECT_EQ(text.primitive, PrimitiveType::triangleStrip);
    EXPECT_EQ(text.primitiveCount, 2u);
    EXPECT_EQ(text.stride, kStrideXyzRhw);
    EXPECT_EQ(text.snapshot.fvf, kFvfXyzRhwDiffuseTex1);
    EXPECT_EQ(text.snapshot.render[static_cast<size_t>(RenderState::alphaBlendEnable)], 1u);
    EXPECT_EQ(text.snapshot.render[static_cast<size_t>(RenderState::destBlend)], kBlendInvSrcAlpha);
    ASSERT_EQ(text.vertices.size(), 4 * sizeof(Vertex));
    Vertex v[4];
    std::memcpy(v, text.vertices.data(), sizeof v);
    // Corners sit half a pixel up and left, which lines texels up with pixels under Direct3D 9
    // rules: 100 becomes 99.5, and the right edge 100 + 120 becomes 219.5.
    EXPECT_FLOAT_EQ(v[0].x, 99.5f);
    EXPECT_FLOAT_EQ(v[0].y, 49.5f);
    EXPECT_FLOAT_EQ(v[3].x, 219.5f);
    EXPECT_FLOAT_EQ(v[3].y, 109.5f);
    EXPECT_EQ(v[0].color, 0xC8FFFFFFu) << "white, alpha 200";
    EXPECT_EQ(draws[0]->snapshot.texture, nullptr) << "the backing is untextured";

    // the texture holds the glyph: three strokes down the middle of 日
    const Texture* tex = text.snapshot.texture;
    ASSERT_NE(tex, nullptr);
    int runs = 0;
    bool in = false;
    for (int y = 0; y < tex->height(); ++y) {
        // Column 24 is the middle of a 48-pixel glyph, and the coverage is in the alpha byte. A
        // stroke is counted where ink begins, so its thickness does not matter.
        const bool ink = (tex->texel(24, y) >> 24) > 128;
        runs += ink && !in;
        in = ink;
    }
    EXPECT_EQ(runs, 3);

    EXPECT_EQ(device.renderState(RenderState::destBlend), kBlendOne);
    EXPECT_EQ(device.vertexFormat(), kFvfXyzDiffuseTex1);
}

TEST_F(OnTheDevice, HiddenObjectsDrawNothing) {
    qivPutText(qivGetVar("Line"), "日");
    qivSetVisible(qivGetVar("Line"), false);
    // Alpha 0 must count as hidden, just like the visible flag: no draw is recorded, not even a
    // fully transparent one.
    qivSetAlpha(qivGetVar("Back"), 0);
    device.clearCalls();
    qivDraw();
    EXPECT_TRUE(device.callsOf(RecordedCall::Kind::drawPrimitiveUp).empty());
}

}  // namespace
