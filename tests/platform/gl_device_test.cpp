// Real rendering through Mesa on SDL's offscreen driver, compared pixel by pixel.
#include "platform/render/gl33/gl_device.h"

#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/render/matrix_math.h"
#include "platform/window/system_alloc_scope.h"
#include "support/gl_test_window.h"

namespace {

// A vertex already in screen coordinates. Four floats, the colour and two texture coordinates make
// 16 + 4 + 8 = 28 bytes, and the order of the fields has to match the vertex format set on the
// device.
struct V28 {
    float x, y, z, rhw;
    uint32_t color;
    float u, v;
};
// A vertex in world coordinates, which the device's transforms take to the screen. Without rhw it
// is 12 + 4 + 8 = 24 bytes long.
struct V24 {
    float x, y, z;
    uint32_t color;
    float u, v;
};

// Opens a GL window and sets the device up for flat drawing in screen pixels: no depth test,
// culling or lighting, and texture times vertex colour. SetUp() leaves a scene open, so a test can
// draw at once and read the picture back without ending it.
class GlDeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        SystemAllocScope scope;
        std::string error;
        ASSERT_TRUE(gl.open("test", error)) << error;
        window = gl.window();
        device = gl.device();
        device->setVertexFormat(kFvfXyzRhwDiffuseTex1);
        device->setRenderState(RenderState::zEnable, 0);
        device->setRenderState(RenderState::cullMode, kCullNone);
        device->setRenderState(RenderState::lighting, 0);
        device->setTextureStageState(TextureStageState::colorArg2, kTaDiffuse);
        device->setTextureStageState(TextureStageState::alphaOp, kTopModulate);
        device->setTextureStageState(TextureStageState::alphaArg2, kTaDiffuse);
        ASSERT_EQ(device->beginScene(), RenderResult::ok);
    }
    void TearDown() override { gl.close(); }

    // A screen rectangle as a two-triangle strip.
    void quad(float x0, float y0, float x1, float y1, uint32_t color, float u0 = 0, float v0 = 0,
              float u1 = 1, float v1 = 1) {
        // Top left, bottom left, top right, bottom right: the order in which a strip of two
        // triangles fills the rectangle. With rhw at 1 the positions are plain screen pixels.
        V28 v[4] = {{x0, y0, 0, 1, color, u0, v0},
                    {x0, y1, 0, 1, color, u0, v1},
                    {x1, y0, 0, 1, color, u1, v0},
                    {x1, y1, 0, 1, color, u1, v1}};
        ASSERT_EQ(device->drawPrimitiveUp(PrimitiveType::triangleStrip, 2, v, kStrideXyzRhw),
                  RenderResult::ok);
    }

    // Works in the middle of a scene, which lets a test draw, look and draw again. The check is
    // not fatal because the function returns a value.
    Image read() {
        Image img;
        EXPECT_EQ(device->readBackBuffer(img), RenderResult::ok);
        return img;
    }

    GlTestWindow gl;
    SDL_Window* window = nullptr;
    // Belongs to gl, like window, and is valid only until gl.close().
    GlDevice* device = nullptr;
};

// Gives each coordinate a channel of its own, so a shifted, mirrored or swapped texel shows in the
// colour: (3, 2) gives 0xFF30400D. With x up to 15 and y up to 7 no channel goes beyond 240, so
// none spills into the next.
uint32_t testTexel(int x, int y) {
    return 0xFF000000u | static_cast<uint32_t>(x * 16) << 16 | static_cast<uint32_t>(y * 32) << 8 |
           static_cast<uint32_t>((x ^ y) * 13);
}

