// Both status panels in a busy state, drawn through the GL device with the packed logoGame.png
// and font.png in the font texture. The picture is compared, 16 x 16 region by region, with the
// same quads composed on the CPU from the packed cells (nearest texel at each pixel centre, with
// the device's whole-coordinate pixel centres, modulated by the vertex colour, blended over
// black), so a part drawn from the wrong cell, in
// the wrong place or mirrored the wrong way shows in its region. The picture is left under
// build/test_artefacts/panel/ for people to look at.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "field/sim/field_sim.h"
#include "gfx/sprite_batch.h"
#include "gfx/ui_cells.h"
#include "platform/render/gl33/gl_device.h"
#include "platform/render/png_codec.h"
#include "platform/render/recording/recording_device.h"
#include "platform/window/system_alloc_scope.h"
#include "qiv/archive.h"
#include "qiv/qiv.h"
#include "support/gl_frame.h"
#include "support/gl_test_window.h"

namespace {

constexpr int kRegion = 16;
constexpr int kBandHeight = 80;  // the panels lie in the top band of the screen
constexpr int kTolerance = 6;    // per channel, on a region's mean

std::string dataDir() {
    if (const char* d = std::getenv("VELKO_DATA_DIR"); d && *d) return d;
    return std::string(VELKO_BUILD_DIR) + "/data";
}
std::string artefactDir() { return std::string(VELKO_BUILD_DIR) + "/test_artefacts/panel"; }

// The font texture as the game fills it: logoGame.png over the top, font.png below.
struct FontPicture {
    Image texels;  // 512 x 512, 0xAARRGGBB
    bool load(const qiv::Archive& pack) {
        texels.width = texels.height = 512;
        texels.pixels.assign(512u * 512u, 0);
        return place(pack, "logoGame.png", 0, 384) && place(pack, "font.png", 384, 128);
    }
    bool place(const qiv::Archive& pack, const char* name, int top, int height) {
        std::vector<uint8_t> bytes;
        Image img;
        if (!pack.readAll(name, bytes) || failed(decodePng(bytes.data(), bytes.size(), img))) {
            return false;
        }
        for (int y = 0; y < std::min(height, img.height); ++y) {
            for (int x = 0; x < std::min(512, img.width); ++x) {
                texels.pixels[static_cast<size_t>(top + y) * 512 + static_cast<size_t>(x)] =
                    img.at(x, y);
            }
        }
        return true;
    }
};

// What the blended pass draws, composed on the CPU.
Image compose(const SpriteBatch& batch, const std::vector<uint16_t>& indices, const Image& font) {
    Image out;
    out.width = 640;
    out.height = 480;
    out.pixels.assign(640u * 480u, 0xFF000000u);
    const QuadVertex* v = batch.vertices();
    for (size_t q = 0; q + 6 <= indices.size(); q += 6) {
        const QuadVertex& lt = v[indices[q]];
        const QuadVertex& lb = v[indices[q + 1]];
        const QuadVertex& rt = v[indices[q + 2]];
        const float x0 = lt.x, x1 = rt.x, y0 = lt.y, y1 = lb.y;
        if (x1 <= x0 || y1 <= y0) continue;
        // Pixel centres on whole coordinates, as the device draws them.
        for (int py = static_cast<int>(std::ceil(y0)); py < y1; ++py) {
            for (int px = static_cast<int>(std::ceil(x0)); px < x1; ++px) {
                if (px < 0 || px >= 640 || py < 0 || py >= 480) continue;
                const float fx = (static_cast<float>(px) - x0) / (x1 - x0);
                const float fy = (static_cast<float>(py) - y0) / (y1 - y0);
                const int tx = static_cast<int>(std::floor(512.0f * (lt.u + fx * (rt.u - lt.u))));
                const int ty = static_cast<int>(std::floor(512.0f * (lt.v + fy * (lb.v - lt.v))));
                // Wrapped, as the sampler addresses: a blank glyph reads just outside 0.
                const uint32_t t = font.at((tx % 512 + 512) % 512, (ty % 512 + 512) % 512);
                const float a = static_cast<float>(t >> 24) / 255.0f * lt.color.a / 255.0f;
                uint32_t& d = out.pixels[static_cast<size_t>(py) * 640 + static_cast<size_t>(px)];
                auto ch = [&](int shift, uint8_t vc) {
                    const float s = static_cast<float>((t >> shift) & 0xFF) * vc / 255.0f;
                    const float o = static_cast<float>((d >> shift) & 0xFF);
                    return static_cast<uint32_t>(std::lround(s * a + o * (1.0f - a))) << shift;
                };
                d = 0xFF000000u | ch(16, lt.color.r) | ch(8, lt.color.g) | ch(0, lt.color.b);
            }
        }
    }
    return out;
}

struct Mean {
    int r, g, b;
};
Mean regionMean(const Image& img, int rx, int ry) {
    long r = 0, g = 0, b = 0;
    for (int y = ry * kRegion; y < (ry + 1) * kRegion; ++y) {
        for (int x = rx * kRegion; x < (rx + 1) * kRegion; ++x) {
            const uint32_t p = img.at(x, y);
            r += (p >> 16) & 0xFF;
            g += (p >> 8) & 0xFF;
            b += p & 0xFF;
        }
    }
    const long n = kRegion * kRegion;
    return {static_cast<int>(r / n), static_cast<int>(g / n), static_cast<int>(b / n)};
}

// A part of the picture where the panel leaves it uncovered: the opaque texels of rows and
// columns [c0, c1) x [r0, r1) of the cell must appear at the part's place, mirrored on side 1
// where the part is. The device's pixel centres put texel k of an unmirrored part one pixel
// after the part's left edge, and texel k of a mirrored one at w - 1 - k.
struct CellCheck {
    const char* what;
    Rect cell;
    int left, top;  // the part's corner on the screen
    bool flipped;
    int c0, c1, r0, r1;
};

int mismatches(const Image& shot, const Image& font, const CellCheck& c, int* opaque) {
    int bad = 0;
    *opaque = 0;
    for (int r = c.r0; r < c.r1; ++r) {
        for (int k = c.c0; k < c.c1; ++k) {
            const uint32_t t = font.at(c.cell.left + k, c.cell.top + r);
            if ((t >> 24) != 0xFF) continue;
            ++*opaque;
            const int x = c.flipped ? c.left + c.cell.width() - 1 - k : c.left + k + 1;
            const uint32_t p = shot.at(x, c.top + r + 1);
            bad += (p & 0xFFFFFF) != (t & 0xFFFFFF);
        }
    }
    return bad;
}

// Both panels of a versus round in the middle of play.
void makeBusy(fieldsim::FieldSim& sim) {
    StatusPanel& a = sim.panel(0);
    StatusPanel& b = sim.panel(1);
    a.setCharacter(2);
    b.setCharacter(13);  // the second colours of character 3
    a.setLives(5);
    b.setLives(2);
    a.setMateMarks(2, 1);
    b.setMateMarks(0, 3);
    a.setStock(3);
    b.setStock(9);
    a.addScore(123456);
    b.addScore(98765);
    a.startGauge(0, 100, 4);
    b.startGauge(3, 200, 5);
    for (int f = 0; f < 40; ++f) sim.step(0, 0);
    for (int k = 0; k < 8; ++k) a.addChain(150);
    b.addChain(300);
    for (int f = 0; f < 20; ++f) sim.step(0, 0);
}

class PanelRenderTest : public ::testing::Test {
protected:
    void SetUp() override {
        SystemAllocScope scope;
        ASSERT_TRUE(pack.open(dataDir() + "/stg00.dat")) << "no data pack in " << dataDir();
        ASSERT_TRUE(font.load(pack)) << "logoGame.png or font.png missing from the pack";
        std::string error;
        ASSERT_TRUE(gl.open("panel", error)) << error;
        device = gl.device();
        texture = device->createTexture(512, 512, TextureFormat::a8r8g8b8);
        ASSERT_NE(texture, nullptr);
        texture->writeRect(0, 0, 512, 512, font.texels.pixels.data(), 512);
        gltest::setBlendStates(*device);
        // Nearest texels, as the composition on the CPU takes them: every part is drawn at its
        // cell's size, so the game's linear filter differs only by rounding.
        device->setSamplerState(SamplerState::minFilter, kFilterPoint);
        device->setSamplerState(SamplerState::magFilter, kFilterPoint);
        ASSERT_EQ(device->beginScene(), RenderResult::ok);
    }
    void TearDown() override {
        SystemAllocScope scope;
        texture.reset();
        gl.close();
    }

