// Golden pictures of the five backgrounds, drawn through the GL device on Mesa with the packed
// art. Each shot is kept as a table of region means (8 x 6 regions of 80 x 80 pixels) rather
// than as a picture: a region's mean moves with what is drawn there (art, layout, fog, blend)
// but not with the odd edge pixel a rasteriser or driver update rounds the other way.
// VELKO_UPDATE_GOLDENS=1 writes the table afresh; every shot is left under
// build/test_artefacts/bg/ for people to look at.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bg/bg03.h"
#include "bg/bg04.h"
#include "bg/bg_fixture.h"
#include "bg/stage_background.h"
#include "platform/render/gl33/gl_device.h"
#include "platform/render/png_codec.h"
#include "platform/window/system_alloc_scope.h"
#include "qiv/archive.h"
#include "support/gl_frame.h"
#include "support/gl_test_window.h"

namespace {

// 8 x 80 = 640 and 6 x 80 = 480, so the regions tile the back buffer with nothing left over and a
// digest holds 48 entries. A change to the grid calls for a fresh table: the kept rows would have
// the wrong length or describe other areas.
constexpr int kColumns = 8, kRows = 6, kRegion = 80;
// A mean hides small changes: 256 of a region's 6400 pixels moving by 100 levels shift it by 4,
// which still passes.
constexpr int kTolerance = 4;  // per channel, on a region's mean
constexpr uint32_t kMagenta = 0xFFFF00FFu;

// A variable that is set but empty counts as unset, so the build tree's data is used.
std::string dataDir() {
    if (const char* d = std::getenv("VELKO_DATA_DIR"); d && *d) return d;
    return std::string(VELKO_BUILD_DIR) + "/data";
}
std::string goldenPath() { return std::string(VELKO_TEST_DATA_DIR) + "/bg_goldens.txt"; }
std::string artefactDir() { return std::string(VELKO_BUILD_DIR) + "/test_artefacts/bg"; }

// Lets the backgrounds read their art from the packed archive. open() has to succeed before the
// first load(); the fixture does this in SetUp, and the art test opens its own instance.
class PackFiles : public BgFileSource {
public:
    bool open() { return archive.open(dataDir() + "/stg00.dat"); }
    bool load(const char* name, std::vector<uint8_t>& out) override {
        return archive.readAll(name, out);
    }

private:
    qiv::Archive archive;
};

struct Rgb {
    int r, g, b;
};
using Digest = std::vector<Rgb>;

// Entries run row by row from the top left, so entry i is column i % kColumns, row i / kColumns;
// the failure message below counts on that order. The image must be at least 640 x 480, as the
// loops use fixed bounds and not the image's own size.
Digest digest(const Image& img) {
    Digest out;
    for (int ry = 0; ry < kRows; ++ry) {
        for (int rx = 0; rx < kColumns; ++rx) {
            long r = 0, g = 0, b = 0;
            for (int y = ry * kRegion; y < (ry + 1) * kRegion; ++y) {
                for (int x = rx * kRegion; x < (rx + 1) * kRegion; ++x) {
                    const uint32_t p = img.at(x, y);
                    r += (p >> 16) & 0xFF;
                    g += (p >> 8) & 0xFF;
                    b += p & 0xFF;
                }
            }
            // Adding n / 2 rounds to the nearest level instead of down: with n = 6400, a sum of
            // 9600 gives (9600 + 3200) / 6400 = 2, not 1.
            const long n = kRegion * kRegion;
            out.push_back({static_cast<int>((r + n / 2) / n), static_cast<int>((g + n / 2) / n),
                           static_cast<int>((b + n / 2) / n)});
        }
    }
    return out;
}

// Keys are the first three words joined by single spaces, such as "bg04 low 3700", and must match
// the key the test builds. A table that cannot be opened gives an empty map, so the comparison
// then reports each shot as having no kept picture. If a key occurs twice, the later line wins.
std::map<std::string, Digest> readGoldens() {
    std::map<std::string, Digest> out;
    std::ifstream in(goldenPath());
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream s(line);
        std::string stage, variant, frame;
        s >> stage >> variant >> frame;
        Digest d;
        Rgb c;
        while (s >> c.r >> c.g >> c.b) d.push_back(c);
        // A trailing group of fewer than three numbers is dropped, which leaves the digest short;
        // the size check before the comparison catches that.
        out[stage + " " + variant + " " + frame] = d;
    }
    return out;
}

