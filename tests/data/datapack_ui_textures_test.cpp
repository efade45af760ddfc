// The interface pictures in stg00.dat: every cell the panels, menus and title cut holds the part
// it should, where gfx/ui_cells.h says.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "datapack_support.h"
#include "gfx/ui_cells.h"

namespace datapack_test {
namespace {

Image packImage(const std::string& name) { return decodePng(packFile(name)); }

// A cell given in texture coordinates, read from the picture that fills band.
struct View {
    const Image& img;
    Rect band;
    int inked(const Rect& r) const {
        return img.inked(r.left - band.left, r.top - band.top, r.width(), r.height());
    }
    bool same(const Rect& a, const Rect& b) const {
        return a.width() == b.width() && a.height() == b.height() &&
               img.same(a.left - band.left, a.top - band.top, b.left - band.left, b.top - band.top,
                        a.width(), a.height());
    }
    // Nothing on the cell's outermost rows and columns: its part is not cut off by the cell.
    bool clearRim(const Rect& r) const {
        const int x = r.left - band.left, y = r.top - band.top, w = r.width(), h = r.height();
        return img.inked(x, y, w, 1) == 0 && img.inked(x, y + h - 1, w, 1) == 0 &&
               img.inked(x, y, 1, h) == 0 && img.inked(x + w - 1, y, 1, h) == 0;
    }
    bool opaque(const Rect& r) const { return inked(r) == r.width() * r.height() && allAlpha(r); }
    bool allAlpha(const Rect& r) const {
        for (int y = r.top; y < r.bottom; ++y) {
            for (int x = r.left; x < r.right; ++x) {
                if (img.alpha(x - band.left, y - band.top) != 255) return false;
            }
        }
        return true;
    }
    bool white(const Rect& r) const {
        for (int y = r.top; y < r.bottom; ++y) {
            for (int x = r.left; x < r.right; ++x) {
                const size_t at =
                    (static_cast<size_t>(y - band.top) * img.width + (x - band.left)) * 4;
                for (int c = 0; c < 4; ++c) {
                    if (img.rgba[at + c] != 255) return false;
                }
            }
        }
        return true;
    }
    // Left and right ends of the ink in the rectangle, or {-1, -1} when empty.
    std::pair<int, int> inkSpan(const Rect& r) const {
        int lo = -1, hi = -1;
        for (int x = r.left; x < r.right; ++x) {
            if (inked(Rect(x, r.top, 1, r.height())) > 0) {
                if (lo < 0) lo = x;
                hi = x;
            }
        }
        return {lo, hi};
    }
};

// Rect grown by one texel each way: what bilinear filtering may sample around a cell.
Rect grown(const Rect& r) { return Rect(r.left - 1, r.top - 1, r.width() + 2, r.height() + 2); }

TEST(DataUiTextures, EveryInterfacePictureDecodesAtItsSize) {
    struct Case {
        const char* name;
        int w, h;
    } cases[] = {
        {"logoGame.png", 512, 384},    {"backGame.png", 560, 640},    {"logoTitle.png", 512, 384},
        {"backChara.png", 1024, 620},  {"backTitle09.png", 384, 512}, {"backTitle00.png", 640, 304},
        {"backTitle01.png", 640, 304}, {"backTitle02.png", 640, 304}, {"backTitle03.png", 640, 304},
        {"backTitle04.png", 640, 304},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Image img = packImage(c.name);
        EXPECT_EQ(img.width, c.w);
        EXPECT_EQ(img.height, c.h);
    }
}

class DataUiHud : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(img.width, 512); }
    Image img = packImage("logoGame.png");
    View v{img, ui::hud::kBand};
};

TEST_F(DataUiHud, ChainTimerTexelIsOpaqueWhiteWithItsNeighbours) {
    EXPECT_TRUE(v.white(grown(ui::hud::kWhiteTexel)));
}

TEST_F(DataUiHud, FramesAreRingsThatLeaveTheMarkVisible) {
    using namespace ui::hud;
    EXPECT_GT(v.inked(kEmblem), 600);
    EXPECT_GT(v.inked(kSmallFrame), 150);
    EXPECT_GT(v.inked(kFrameBar), 224 * 16 * 3 / 4);
    // the marks are drawn first and show through the middle
    EXPECT_EQ(v.inked(Rect(kEmblem.left + 14, kEmblem.top + 13, 20, 20)), 0);
    EXPECT_EQ(v.inked(Rect(kSmallFrame.left + 9, kSmallFrame.top + 8, 8, 8)), 0);
}

TEST_F(DataUiHud, SixNameBarsAndTheirSecondColoursAllDiffer) {
    using ui::hud::nameBar;
    const int characters[12] = {0, 1, 2, 3, 4, 5, 10, 11, 12, 13, 14, 15};
    for (int a : characters) {
        SCOPED_TRACE(a);
        EXPECT_GT(v.inked(nameBar(a)), 700);
        for (int b : characters) {
            if (b != a) {
                EXPECT_FALSE(v.same(nameBar(a), nameBar(b))) << b;
            }
        }
    }
}