TEST_F(GlDeviceTest, TextureDrawnOneToOneReproducesEveryTexel) {
    std::unique_ptr<Texture> tex = device->createTexture(16, 8, TextureFormat::a8r8g8b8);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 16; ++x) {
            tex->setTexel(x, y, testTexel(x, y));
        }
    }
    // With linear filtering a texel comes back unchanged only if it is sampled exactly at its
    // centre; the slightest offset would mix in its neighbours and fail the comparison.
    device->setSamplerState(SamplerState::minFilter, kFilterLinear);
    device->setSamplerState(SamplerState::magFilter, kFilterLinear);
    device->setTexture(tex.get());
    // Pixel centres are on whole numbers: edges half a pixel off put texel centres on them.
    quad(99.5f, 49.5f, 115.5f, 57.5f, 0xFFFFFFFFu);
    Image img = read();
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 16; ++x) {
            // Pixel 100 lies half a pixel inside the edge at 99.5, and the quad is as wide as the
            // texture, so it samples half a texel in, the centre of texel 0.
            ASSERT_EQ(img.at(100 + x, 50 + y), testTexel(x, y)) << x << "," << y;
        }
    }
    // nothing spills over the quad's edges
    for (int x = 98; x < 119; ++x) {
        EXPECT_EQ(img.at(x, 49), 0xFF000000u);
        EXPECT_EQ(img.at(x, 58), 0xFF000000u);
    }
    EXPECT_EQ(img.at(99, 54), 0xFF000000u);
    EXPECT_EQ(img.at(116, 54), 0xFF000000u);
}

TEST_F(GlDeviceTest, AnUploadedTextureKeepsNoPixelsAndLaterWritesStillShow) {
    // The second format has to convert pixels on their way in. The colours here use only 0x00 and
    // 0xFF in each channel, which four bits hold exactly.
    for (TextureFormat format : {TextureFormat::a8r8g8b8, TextureFormat::a4r4g4b4}) {
        SCOPED_TRACE(static_cast<int>(format));
        std::unique_ptr<Texture> tex = device->createTexture(16, 8, format);
        tex->fill(0xFF0000FFu);
        EXPECT_TRUE(tex->holdsPixels()) << "nothing has been sent yet";
        device->setTexture(tex.get());
        // Drawing is what sends the pixels to GL. Binding the texture comes first, but the check
        // that the memory is gone makes sense only after this draw.
        quad(99.5f, 49.5f, 115.5f, 57.5f, 0xFFFFFFFFu);
        EXPECT_FALSE(tex->holdsPixels()) << "the driver has its own copy";
        EXPECT_TRUE(tex->bytes().empty());
        // written after the upload: a block, a single texel, then a block over it
        const uint32_t block[6] = {0xFFFF0000u, 0xFF00FF00u, 0xFFFFFFFFu,
                                   0xFF00FF00u, 0xFFFFFFFFu, 0xFFFF0000u};
        // A block 3 wide and 2 high with its corner at texel (2, 3); the last argument is the
        // length of a source row in texels. Texel (2, 3) appears at pixel (102, 53).
        tex->writeRect(2, 3, 3, 2, block, 3);
        tex->setTexel(15, 7, 0xFFFFFF00u);
        // Lies inside the block just written, so the two writes must reach the texture in the
        // order they were made.
        tex->setTexel(3, 3, 0xFF000000u);
        quad(99.5f, 49.5f, 115.5f, 57.5f, 0xFFFFFFFFu);
        EXPECT_FALSE(tex->holdsPixels());
        Image img = read();
        EXPECT_EQ(img.at(100, 50), 0xFF0000FFu) << "untouched texels stay";
        EXPECT_EQ(img.at(102, 53), 0xFFFF0000u);
        EXPECT_EQ(img.at(103, 53), 0xFF000000u) << "the later write wins";
        EXPECT_EQ(img.at(104, 53), 0xFFFFFFFFu);
        EXPECT_EQ(img.at(102, 54), 0xFF00FF00u);
        EXPECT_EQ(img.at(104, 54), 0xFFFF0000u);
        EXPECT_EQ(img.at(115, 57), 0xFFFFFF00u);
        // a whole fill after the upload
        tex->fill(0xFF00FF00u);
        // The fill must replace the earlier block and single texels as well, not just the texels
        // that were untouched.
        quad(99.5f, 49.5f, 115.5f, 57.5f, 0xFFFFFFFFu);
        img = read();
        EXPECT_EQ(img.at(102, 53), 0xFF00FF00u);
        EXPECT_EQ(img.at(115, 57), 0xFF00FF00u);
    }
}