    void fillBlack() { gltest::fillScreen(*device, 0xFF000000u); }

    qiv::Archive pack;
    FontPicture font;
    GlTestWindow gl;
    GlDevice* device = nullptr;
    std::unique_ptr<Texture> texture;
};

TEST_F(PanelRenderTest, BothPanelsInABusyStateShowTheirCells) {
    fieldsim::SimSetup setup;
    setup.mode = 1;
    fieldsim::FieldSim sim(setup, fieldsim::MemoryFiles{});
    sim.start();
    makeBusy(sim);
    SpriteBatch& hud = sim.hudBatch();
    sim.panel(0).show();
    sim.panel(1).show();

    fillBlack();
    device->setVertexFormat(kFvfXyzRhwDiffuseTex1);
    device->setTexture(texture.get());
    hud.draw(*device);
    Image shot;
    ASSERT_EQ(device->readBackBuffer(shot), RenderResult::ok);
    std::filesystem::create_directories(artefactDir());
    writePngRgb(artefactDir() + "/panels_busy.png", shot);

    RecordingDevice recorder;
    recorder.setVertexFormat(kFvfXyzRhwDiffuseTex1);
    hud.draw(recorder);
    const auto draws = recorder.callsOf(RecordedCall::Kind::drawIndexedPrimitiveUp);
    ASSERT_FALSE(draws.empty());
    const Image expected = compose(hud, draws.front()->indices, font.texels);
    writePngRgb(artefactDir() + "/panels_expected.png", expected);

    int drawn = 0;
    for (int ry = 0; ry < kBandHeight / kRegion; ++ry) {
        for (int rx = 0; rx < 640 / kRegion; ++rx) {
            const Mean a = regionMean(shot, rx, ry);
            const Mean e = regionMean(expected, rx, ry);
            drawn += e.r + e.g + e.b > 30;
            const int worst =
                std::max({std::abs(a.r - e.r), std::abs(a.g - e.g), std::abs(a.b - e.b)});
            EXPECT_LE(worst, kTolerance)
                << "region at " << rx * kRegion << "," << ry * kRegion << ": drawn " << a.r << ","
                << a.g << "," << a.b << " expected " << e.r << "," << e.g << "," << e.b << "; see "
                << artefactDir();
        }
    }
    EXPECT_GT(drawn, 40);  // the panels are not blank

    // The cells themselves, read from the picture, where nothing drawn later covers them:
    // the emblem above the stock digits, the name bar right of the emblem, the last life icon
    // above the frame bar.
    namespace cells = ui::hud;
    const CellCheck checks[] = {
        {"emblem 0", cells::kEmblem, 28 - 24, 28 - 23, false, 0, 48, 0, 29},
        {"emblem 1", cells::kEmblem, 612 - 24, 28 - 23, true, 0, 48, 0, 29},
        {"name bar 0", cells::nameBar(2), 90 - 56, 16 - 10, false, 26, 112, 0, 20},
        {"name bar 1", cells::nameBar(13), 550 - 56, 16 - 10, true, 26, 112, 0, 20},
        {"life icon 0", cells::lifeIcon(4), 132 - 9, 36 - 10, false, 0, 18, 0, 15},
        {"life icon 1", cells::lifeIcon(1), 636 - 80 - 9, 36 - 10, true, 0, 18, 0, 15},
    };
    for (const CellCheck& c : checks) {
        int opaque = 0;
        const int bad = mismatches(shot, font.texels, c, &opaque);
        EXPECT_GT(opaque, 20) << c.what << ": the cell has nothing to compare";
        EXPECT_LE(bad, opaque / 50) << c.what << ": " << bad << " of " << opaque
                                    << " opaque texels differ; see " << artefactDir();
    }
    // Nothing is drawn below the band.
    for (int y = kBandHeight + 8; y < 480; y += 37) {
        for (int x = 0; x < 640; x += 29) EXPECT_EQ(shot.at(x, y), 0xFF000000u) << x << "," << y;
    }
}

// The first story talk a second in, over side 0's panel as the game scene draws them (the
// engine's layer after the HUD): the text box of the speaker at the top lies below the panel,
// which shows exactly as it does without the talk.
TEST_F(PanelRenderTest, TheFirstStoryTalkLeavesSideZerosPanelUncovered) {
    fieldsim::SimSetup setup;
    fieldsim::FieldSim sim(setup, fieldsim::MemoryFiles{});
    sim.start();
    makeBusy(sim);
    sim.panel(0).show();  // the opponent's panel shows only in boss fights
    auto drawHud = [&] {
        fillBlack();
        device->setVertexFormat(kFvfXyzRhwDiffuseTex1);
        device->setTexture(texture.get());
        sim.hudBatch().draw(*device);
    };
    drawHud();
    Image panel;
    ASSERT_EQ(device->readBackBuffer(panel), RenderResult::ok);
    int bottom = -1;  // the panel's lowest lit row
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 640; ++x) {
            if ((panel.at(x, y) & 0xFFFFFFu) != 0) bottom = y;
        }
    }
    ASSERT_GT(bottom, 40);
    ASSERT_LT(bottom, kBandHeight);

    {
        SystemAllocScope scope;
        ASSERT_TRUE(qivInit(nullptr, device, 0, (dataDir() + "/stg00.dat").c_str()));
    }
    qivChange("start");
    qivChange("st01_00");
    QivInput idle;
    for (int f = 0; f < 60; ++f) ASSERT_TRUE(qivUpdate(&idle));
    drawHud();
    qivDraw();
    Image talk;
    ASSERT_EQ(device->readBackBuffer(talk), RenderResult::ok);
    std::filesystem::create_directories(artefactDir());
    writePngRgb(artefactDir() + "/story_talk_over_panel.png", talk);
    {
        SystemAllocScope scope;
        qivUninit();
    }

    int covered = 0;
    for (int y = 0; y <= bottom; ++y) {
        for (int x = 0; x < 640; ++x) covered += talk.at(x, y) != panel.at(x, y);
    }
    EXPECT_EQ(covered, 0) << "pixels of the panel's band changed by the talk; see "
                          << artefactDir();
    int typed = 0;  // the first line, in the box below the panel
    for (int y = bottom + 1; y < bottom + 80; ++y) {
        for (int x = 0; x < 640; ++x) typed += (talk.at(x, y) & 0xFFFFFFu) > 0x808080u;
    }
    EXPECT_GT(typed, 300) << "no text typed into the top box";
}

}  // namespace