TEST_F(DataUiHud, LifeIconsAndCompanionMarksAreDrawnAndDistinct) {
    using namespace ui::hud;
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        EXPECT_GT(v.inked(lifeIcon(i)), 80);
        if (i > 0) {
            EXPECT_FALSE(v.same(lifeIcon(i - 1), lifeIcon(i)));
        }
    }
    for (int t = 0; t < 4; ++t) {
        SCOPED_TRACE(t);
        EXPECT_GT(v.inked(firstMateMark(t)), 600);
        EXPECT_GT(v.inked(secondMateMark(t)), 150);
        if (t > 0) {
            EXPECT_FALSE(v.same(firstMateMark(t - 1), firstMateMark(t)));
            EXPECT_FALSE(v.same(secondMateMark(t - 1), secondMateMark(t)));
        }
    }
    // "no companion" (-1) lands left of type 0: those texels stay empty
    EXPECT_EQ(v.inked(firstMateMark(-1)), 0);
    EXPECT_EQ(v.inked(secondMateMark(-1)), 0);
}

TEST_F(DataUiHud, ChargeBarsAreOpaqueAndDifferByRow) {
    using ui::hud::chargeBar;
    for (int r = 0; r < 4; ++r) {
        SCOPED_TRACE(r);
        EXPECT_TRUE(v.opaque(chargeBar(r)));
        if (r > 0) {
            EXPECT_FALSE(v.same(chargeBar(r - 1), chargeBar(r)));
        }
    }
}

// Rows at x 320 are read 120 wide by the pause menu and 160 wide by the continue and replay-end
// menus. The label lies wholly in the first 120 texels, the 40 beyond are empty, so both reads
// show the whole label and nothing cut; its middle sits between the two reads' middles.
TEST_F(DataUiHud, MenuRowsReadWholeAtBothWidths) {
    using namespace ui::hud;
    for (int row = kBackToGame; row <= kGoOn; ++row) {
        SCOPED_TRACE(row);
        const Rect narrow = menuItem(row, kItemNarrow), wide = menuItem(row, kItemWide);
        EXPECT_GT(v.inked(narrow), 400);
        EXPECT_TRUE(v.clearRim(narrow));
        EXPECT_TRUE(v.clearRim(wide));
        EXPECT_EQ(v.inked(Rect(narrow.right, narrow.top, kItemWide - kItemNarrow, 40)), 0);
        const auto [lo, hi] = v.inkSpan(narrow);
        const double middle = (lo + hi) / 2.0;
        EXPECT_LE(std::abs(middle - (narrow.left + kItemNarrow / 2.0)), 14) << middle;
        EXPECT_LE(std::abs(middle - (wide.left + kItemWide / 2.0)), 14) << middle;
        if (row > 0) {
            EXPECT_FALSE(v.same(menuItem(row - 1, kItemWide), wide));
        }
    }
}

TEST(DataUiTextures, GameWindowsFillTheirCellsAndNothingElse) {
    const Image img = packImage("backGame.png");
    ASSERT_EQ(img.width, 560);
    const View v{img, ui::game::kBand};
    using namespace ui::game;
    const Rect windows[4] = {kStageClear, kPause, kReplayEnd, kContinue};
    int inside = 0;
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const int ink = v.inked(windows[i]);
        EXPECT_GT(ink, windows[i].width() * windows[i].height() * 9 / 10);
        inside += ink;
    }
    EXPECT_EQ(v.inked(kBand), inside);
    EXPECT_FALSE(v.same(kReplayEnd, kContinue));
}

// The tally's labels sit left of its numbers, on the numbers' rows, and leave the number column
// free: near-white texels are label text.
TEST(DataUiTextures, StageClearWindowLabelsEveryTallyRow) {
    const Image img = packImage("backGame.png");
    ASSERT_EQ(img.width, 560);
    using namespace ui::game;
    auto brightTexels = [&](int x0, int x1, int y0, int y1) {
        long sum = 0;
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                const size_t at = (static_cast<size_t>(y) * img.width + x) * 4;
                const int lum = img.rgba[at] + img.rgba[at + 1] + img.rgba[at + 2];
                sum += lum > 600 ? 1 : 0;  // near-white text
            }
        }
        return sum;
    };
    const int rows[6] = {kStageBonus, kPanelScore, kLivesBonus, kChainBonus, kTotal, kBest};
    for (int t : rows) {
        SCOPED_TRACE(t);
        const int y = tallyCentre(t).y - kStageClearScreen.top;
        EXPECT_GT(brightTexels(20, 170, y - 8, y + 8), 60);
        // the number column stays free of text for the numbers printed there
        EXPECT_EQ(brightTexels(200, 330, y - 8, y + 8), 0);
    }
}

class DataUiTitle : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(img.width, 512); }
    Image img = packImage("logoTitle.png");
    View v{img, ui::title::kBand};
    // Drawn, not cut by its cell, and unlike the item before it.
    void expectItems(const char* what, int count, Rect (*cell)(int), int minInk) {
        for (int i = 0; i < count; ++i) {
            SCOPED_TRACE(std::string(what) + " " + std::to_string(i));
            EXPECT_GT(v.inked(cell(i)), minInk);
            EXPECT_TRUE(v.clearRim(cell(i)));
            if (i > 0) {
                EXPECT_FALSE(v.same(cell(i - 1), cell(i)));
            }
        }
    }
};