TEST_F(GlDeviceTest, VertexColourModulatesTheTexture) {
    std::unique_ptr<Texture> tex = device->createTexture(2, 2, TextureFormat::a8r8g8b8);
    tex->fill(0xFFC08040u);
    device->setTexture(tex.get());
    // With blending off the frame holds the bare product of texture and vertex colour.
    device->setRenderState(RenderState::alphaBlendEnable, 0);
    quad(10, 10, 12, 12, 0xFF80FF40u);
    device->setTexture(nullptr);
    quad(20, 10, 22, 12, 0xFF123456u);  // untextured: the vertex colour alone
    Image img = read();
    // Each channel is t * d / 255, rounded. Red is 192 * 128 / 255 = 96.4, so 0x60; green keeps
    // 0x80, as 0xFF means one; blue is 64 * 64 / 255 = 16.06, so 0x10.
    auto mod = [](int t, int d) { return static_cast<uint32_t>(std::lround(t * d / 255.0)); };
    uint32_t expected =
        0xFF000000u | mod(0xC0, 0x80) << 16 | mod(0x80, 0xFF) << 8 | mod(0x40, 0x40);
    EXPECT_EQ(img.at(10, 10), expected);
    EXPECT_EQ(img.at(11, 11), expected);
    EXPECT_EQ(img.at(21, 11), 0xFF123456u);
    // whole-number edges: left and top rows in, right and bottom out
    EXPECT_EQ(img.at(12, 11), 0xFF000000u);
    EXPECT_EQ(img.at(11, 12), 0xFF000000u);
    EXPECT_EQ(img.at(19, 10), 0xFF000000u);
}

TEST_F(GlDeviceTest, AlphaBlendingAndTheAdditiveMode) {
    device->setRenderState(RenderState::alphaBlendEnable, 1);
    device->setRenderState(RenderState::srcBlend, kBlendSrcAlpha);
    device->setRenderState(RenderState::destBlend, kBlendInvSrcAlpha);
    quad(0, 0, 40, 10, 0xFF204060u);
    quad(0, 0, 10, 10, 0x66FF0000u);  // alpha 0.4 over the ground
    device->setRenderState(RenderState::destBlend, kBlendOne);
    quad(20, 0, 30, 10, 0x80402010u);  // adds half of itself
    Image img = read();
    auto blend = [](int s, int d, double a) {
        return static_cast<uint32_t>(std::lround(s * a + d * (1.0 - a)));
    };
    // 0x66 is 102, and 102 / 255 = 0.4. Red becomes 255 * 0.4 + 32 * 0.6 = 121, green 64 * 0.6 =
    // 38 and blue 96 * 0.6 = 58, which makes 0xFF79263A.
    double a = 0x66 / 255.0;
    uint32_t over =
        0xFF000000u | blend(0xFF, 0x20, a) << 16 | blend(0, 0x40, a) << 8 | blend(0, 0x60, a);
    EXPECT_EQ(img.at(5, 5), over);
    EXPECT_EQ(img.at(35, 5), 0xFF204060u);
    auto add = [](int s, int d) {
        // The ground is kept whole and the source is added at 128 / 255 of its strength, stopping
        // at 255. Red is 32 + 32 = 0x40, green 16 + 64 = 0x50 and blue 8 + 96 = 0x68.
        return static_cast<uint32_t>(std::min(255L, std::lround(s * (128.0 / 255.0)) + d));
    };
    uint32_t sum = 0xFF000000u | add(0x40, 0x20) << 16 | add(0x20, 0x40) << 8 | add(0x10, 0x60);
    EXPECT_EQ(img.at(25, 5), sum);
}

TEST_F(GlDeviceTest, A4R4G4B4TexturesAreQuantised) {
    std::unique_ptr<Texture> tex = device->createTexture(4, 1, TextureFormat::a4r4g4b4);
    const uint32_t texels[4] = {0xFF000000u, 0xFF7F7F7Fu, 0xFFFF8010u, 0xFF123456u};
    tex->writeRect(0, 0, 4, 1, texels, 4);
    device->setTexture(tex.get());
    // Point filtering keeps the four neighbouring texels from mixing, so each pixel shows a single
    // stored value.
    device->setSamplerState(SamplerState::minFilter, kFilterPoint);
    device->setSamplerState(SamplerState::magFilter, kFilterPoint);
    quad(199.5f, 199.5f, 203.5f, 200.5f, 0xFFFFFFFFu);
    Image img = read();
    EXPECT_EQ(img.at(200, 200), 0xFF000000u);
    // A channel keeps four bits and comes back with that hex digit doubled: 0x7F is stored as 7
    // and read as 0x77, 0x80 as 8 and 0x88, 0x10 as 1 and 0x11.
    EXPECT_EQ(img.at(201, 200), 0xFF777777u);
    EXPECT_EQ(img.at(202, 200), 0xFFFF8811u);
    EXPECT_EQ(img.at(203, 200), 0xFF113355u);
}