// A shot: the frame (updates after the restart) and the register raises on the way.
struct Shot {
    // Counted from restart, so 0 is the picture before any update.
    int frame;
};
// Shots must be in rising order: the frame counter only moves forward, so a shot earlier than the
// one before it would be drawn from the later state under the wrong number.
struct Scenario {
    int stage;
    std::vector<Shot> shots;
    // Update numbers count from 0. With {100, 1} and a shot at 130, updates 100 to 129 run after
    // the raise. An entry at or beyond the last shot's frame is never applied.
    std::vector<std::pair<int, int>> raises;  // before update n, register 0 = value
};

const Scenario kScenarios[] = {
    {1, {{1}, {200}, {800}}, {}},
    {2, {{1}, {400}}, {}},  // restart leaves the backdrop to the first update
    {3, {{0}, {130}, {700}}, {{100, 1}}},
    {4, {{0}, {3700}}, {{10, 1}, {3100, 2}}},
    {5, {{0}, {10}, {520}}, {{100, 1}}},
};

class BgGoldenTest : public ::testing::Test {
protected:
    // A fatal failure here skips the test body but not TearDown, so gl.close() is reached even
    // when the window did not open. The scene begun at the end stays open for the test's draws.
    void SetUp() override {
        SystemAllocScope scope;
        ASSERT_TRUE(files.open()) << "no data pack in " << dataDir();
        std::string error;
        ASSERT_TRUE(gl.open("bg", error)) << error;
        device = gl.device();
        bgtest::applyFrameStates(*device);
        ASSERT_EQ(device->beginScene(), RenderResult::ok);
    }
    void TearDown() override {
        SystemAllocScope scope;
        gl.close();
    }

    // The back buffer is never cleared: fill it with magenta first, so any pixel the
    // background leaves uncovered shows.
    void fillMagenta() { gltest::fillScreen(*device, kMagenta); }

    PackFiles files;
    Random scenery;
    bgtest::FakeField side0, side1;
    GlTestWindow gl;
    // Borrowed from gl, which is why nothing here deletes it; usable only between a successful
    // open and the close in TearDown.
    GlDevice* device = nullptr;
};