TEST_F(DataUiTitle, NameEntryCursorTexelsAreOpaqueWhite) {
    EXPECT_TRUE(v.white(grown(ui::title::kWhiteTexel)));
}

TEST_F(DataUiTitle, EveryMenuItemIsDrawnInsideItsCell) {
    using namespace ui::title;
    expectItems("mode", 7, modeItem, 600);
    expectItems("difficulty", 4, difficultyItem, 400);
    expectItems("yes/no", 2, yesNoItem, 200);
    expectItems("stage", 6, stageItem, 600);
    expectItems("character", 6, characterItem, 400);
    expectItems("versus", 2, versusLabel, 200);
    expectItems("life icon", 7, lifeIcon, 80);
    // the stage menu stacks its 56-high items 48 apart: neighbours' ink must not meet
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        const Rect s = stageItem(i);
        EXPECT_EQ(v.inked(Rect(s.left, s.top, s.width(), 8)), 0);
        EXPECT_EQ(v.inked(Rect(s.left, s.bottom - 8, s.width(), 8)), 0);
    }
    // the opponent label and its arrows stand over the versus item from item x 160 on
    const Rect versus = modeItem(2);
    EXPECT_EQ(v.inked(Rect(versus.left + 160, versus.top, 80, versus.height() - 6)), 0);
}

TEST_F(DataUiTitle, LifePanelAndArrow) {
    using namespace ui::title;
    EXPECT_GT(v.inked(kLifePanel), 160 * 48 * 3 / 4);
    const Rect a = kArrow;
    EXPECT_TRUE(v.clearRim(a));
    // it points right: its broad end is on the left
    const int left = v.inked(Rect(a.left, a.top, 16, 32));
    const int right = v.inked(Rect(a.left + 16, a.top, 16, 32));
    EXPECT_GT(right, 40);
    EXPECT_GT(left, right);
}

TEST(DataUiTextures, TitleBackdropsBrightenWithEveryClear) {
    double previous = -1;
    for (int n = 0; n < ui::titleScene::kBackdropCount; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "backTitle%02d.png", n);
        SCOPED_TRACE(name);
        const Image img = packImage(name);
        ASSERT_EQ(img.width, 640);
        EXPECT_EQ(img.inked(0, 0, 640, 304), 640 * 304);
        double sum = 0;
        for (size_t i = 0; i < img.rgba.size(); i += 4) {
            sum += img.rgba[i] + img.rgba[i + 1] + img.rgba[i + 2];
        }
        const double mean = sum / (640.0 * 304.0 * 3);
        EXPECT_GT(mean, previous + 2) << "mean brightness " << mean;
        previous = mean;
    }
}

TEST(DataUiTextures, CharacterPicturesAndTheCornerThatBackTitle09Covers) {
    const Image chara = packImage("backChara.png");
    const Image title = packImage("backTitle09.png");
    ASSERT_EQ(chara.width, 1024);
    ASSERT_EQ(title.width, 384);
    using namespace ui::titleScene;
    const View c{chara, kCharaBand}, t{title, kTitle09Band};
    for (int k = 0; k < 6; ++k) {
        SCOPED_TRACE(k);
        EXPECT_TRUE(c.opaque(picture(k)));
        for (int j = 0; j < k; ++j) {
            EXPECT_FALSE(c.same(picture(j), picture(k))) << j;
        }
    }
    // the scene texture after both loads: backTitle09's texels over picture 2's corner are
    // picture 2's own
    const Rect corner(kTitle09Band.left, picture(2).top, picture(2).right - kTitle09Band.left,
                      kTitle09Band.bottom - picture(2).top);
    ASSERT_EQ(corner.width(), 18);
    ASSERT_EQ(corner.height(), 112);
    for (int y = corner.top; y < corner.bottom; ++y) {
        const size_t a = (static_cast<size_t>(y - kCharaBand.top) * chara.width +
                          (corner.left - kCharaBand.left)) *
                         4;
        const size_t b = (static_cast<size_t>(y - kTitle09Band.top) * title.width) * 4;
        ASSERT_EQ(0, std::memcmp(&chara.rgba[a], &title.rgba[b], 18 * 4)) << "row " << y;
    }
    EXPECT_GT(t.inked(kLogo), 3000);
    EXPECT_GT(t.inked(kFooter), 800);
    EXPECT_TRUE(t.clearRim(kFooter));
    for (int m = 0; m < 6; ++m) {
        SCOPED_TRACE(m);
        EXPECT_GT(t.inked(caption(m)), 1500);
        EXPECT_TRUE(t.clearRim(caption(m)));
        if (m > 0) {
            EXPECT_FALSE(t.same(caption(m - 1), caption(m)));
        }
    }
}

}  // namespace
}  // namespace datapack_test