// Adds a camera to the flat set-up, so vertices go through the world, view and projection
// transforms. The camera stands at z -5 and looks towards +z, which makes the view depth of a
// point its world z plus 5.
class GlDevice3DTest : public GlDeviceTest {
protected:
    void SetUp() override {
        // Has to come first: it creates the device and opens the scene. The vertex format it sets
        // is then replaced by the one for world coordinates.
        GlDeviceTest::SetUp();
        device->setVertexFormat(kFvfXyzDiffuseTex1);
        device->setRenderState(RenderState::alphaBlendEnable, 0);
        device->setTransform(
            TransformKind::projection,
            perspectiveFovLH(static_cast<float>(M_PI / 2), 4.0f / 3.0f, 0.1f, 200));
        device->setTransform(TransformKind::view, lookAtLH({0, 0, -5}, {0, 0, 0}, {0, 1, 0}));
    }
    // A square in the plane z = depth from world x0..x1, y0..y1.
    void quad3(float x0, float y0, float x1, float y1, float z0, float z1, uint32_t color) {
        // y points up here, so y1 is the upper edge. z0 goes with the lower edge and z1 with the
        // upper one; the two are equal for an upright square.
        V24 v[4] = {{x0, y1, z1, color, 0, 0},
                    {x0, y0, z0, color, 0, 1},
                    {x1, y1, z1, color, 1, 0},
                    {x1, y0, z0, color, 1, 1}};
        ASSERT_EQ(device->drawPrimitiveUp(PrimitiveType::triangleStrip, 2, v, kStrideXyz),
                  RenderResult::ok);
    }
};

TEST_F(GlDevice3DTest, PerspectiveQuadCoversExactlyItsProjectedPixels) {
    // At view depth 2 (world z -3) with fov 90 degrees: x in -4/3..4/3 spans ndc -0.5..0.5,
    // pixel centres 160..479; y in -1..1 spans rows 120..359.
    device->setTransform(TransformKind::world, translation(0, 0, 0));
    quad3(-4.0f / 3.0f, -1, 4.0f / 3.0f, 1, -3, -3, 0xFF00FF00u);
    Image img = read();
    EXPECT_EQ(img.at(160, 120), 0xFF00FF00u);
    EXPECT_EQ(img.at(479, 359), 0xFF00FF00u);
    EXPECT_EQ(img.at(320, 240), 0xFF00FF00u);
    // The four checks from here on look one pixel beyond each side, so a picture shifted or
    // stretched by a single pixel fails.
    EXPECT_EQ(img.at(159, 240), 0xFF000000u);
    EXPECT_EQ(img.at(480, 240), 0xFF000000u);
    EXPECT_EQ(img.at(320, 119), 0xFF000000u);
    EXPECT_EQ(img.at(320, 360), 0xFF000000u);
}