TEST_F(BgGoldenTest, EveryBackgroundMatchesItsKeptPictures) {
    const bool update = std::getenv("VELKO_UPDATE_GOLDENS") != nullptr;
    const std::map<std::string, Digest> goldens = readGoldens();
    std::filesystem::create_directories(artefactDir());
    std::ostringstream table;
    table << "# stage variant frame, then R G B of each 80 x 80 region, row by row\n";
    for (const bool low : {false, true}) {
        const char* variant = low ? "low" : "normal";
        for (const Scenario& sc : kScenarios) {
            // The raises write into side1's registers, so without a new field a scenario would
            // start with the values the previous one left.
            side1 = bgtest::FakeField{};
            BgServices s = bgtest::makeServices(*device, files, scenery);
            // Has to be set before createBackground, which is handed the services.
            s.lowEffect = low;
            std::unique_ptr<BGBase> bg = createBackground(sc.stage, s, &side0, &side1);
            bg->loadTextures();
            bg->restart();
            int frame = 0;
            for (const Shot& shot : sc.shots) {
                // The frame counter carries on between shots of one background: stage 1 runs 1
                // update, then 199 more, then 600 more.
                for (; frame < shot.frame; ++frame) {
                    for (const auto& [at, value] : sc.raises) {
                        if (at == frame) side1.regs[0] = Fixed::fromInt(value);
                    }
                    bg->update();
                }
                // Needed before each shot, not just the first: otherwise the previous shot's
                // pixels would stand in for whatever this one fails to draw.
                fillMagenta();
                bg->draw();
                bg->drawOverlay();
                Image img;
                ASSERT_EQ(device->readBackBuffer(img), RenderResult::ok);
                char name[64];
                std::snprintf(name, sizeof name, "bg%02d_%s_f%04d.png", sc.stage, variant,
                              shot.frame);
                writePngRgb(artefactDir() + "/" + name, img);
                int uncovered = 0;
                // Alpha is forced to opaque on the pixel read, so only its colour decides. A
                // background that really drew pure magenta would be counted too.
                for (uint32_t p : img.pixels) uncovered += (p | 0xFF000000u) == kMagenta;
                EXPECT_EQ(uncovered, 0) << name << ": pixels the background leaves undrawn";

                const Digest d = digest(img);
                // The frame is not padded here, unlike in the picture's file name: stage 3 at
                // frame 130 is "bg03 normal 130" but bg03_normal_f0130.png.
                const std::string key = "bg0" + std::to_string(sc.stage) + " " + variant + " " +
                                        std::to_string(shot.frame);
                table << key;
                for (const Rgb& c : d) table << ' ' << c.r << ' ' << c.g << ' ' << c.b;
                table << '\n';
                // The coverage check above still applies while updating; only the comparison is
                // skipped.
                if (update) continue;
                auto it = goldens.find(key);
                // Equal sizes also keep the index into the kept digest in range below.
                if (it == goldens.end() || it->second.size() != d.size()) {
                    ADD_FAILURE() << "no kept picture for " << key
                                  << " (run with VELKO_UPDATE_GOLDENS=1 to keep one)";
                    continue;
                }
                for (size_t i = 0; i < d.size(); ++i) {
                    const Rgb& a = d[i];
                    const Rgb& e = it->second[i];
                    // The largest single channel difference counts, not the sum: (4, 4, 4) passes
                    // and (5, 0, 0) fails.
                    const int worst =
                        std::max({std::abs(a.r - e.r), std::abs(a.g - e.g), std::abs(a.b - e.b)});
                    EXPECT_LE(worst, kTolerance)
                        << "background " << sc.stage << " (" << variant << "), frame " << shot.frame
                        << ", region column " << i % kColumns << " row " << i / kColumns
                        << " (pixels " << (i % kColumns) * kRegion << ","
                        << (i / kColumns) * kRegion << " to +" << kRegion << "): drawn " << a.r
                        << "," << a.g << "," << a.b << " kept " << e.r << "," << e.g << "," << e.b
                        << "; see " << artefactDir() << "/" << name;
                }
            }
        }
    }
    // Written only once all shots are through. A failed read of the back buffer returns from the
    // test earlier and leaves the old table as it was.
    if (update) {
        std::ofstream out(goldenPath());
        out << table.str();
        ASSERT_TRUE(out.good()) << goldenPath();
    }
}

// Every colour a background sets is scaled by the brightness, fog included, so a dimmed frame is
// the bright one scaled: 96 / 255 after a long full load.
TEST_F(BgGoldenTest, ALoadDimsTheWholePicture) {
    BgServices s = bgtest::makeServices(*device, files, scenery);
    std::unique_ptr<BGBase> bg = createBackground(2, s, &side0, &side1);
    bg->loadTextures();
    bg->restart();
    bg->update();
    // Repeats the same load 200 times so the brightness can settle, then draws without an update.
    // Both pictures therefore show the same moment and differ only in brightness.
    auto frame = [&](int load) {
        for (int i = 0; i < 200; ++i) bg->dimByLoad(load);
        bg->draw();
        Image img;
        EXPECT_EQ(device->readBackBuffer(img), RenderResult::ok);
        return img;
    };
    const Image bright = frame(0);
    EXPECT_EQ(bg->brightness(), 255);
    const Image dim = frame(76800);
    EXPECT_EQ(bg->brightness(), 96);
    // A grid of 11 x 10 pixels spread over the screen, each compared in three channels.
    for (int y = 10; y < 480; y += 47) {
        for (int x = 10; x < 640; x += 61) {
            for (int shift : {16, 8, 0}) {
                const int b = static_cast<int>((bright.at(x, y) >> shift) & 0xFF);
                const int d = static_cast<int>((dim.at(x, y) >> shift) & 0xFF);
                // Multiplying first matters, as 96 / 255 is 0 in integers. A bright value of 200
                // gives 19200 / 255 = 75, so 73 to 77 pass; the margin absorbs rounding.
                EXPECT_NEAR(d, b * 96 / 255, 2) << "pixel " << x << "," << y;
            }
        }
    }
}

