// A batch drawn for real (Mesa on SDL's offscreen driver): layers, rotation, alpha, the
// additive pass and the blend it leaves behind, read back pixel by pixel.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "gfx/quad.h"
#include "gfx/sprite.h"
#include "gfx/sprite_batch.h"
#include "platform/render/gl33/gl_device.h"
#include "support/gl_frame.h"
#include "support/gl_test_window.h"

namespace {

Fixed fi(int v) { return Fixed::fromInt(v); }

class SpriteBatchImageTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(gl.open("batch", error)) << error;
        device = gl.device();
        // the states the game runs with
        RenderDevice& d = *device;
        gltest::applyFrameStates(d);
        d.setVertexFormat(kFvfXyzRhwDiffuseTex1);
    }
    void TearDown() override { gl.close(); }

    GlTestWindow gl;
    // Borrowed from gl, which TearDown closes; a texture held by a test body is released before
    // that, while the window is still open.
    GlDevice* device = nullptr;
};

// Blending rounds in the last bit on some drivers.
::testing::AssertionResult near(uint32_t actual, uint32_t expected) {
    // Shifts 0, 8 and 16 cover blue, green and red; the alpha byte is not compared.
    for (int shift = 0; shift < 24; shift += 8) {
        int a = static_cast<int>(actual >> shift & 0xFF);
        int e = static_cast<int>(expected >> shift & 0xFF);
        if (std::abs(a - e) > 1) {
            char text[64];
            std::snprintf(text, sizeof text, "%08X, expected %08X", actual, expected);
            return ::testing::AssertionFailure() << text;
        }
    }
    return ::testing::AssertionSuccess();
}

TEST_F(SpriteBatchImageTest, LayersRotationAlphaAndTheAdditivePass) {
    // left half white, right half yellow; the sprites sample well inside one half
    std::unique_ptr<Texture> tex = device->createTexture(64, 64, TextureFormat::a8r8g8b8);
    tex->fill(0xFFFFFFFFu);
    for (int y = 0; y < 64; ++y) {
        for (int x = 32; x < 64; ++x) {
            tex->setTexel(x, y, 0xFFFFFF00u);
        }
    }
    const UvRect white = UvRect::fromPixels(64, 8, 8, 16, 16);
    const UvRect yellow = UvRect::fromPixels(64, 40, 8, 16, 16);

    // Declared before the sprites, which are given its address, so that they are destroyed first.
    SpriteBatch batch(64, 96);
    auto sprite = [&](int x, int y, int w, int h, const UvRect& uv, Color c, int layer) {
        auto s = std::make_unique<Sprite>(&batch);
        s->set(fi(x), fi(y), w, h, uv, false);
        s->setColor(c);
        s->setLayer(layer);
        return s;
    };
    // A negative layer goes to the additive pass: blue at alpha 128 adds 128 to the red beneath
    // without dimming it, giving FF0080 at 100,100.
    auto glow = sprite(100, 100, 20, 20, white, Color(128, 0, 0, 255), -2);
    auto spark = sprite(300, 300, 20, 20, white, Color(255, 0, 255, 0), -1);
    auto back = sprite(100, 100, 80, 80, white, Color(255, 255, 0, 0), 3);
    auto older = sprite(160, 100, 80, 40, white, Color(255, 0, 255, 0), 1);
    // At 128 of 255 the green contributes 128 and keeps 127/255 of what lies below: over the red
    // of layer 3 that is 7F8000, over the ground's blue of 64 it is 008020.
    older->setAlpha(128);
    // Spans x 180 to 219 and so shares 180 to 199 with older. The probe at 190 expects green 80
    // over blue 7F: within one layer, the sprite shown earlier ends up on top.
    auto newer = sprite(200, 100, 40, 40, white, Color(255, 0, 0, 255), 1);
    auto turned = sprite(400, 100, 60, 20, yellow, colorWhite, 0);
    // A quarter turn about the centre at 400,100: 60 x 20 becomes 20 x 60, so 380,100, which the
    // unturned sprite would cover, shows the ground.
    turned->rotate(fi(90));
    // the additive ones are shown before everything else, and still drawn last
    for (Sprite* s :
         {glow.get(), spark.get(), back.get(), older.get(), newer.get(), turned.get()}) {
        s->show();
    }

    Quad ground;
    ground.setRect(Rect(0, 0, 640, 480));
    ground.setUV(white, false);
    ground.setColor(Color(255, 0, 0, 64));
    Quad veil;
    veil.setRect(Rect(500, 300, 40, 40));
    veil.setUV(white, false);
    veil.setColor(colorWhite);
    veil.setAlpha(128);

    ASSERT_EQ(device->beginScene(), RenderResult::ok);
    device->setTexture(tex.get());
    // Covers the whole 640 x 480 target first, so no clear is needed and each probe has a known
    // colour beneath it.
    ground.draw(*device);
    batch.draw(*device);
    // White at 128 over the ground's blue of 64 gives 8080A0, as 128 + 32 = 160; with the additive
    // blend still set, blue would reach 192.
    veil.draw(*device);  // half-transparent again only if the blend was restored
    ASSERT_EQ(device->endScene(), RenderResult::ok);

    Image img;
    ASSERT_EQ(device->readBackBuffer(img), RenderResult::ok);
    struct Probe {
        const char* what;
        int x, y;
        uint32_t rgb;
    };
    const Probe probes[] = {
        {"ground", 600, 20, 0x000040},
        {"layer 3 alone", 70, 70, 0xFF0000},
        {"layer 1 at half alpha over layer 3", 130, 100, 0x7F8000},
        {"half-alpha layer 1 alone", 160, 85, 0x008020},
        {"the older sprite lies over the newer one", 190, 100, 0x00807F},
        {"the newer sprite alone", 210, 100, 0x0000FF},
        {"rotated: top end", 400, 75, 0xFFFF00},
        {"rotated: bottom end", 400, 125, 0xFFFF00},
        {"rotated: where the unrotated ends were", 380, 100, 0x000040},
        {"rotated: right of it", 420, 100, 0x000040},
        {"additive over layer 3", 100, 100, 0xFF0080},
        {"additive over the ground", 300, 300, 0x00FF40},
        {"blend restored after the batch", 520, 320, 0x8080A0},
    };
    for (const Probe& p : probes) {
        EXPECT_TRUE(near(img.at(p.x, p.y), 0xFF000000u | p.rgb)) << p.what;
    }
    // the rotated sprite spans whole pixels 390..409 by 70..129
    EXPECT_TRUE(near(img.at(390, 70), 0xFFFFFF00u));
    EXPECT_TRUE(near(img.at(409, 129), 0xFFFFFF00u));
    // One pixel outside each of the four edges must still be ground, so a shift or growth by a
    // single pixel fails here.
    EXPECT_TRUE(near(img.at(389, 100), 0xFF000040u));
    EXPECT_TRUE(near(img.at(410, 100), 0xFF000040u));
    EXPECT_TRUE(near(img.at(400, 69), 0xFF000040u));
    EXPECT_TRUE(near(img.at(400, 130), 0xFF000040u));
    batch.clearLists();
}

}  // namespace