TEST_F(GlDevice3DTest, VertexAndTableFogMixTowardsTheFogColour) {
    device->setRenderState(RenderState::fogEnable, 1);
    device->setRenderState(RenderState::fogColor, 0xFF0000FFu);
    // Render states are integers, so a float is handed over as its bit pattern.
    device->setRenderState(RenderState::fogStart, floatBits(2.0f));
    device->setRenderState(RenderState::fogEnd, floatBits(12.0f));
    // Linear fog keeps the share f = (12 - depth) / (12 - 2) of the object's colour and fills the
    // rest with the fog colour. Depth 8 gives 0.4 and depth 6 gives 0.6.
    device->setRenderState(RenderState::fogVertexMode, kFogLinear);
    quad3(-3, -1, -1, 1, 3, 3, 0xFFFF0000u);  // view depth 8: f = 0.4
    // Vertex fog is switched off before table fog comes on, so each square is fogged in one way
    // only.
    device->setRenderState(RenderState::fogVertexMode, kFogNone);
    device->setRenderState(RenderState::fogTableMode, kFogLinear);
    quad3(1, -1, 3, 1, 1, 1, 0xFFFF0000u);  // view depth 6: f = 0.6
    // The table mode stays set, but the main switch must override it: the middle square keeps its
    // pure red.
    device->setRenderState(RenderState::fogEnable, 0);
    quad3(-0.5f, -1, 0.5f, 1, 0, 0, 0xFFFF0000u);
    Image img = read();
    auto fog = [](double f) {
        // Red is the object's share and blue the fog's: 0.4 gives red 102 and blue 153, which is
        // 0xFF660099.
        return 0xFF000000u | static_cast<uint32_t>(std::lround(255 * f)) << 16 |
               static_cast<uint32_t>(std::lround(255 * (1 - f)));
    };
    EXPECT_EQ(img.at(320 - 60, 240), fog(0.4));  // x -2 at depth 8 lands at ndc -0.1875
    EXPECT_EQ(img.at(320 + 80, 240), fog(0.6));  // x 2 at depth 6 lands at ndc 0.25
    EXPECT_EQ(img.at(320, 240), 0xFFFF0000u);
}

TEST_F(GlDeviceTest, BackBufferKeepsItsContentsAcrossPresentAndReads) {
    quad(0, 0, 4, 4, 0xFFABCDEFu);
    ASSERT_EQ(device->endScene(), RenderResult::ok);
    ASSERT_EQ(device->present(), RenderResult::ok);
    ASSERT_EQ(device->beginScene(), RenderResult::ok);
    // The new scene has drawn nothing, so the colour can only have survived from before present().
    EXPECT_EQ(read().at(2, 2), 0xFFABCDEFu);
    // an error flag an earlier GL call left behind does not fail the read (F12 would end the game)
    glBindTexture(GL_TEXTURE_2D, 0x7FFFFFFF);
    EXPECT_EQ(read().at(2, 2), 0xFFABCDEFu);
}

