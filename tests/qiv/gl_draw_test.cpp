// The engine's layers drawn for real: the GL device on SDL's offscreen driver, read back and
// compared with the software reference drawing of the same archive.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/render/gl33/gl_device.h"
#include "qiv/qiv.h"
#include "qiv/qiv_fixture.h"
#include "qiv/software_canvas.h"
#include "support/gl_test_window.h"

namespace {

constexpr const char* kGlobal =
    "font \"gothic.ttf\"\n"
    "rect Back x=16 y=16 w=300 h=80 color=203040 alpha=160\n"
    "group Box x=20 y=20\n"
    "text Line parent=Box x=0 y=0 w=280 h=64 size=48 color=FFE080\n";

class GlDrawing : public qivtest::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
#ifdef VELKO_SANITIZE
        // Mesa's llvmpipe leaves two small blocks the leak check cannot name, so no suppression
        // reaches them; the engine's drawing runs under the sanitizers on the recording device.
        GTEST_SKIP() << "the GL driver's own leftovers fail the leak check";
#endif
        ::setenv("SDL_VIDEODRIVER", "offscreen", 0);
        const std::string font = qivtest::japaneseFontPath();
        ASSERT_FALSE(font.empty());
        qivtest::ZipWriter zip;
        zip.add("global.lay", std::string(kGlobal));
        zip.add("gothic.ttf", qivtest::readWhole(font));
        archive = qivtest::scratchDir() + "/stg00.dat";
        ASSERT_TRUE(zip.write(archive));
        std::string error;
        ASSERT_TRUE(gl.open("qiv", error)) << error;
        device = gl.device();
    }
    void TearDown() override {
        qivUninit();
        gl.close();
    }

    GlTestWindow gl;
    GlDevice* device = nullptr;
};

int channelDiff(uint32_t a, uint32_t b) {
    int worst = 0;
    for (int s = 0; s < 24; s += 8) {
        worst = std::max(
            worst, std::abs(static_cast<int>((a >> s) & 0xFF) - static_cast<int>((b >> s) & 0xFF)));
    }
    return worst;
}

TEST_F(GlDrawing, JapaneseTextMatchesTheReferenceDrawing) {
    // the reference, in memory
    qivtest::SoftwareCanvas reference;
    ASSERT_TRUE(qivInitCanvas(&reference, archive.c_str()));
    qivPutText(qivGetVar("Line"), "日本語");
    qivDraw();
    qivUninit();

    ASSERT_TRUE(qivInit(nullptr, device, 0, archive.c_str()));
    qivPutText(qivGetVar("Line"), "日本語");
    ASSERT_EQ(device->beginScene(), RenderResult::ok);
    qivDraw();
    ASSERT_EQ(device->endScene(), RenderResult::ok);
    Image img;
    ASSERT_EQ(device->readBackBuffer(img), RenderResult::ok);
    ASSERT_EQ(img.width, 640);

    int far = 0, ink = 0;
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 640; ++x) {
            far += channelDiff(img.at(x, y), reference.at(x, y)) > 3;
            ink += ((img.at(x, y) >> 16) & 0xFF) > 200;
        }
    }
    EXPECT_EQ(far, 0) << "every pixel within 3 of the reference";
    EXPECT_GT(ink, 600) << "three 48-pixel glyphs in a light colour";
    // 日's middle column crosses three strokes
    int runs = 0;
    bool in = false;
    for (int y = 20; y < 84; ++y) {
        const bool on = ((img.at(44, y) >> 16) & 0xFF) > 200;
        runs += on && !in;
        in = on;
    }
    EXPECT_EQ(runs, 3);
    EXPECT_EQ(img.at(10, 10), 0xFF000000u) << "outside every object";
}

}  // namespace