// The plain mean of the three colour channels, alpha ignored: 0xFF204060 gives (32 + 64 + 96) / 3
// = 64.
int luma(uint32_t p) {
    return static_cast<int>(((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF)) / 3;
}

// Region means cannot see objects as small as these; checked pixel by pixel instead.
TEST_F(BgGoldenTest, StageThreeOverlayDrawsEveryChipAndNothingElse) {
    BgServices s = bgtest::makeServices(*device, files, scenery);
    BG03 bg(s, &side0, &side1);
    bg.loadTextures();
    bg.restart();
    int checked = 0;
    for (int shot = 0; shot < 8; ++shot) {
        for (int i = 0; i < 160; ++i) bg.update();
        bg.draw();
        // Both reads belong to the same frame with only drawOverlay between them, so any
        // difference is what the overlay painted.
        Image scene, over;
        ASSERT_EQ(device->readBackBuffer(scene), RenderResult::ok);
        bg.drawOverlay();
        ASSERT_EQ(device->readBackBuffer(over), RenderResult::ok);
        auto changed = [&](int x, int y) {
            return std::abs(luma(scene.at(x, y)) - luma(over.at(x, y))) > 8;
        };
        std::vector<uint8_t> inBox(640 * 480, 0);
        for (const ChipMap::Chip& c : bg.chipMap().activeChips()) {
            const int cx = c.sprite->x().toInt(), cy = c.sprite->y().toInt();
            // The box reaches one pixel beyond the 64 x 64 chip to allow for edge rounding, and is
            // clipped to the screen. Chips partly off screen are marked too, before the skip
            // below, or their visible part would count as stray.
            for (int y = std::max(cy - 33, 0); y < std::min(cy + 33, 480); ++y) {
                for (int x = std::max(cx - 33, 0); x < std::min(cx + 33, 640); ++x) {
                    inBox[static_cast<size_t>(y * 640 + x)] = 1;
                }
            }
            // Only chips wholly on screen are counted, since the loop below is not clipped: at cx
            // = 608 it reads up to x = 639, the last column.
            if (cx < 32 || cx > 608 || cy < 32 || cy > 448) continue;
            int n = 0;
            for (int y = cy - 32; y < cy + 32; ++y) {
                for (int x = cx - 32; x < cx + 32; ++x) n += changed(x, y);
            }
            // 400 of the 4096 pixels, roughly a tenth, leaves room for the transparent parts of a
            // chip.
            EXPECT_GT(n, 400) << "chip at " << cx << "," << cy << " (atlas " << c.column << ","
                              << c.row << ") barely shows";
            ++checked;
        }
        int stray = 0;
        for (int y = 0; y < 480; ++y) {
            for (int x = 0; x < 640; ++x) {
                stray += changed(x, y) && !inBox[static_cast<size_t>(y * 640 + x)];
            }
        }
        EXPECT_EQ(stray, 0) << "shot " << shot << ": the overlay drew outside its chips";
    }
    // Without this the test would pass when no chip was ever fully in view.
    EXPECT_GE(checked, 8);
}

// Each streak's line is brighter than the picture beside it.
TEST_F(BgGoldenTest, StageFourStreaksShowOverTheScene) {
    BgServices s = bgtest::makeServices(*device, files, scenery);
    BG04 bg(s, &side0, &side1);
    bg.loadTextures();
    bg.restart();
    bg.update();
    bg.draw();
    Image img;
    ASSERT_EQ(device->readBackBuffer(img), RenderResult::ok);
    // Points are row vectors, so the view comes first and project() sums p[k] * m[k][j].
    const Matrix toClip = bg.view() * bg.projection();
    auto project = [&](const Vertex3D& v, float& sx, float& sy) {
        const float p[4] = {v.x, v.y, v.z, 1};
        float c[4] = {};
        for (int j = 0; j < 4; ++j) {
            for (int k = 0; k < 4; ++k) c[j] += p[k] * toClip.m[k][j];
        }
        // c[3] is the divisor w. Points behind the camera or very close to it are refused, since
        // dividing would mirror them or throw them far off.
        if (c[3] < 0.5f) return false;
        // Maps -1..1 to 0..640 across, and to 480..0 down because screen y grows downwards: 0.5
        // lands at x = 480.
        sx = (c[0] / c[3] + 1) * 320;
        sy = (1 - c[1] / c[3]) * 240;
        // The side margins keep the samples at x - 6 and x + 6 inside the image; points between
        // two accepted ends stay within them as well.
        return sx >= 8 && sx < 632 && sy >= 2 && sy < 478;
    };
    long sum = 0;
    int samples = 0;
    for (int i = 0; i < BG04::kStreaks; ++i) {
        float tx, ty, hx, hy;
        if (!project(bg.streakTail(i), tx, ty) || !project(bg.streakHead(i), hx, hy)) continue;
        // The longer extent in pixels, so each step moves at most one pixel. A fifth is left out
        // at either end: n = 10 samples k = 2 to 7. With n = 0 the loop does not run, so nothing
        // is divided by zero.
        const int n = static_cast<int>(std::max(std::fabs(hx - tx), std::fabs(hy - ty)));
        for (int k = n / 5; k < n - n / 5; ++k) {
            const float f = static_cast<float>(k) / static_cast<float>(n);
            const int x = static_cast<int>(tx + (hx - tx) * f),
                      y = static_cast<int>(ty + (hy - ty) * f);
            // Taking the brightest of three columns allows the drawn line to lie a pixel beside
            // the computed one.
            const int on =
                std::max({luma(img.at(x - 1, y)), luma(img.at(x, y)), luma(img.at(x + 1, y))});
            const int side = (luma(img.at(x - 6, y)) + luma(img.at(x + 6, y))) / 2;
            sum += on - side;
            ++samples;
        }
    }
    // Fatal, because the mean below divides by this count.
    ASSERT_GT(samples, 100) << "too few streaks in view to judge";
    EXPECT_GT(static_cast<double>(sum) / samples, 20)
        << samples << " samples, mean " << static_cast<double>(sum) / samples;
}

}  // namespace