// Present shows the whole 640x480 back buffer in the window, scaled with its shape kept and
// centred between black bars: a full-screen window of any shape shows the full picture.
TEST(GlDevicePresentTest, BackBufferFillsTheWindowWithItsShapeKept) {
    struct Case {
        int windowW, windowH;
        int x0, y0, w, h;  // where the picture must land, rows counted from the top
    };
    // The scale is the smaller of width / 640 and height / 480, and the rest is split between two
    // bars. For 1280x800 it is 800 / 480, so 640 becomes 1066 and the left bar (1280 - 1066) / 2 =
    // 107. For 700x490 the width is 653 and the bar 23, both rounded down.
    const Case cases[] = {
        {640, 480, 0, 0, 640, 480},      // one to one
        {1280, 960, 0, 0, 1280, 960},    // twice the size, no bars
        {1280, 800, 107, 0, 1066, 800},  // wider than 4:3: bars left and right
        {640, 600, 0, 60, 640, 480},     // taller: bars above and below
        {700, 490, 23, 0, 653, 490},     // a height the scale does not divide: the last row too
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.windowW << "x" << c.windowH);
        SystemAllocScope scope;
        GlTestWindow gl;
        std::string error;
        ASSERT_TRUE(gl.open("present", error, c.windowW, c.windowH)) << error;
        GlDevice& d = *gl.device();
        d.setVertexFormat(kFvfXyzRhwDiffuseTex1);
        d.setRenderState(RenderState::zEnable, 0);
        d.setRenderState(RenderState::cullMode, kCullNone);
        d.setRenderState(RenderState::lighting, 0);
        d.setTextureStageState(TextureStageState::colorArg2, kTaDiffuse);
        // grey all over, a red block in the top-left quarter: position, size and orientation
        auto fill = [&d](float x0, float y0, float x1, float y1, uint32_t color) {
            V28 v[4] = {{x0, y0, 0, 1, color, 0, 0},
                        {x0, y1, 0, 1, color, 0, 0},
                        {x1, y0, 0, 1, color, 0, 0},
                        {x1, y1, 0, 1, color, 0, 0}};
            ASSERT_EQ(d.drawPrimitiveUp(PrimitiveType::triangleStrip, 2, v, kStrideXyzRhw),
                      RenderResult::ok);
        };
        ASSERT_EQ(d.beginScene(), RenderResult::ok);
        fill(0, 0, 640, 480, 0xFF808080u);
        fill(0, 0, 320, 240, 0xFFFF0000u);
        ASSERT_EQ(d.endScene(), RenderResult::ok);
        ASSERT_EQ(d.present(), RenderResult::ok);

        // what the window shows (the offscreen surface keeps it after the swap)
        std::vector<uint32_t> shown(static_cast<size_t>(c.windowW) * c.windowH);
        // Framebuffer 0 is the window itself. Reading there checks the scaled picture that was
        // presented, which readBackBuffer() would not show.
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        glReadPixels(0, 0, c.windowW, c.windowH, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                     shown.data());
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        auto at = [&](int x, int y) {
            // GL returns rows from the bottom up, while the cases count from the top, so y is
            // turned over. Alpha is forced to opaque because only the colours matter here.
            return shown[static_cast<size_t>(c.windowH - 1 - y) * c.windowW + x] | 0xFF000000u;
        };
        const int x1 = c.x0 + c.w - 1;
        const int y1 = c.y0 + c.h - 1;
        EXPECT_EQ(at(c.x0, c.y0), 0xFFFF0000u);
        // The red block ends in the middle of the picture. Looking two pixels to either side of it
        // leaves room for blended pixels where the scaled colours meet.
        EXPECT_EQ(at(c.x0 + c.w / 2 - 2, c.y0 + c.h / 2 - 2), 0xFFFF0000u);
        EXPECT_EQ(at(c.x0 + c.w / 2 + 2, c.y0 + c.h / 2 - 2), 0xFF808080u);
        EXPECT_EQ(at(c.x0 + c.w / 2 - 2, c.y0 + c.h / 2 + 2), 0xFF808080u);
        // Checks the last row and column of the picture, where a size rounded the wrong way would
        // leave a black line.
        EXPECT_EQ(at(x1, y1), 0xFF808080u);
        EXPECT_EQ(at(x1, c.y0), 0xFF808080u);
        EXPECT_EQ(at(c.x0, y1), 0xFF808080u);
        // the bars, where there are any, stay black
        if (c.x0 > 0) {
            EXPECT_EQ(at(c.x0 - 1, c.windowH / 2), 0xFF000000u);
            EXPECT_EQ(at(x1 + 1, c.windowH / 2), 0xFF000000u);
            // The outermost corners have to be black too, so the bars reach the window's edge.
            EXPECT_EQ(at(0, 0), 0xFF000000u);
            EXPECT_EQ(at(c.windowW - 1, c.windowH - 1), 0xFF000000u);
        }
        if (c.y0 > 0) {
            EXPECT_EQ(at(c.windowW / 2, c.y0 - 1), 0xFF000000u);
            EXPECT_EQ(at(c.windowW / 2, y1 + 1), 0xFF000000u);
        }
    }
}

TEST_F(GlDeviceTest, IndexedDrawsFromUserMemoryAndFromBuffers) {
    V28 v[6] = {{0, 0, 0, 1, 0xFFFF0000u, 0, 0},   {0, 0, 0, 1, 0xFFFF0000u, 0, 0},
                {30, 30, 0, 1, 0xFF00FF00u, 0, 0}, {30, 32, 0, 1, 0xFF00FF00u, 0, 0},
                {32, 30, 0, 1, 0xFF00FF00u, 0, 0}, {32, 32, 0, 1, 0xFF00FF00u, 0, 0}};
    // Two triangles that share the edge between vertices 3 and 4 and together make the 2x2 square
    // at (30, 30). Vertices 0 and 1 are decoys in red that no index names.
    uint16_t idx[6] = {2, 3, 4, 5, 4, 3};
    // The first 2 and the 4 say which vertices are used, from number 2 on, four of them. They do
    // not shift the indices, which still count from v[0]; the last 2 is the number of triangles.
    ASSERT_EQ(
        device->drawIndexedPrimitiveUp(PrimitiveType::triangleList, 2, 4, 2, idx, v, kStrideXyzRhw),
        RenderResult::ok);
    std::unique_ptr<GpuBuffer> vb = device->createVertexBuffer(sizeof v);
    std::unique_ptr<GpuBuffer> ib = device->createIndexBuffer(6);
    // Moved to the right and coloured blue, so the picture tells the draw from buffers apart from
    // the draw from user memory.
    for (V28& p : v) {
        p.x += 10;
        p.color = 0xFF0000FFu;
    }
    std::memcpy(vb->lock(), v, sizeof v);
    std::memcpy(ib->lock(), idx, sizeof idx);
    device->setStreamSource(vb.get(), kStrideXyzRhw);
    device->setIndices(ib.get());
    ASSERT_EQ(device->drawIndexedPrimitive(PrimitiveType::triangleList, 0, 0, 6, 0, 2),
              RenderResult::ok);
    Image img = read();
    EXPECT_EQ(img.at(31, 31), 0xFF00FF00u);
    EXPECT_EQ(img.at(41, 31), 0xFF0000FFu);
    // Black here shows that the decoy vertices at the origin were not drawn.
    EXPECT_EQ(img.at(0, 0), 0xFF000000u);
    // a buffer's end frees its GL copy at the next scene (stages make new ones)
    GLuint vbName = vb->gpuName;
    ASSERT_TRUE(glIsBuffer(vbName));
    // Takes the buffer off the device before it is destroyed, so no later draw can refer to it.
    device->setStreamSource(nullptr, 0);
    // The buffer dies on a thread that has no GL context and so cannot free the GL name itself.
    // The name has to wait until the main thread begins its next scene.
    std::thread([&] { vb.reset(); }).join();
    ASSERT_EQ(device->endScene(), RenderResult::ok);
    ASSERT_EQ(device->beginScene(), RenderResult::ok);
    EXPECT_FALSE(glIsBuffer(vbName));
}

TEST_F(GlDeviceTest, TexturesMadeAndFilledOnAnotherThreadDrawOnTheMainOne) {
    std::unique_ptr<Texture> tex;
    // Without a GL context on this thread, creating and filling can only touch memory. The upload
    // must wait for the draw on the main thread, which join() puts safely after the fill.
    std::thread worker([&] {
        tex = device->createTexture(2, 2, TextureFormat::a8r8g8b8);
        tex->fill(0xFF336699u);
    });
    worker.join();
    device->setTexture(tex.get());
    quad(299.5f, 99.5f, 301.5f, 101.5f, 0xFFFFFFFFu);
    EXPECT_EQ(read().at(300, 100), 0xFF336699u);
    // a later fill is sent again at the next draw
    std::thread([&] { tex->fill(0xFF00FF00u); }).join();
    quad(299.5f, 99.5f, 301.5f, 101.5f, 0xFFFFFFFFu);
    EXPECT_EQ(read().at(301, 101), 0xFF00FF00u);
    // The device must let go of the texture before the other thread destroys it.
    device->setTexture(nullptr);
    std::thread([&] { tex.reset(); }).join();  // its GL name is freed on the main thread
    quad(0, 0, 1, 1, 0xFFFFFFFFu);
    // Shows that drawing still works once the texture is gone, now with the vertex colour alone.
    // Pixel (0, 0) lies on the left and top edges, which count as inside.
    EXPECT_EQ(read().at(0, 0), 0xFFFFFFFFu);
}

TEST_F(GlDeviceTest, CapabilitiesComeFromTheGlLimits) {
    DeviceCaps caps = device->caps();
    EXPECT_GE(caps.maxTextureWidth, 2048u);
    EXPECT_NE(caps.rasterCaps & kRasterFogTable, 0u);
    EXPECT_NE(caps.presentationIntervals & kPresentIntervalOne, 0u);
    EXPECT_FALSE(device->description().empty());
    // One texel beyond the reported limit: the call must answer with a null pointer, so the caller
    // can tell that there is no texture.
    EXPECT_EQ(device->createTexture(static_cast<int>(caps.maxTextureWidth) + 1, 4,
                                    TextureFormat::a8r8g8b8),
              nullptr);
}

}  // namespace