namespace {

// Decoding errors are not reported here; in the art loop the width and height checks come before
// any pixel is read.
Image packedImage(PackFiles& files, const char* name) {
    std::vector<uint8_t> bytes;
    Image img;
    if (files.load(name, bytes)) decodePng(bytes.data(), bytes.size(), img);
    return img;
}

// Sums all four bytes, alpha included, so a seam in transparency counts as well. The result runs
// from 0 to 1020.
int channelDiff(uint32_t a, uint32_t b) {
    int d = 0;
    for (int s : {0, 8, 16, 24}) {
        d += std::abs(static_cast<int>((a >> s) & 0xFF) - static_cast<int>((b >> s) & 0xFF));
    }
    return d;
}

// How far the texture's last column (or row) lies from its first, against the same step in its
// middle (which a pattern repeating within the texture meets in the same phase) and against the
// picture's grain: a seam shows as a jump well above both.
void expectSeamless(const Image& img, const char* name, bool across, int rows) {
    const int n = across ? img.width : img.height;
    const int lines = across ? rows : img.width;
    // i runs in the direction of tiling and j along the seam, so the same loops serve both
    // directions.
    auto px = [&](int i, int j) { return across ? img.at(i, j) : img.at(j, i); };
    double seam = 0, middle = 0, grain = 0;
    for (int j = 0; j < lines; ++j) {
        seam += channelDiff(px(0, j), px(n - 1, j));
        middle += channelDiff(px(n / 2, j), px(n / 2 - 1, j));
        for (int i = 0; i + 1 < n; ++i) grain += channelDiff(px(i, j), px(i + 1, j));
    }
    seam /= lines;
    middle /= lines;
    grain /= static_cast<double>(lines) * (n - 1);
    // With a middle step of 6 and a grain of 5 the limit is 9 + 10 + 4 = 23. The constant keeps
    // nearly flat textures from failing on tiny steps.
    EXPECT_LE(seam, 1.5 * middle + 2 * grain + 4) << name << (across ? " across" : " down");
}

TEST(BackgroundArt, SizesLayoutsAndSeams) {
    PackFiles files;
    ASSERT_TRUE(files.open());
    struct Art {
        const char* name;
        int size;
        bool across, down;
        int rows;  // rows that tile across (0: all)
    };
    const Art art[] = {
        {"bg01_sun.png", 512, false, false, 0},       {"bg01_sea.png", 512, true, false, 0},
        {"bg01_sea_low.png", 256, true, false, 0},    {"bg02_ground.png", 256, true, true, 0},
        {"bg02_ground_low.png", 128, true, true, 0},  {"bg02_tree2.png", 512, false, false, 0},
        {"bg02_tree2_low.png", 256, false, false, 0}, {"bg03_ground.png", 512, true, true, 0},
        {"bg03_ground_low.png", 256, true, true, 0},  {"bg03_back.png", 512, true, false, 424},
        {"bg03_ibara.png", 512, true, true, 0},       {"bg03_ibara_low.png", 256, true, true, 0},
        {"bg03_chip.png", 256, false, false, 0},      {"bg04_back.png", 512, true, false, 0},
        {"bg04_flower.png", 512, false, false, 0},    {"bg04_flower_low.png", 256, false, false, 0},
        {"bg05_water.png", 256, true, true, 0},       {"bg05_moon.png", 256, false, false, 0},
    };
    for (const Art& a : art) {
        const Image img = packedImage(files, a.name);
        ASSERT_EQ(img.width, a.size) << a.name;
        ASSERT_EQ(img.height, a.size) << a.name;
        // For bg03_back.png only the top 424 of its 512 rows are compared; 0 stands for the full
        // height.
        if (a.across) expectSeamless(img, a.name, true, a.rows ? a.rows : img.height);
        if (a.down) expectSeamless(img, a.name, false, img.width);
    }
    const Image cloud = packedImage(files, "bg01_clowd.png");
    EXPECT_EQ(cloud.width, 512);
    EXPECT_EQ(cloud.height, 256);
    // Upside down: the cloud's flat underside is the top rows, its rounded top the bottom.
    auto inked = [&](int y) {
        int n = 0;
        for (int x = 0; x < cloud.width; ++x) n += (cloud.at(x, y) >> 24) > 128;
        return n;
    };
    // Rows are counted from the top of the 256 in the file, so a picture stored the other way up
    // fails here.
    EXPECT_GT(inked(40), inked(230));
    // Tree texture: the two crowns' shared strip is left clear.
    const Image trees = packedImage(files, "bg02_tree2.png");
    for (int y = 248; y < 264; ++y) {
        for (int x = 184; x < 304; ++x) ASSERT_EQ(trees.at(x, y) >> 24, 0u) << x << "," << y;
    }
    // The moon is drawn ONE/ONE: its surround must be black.
    const Image moon = packedImage(files, "bg05_moon.png");
    // ONE/ONE adds the texture to the scene, so any colour in the surround would show as a bright
    // square. Alpha is masked off because it plays no part in that sum.
    EXPECT_EQ(moon.at(2, 2) & 0xFFFFFFu, 0u);
}

}  // namespace
