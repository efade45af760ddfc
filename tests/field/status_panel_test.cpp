// The status panel: the chain and its payment, the score roll and the stock, the scripted
// opponent's panel, the charge gauge's levels and sounds, the companion marks, the fade.
#include "gfx/ui_cells.h"
#include "player_support.h"

namespace field_test {
namespace {

// Frames far from the band: the panel stays opaque.
void idle(StatusPanel& p, int frames) {
    for (int f = 0; f < frames; ++f) p.update(64, 400, 576, 400);
}

std::string chain(const StatusPanel& p) { return textOf(p.chainText(), glyphCellSmall, false); }
std::string score(const StatusPanel& p) { return textOf(p.scoreText(), glyphCellMedium, true); }

TEST(StatusPanel, AChainShowsItsTotalAndPaysAfterASecond) {
    Game g(0);
    StatusPanel& p = g.panel();
    for (int k = 0; k < 4; ++k) g.player().countKill(100);
    EXPECT_EQ(chain(p), "+400 x1.4");
    EXPECT_EQ(p.maxChain(), 14);
    idle(p, 59);
    EXPECT_EQ(p.targetScore(), 0);
    EXPECT_EQ(p.chainBar().percent(), Fixed::fromInt(1 * 100 / 60));
    idle(p, 1);
    EXPECT_EQ(p.targetScore(), 560);
    EXPECT_EQ(chain(p), "");
    idle(p, 30);
    EXPECT_EQ(p.shownScore(), 560);
    EXPECT_EQ(score(p), "00000560");
    // The first kill of a chain already counts x1.1.
    g.player().countKill(50);
    EXPECT_EQ(chain(p), "+50 x1.1");
}

TEST(StatusPanel, AHitBeforeThePaymentThrowsTheChainAway) {
    Game g(0, 1, {}, 3);
    StatusPanel& p = g.panel();
    for (int k = 0; k < 4; ++k) g.player().countKill(100);
    idle(p, 30);
    g.player().hit(1);
    EXPECT_EQ(chain(p), "");
    idle(p, 60);
    EXPECT_EQ(p.targetScore(), 0);
    EXPECT_EQ(p.maxChain(), 14);  // the highest chain stays for the tally
}

TEST(StatusPanel, TheRollPassesMultiplesOf3000IntoTheStock) {
    struct Case {
        int mode, from, to, stock, stockAfter;
    };
    for (const Case c : {Case{1, 2990, 6100, 0, 2}, Case{2, 2990, 6100, 8, 9},
                         Case{1, 0, 2999, 0, 0}, Case{0, 2990, 6100, 0, 0}}) {
        Game g(0);
        StatusPanel& p = g.panel();
        p.reset(c.mode);
        p.setScore(c.from);
        p.setStock(c.stock);
        p.addScore(c.to - c.from);
        int frames = 0;
        // One step a frame: d / 33 + d % 33, so a difference below 33 closes at once.
        while (p.shownScore() < c.to && frames < 1000) {
            const int d = c.to - p.shownScore();
            idle(p, 1);
            EXPECT_EQ(p.shownScore(), c.to - d + d / 33 + d % 33);
            ++frames;
        }
        EXPECT_EQ(p.shownScore(), c.to);
        EXPECT_EQ(p.stock(), c.stockAfter) << c.mode << " " << c.from;
    }
}

// A continue sets the score back to 0 under an award base that stays: the next roll step takes
// the passed multiples back off the stock, which ends at 0, never below.
TEST(StatusPanel, AContinueNeverLeavesANegativeStock) {
    Game g(0);
    StatusPanel& p = g.panel();
    p.addScore(60000);
    idle(p, 400);
    ASSERT_EQ(p.shownScore(), 60000);
    ASSERT_EQ(p.stock(), 9);  // capped: the base stands at 60,000 all the same
    p.setScore(0);
    idle(p, 1);
    EXPECT_EQ(p.stock(), 0);
    EXPECT_EQ(textOf(p.stockText(), glyphCellMedium, true), "0");
    p.addScore(3000);
    idle(p, 100);
    EXPECT_EQ(p.stock(), 1);
    p.setStock(-4);
    EXPECT_EQ(p.stock(), 0);
}

// Quads the panel draws.
int drawnQuads(Game& g) { return static_cast<int>(drawnIndices(g.sim->hudBatch()).size()) / 6; }

TEST(StatusPanel, WhatEachModeDraws) {
    struct Case {
        int mode, quads;
    };
    // Frame parts: name bar, 3 life icons, frame bar, small frame, emblem, charge bar = 8; a
    // player's adds 8 score glyphs, the chain timer bar and 12 chain glyphs; versus the stock.
    for (const Case c : {Case{0, 8}, Case{1, 29}, Case{2, 31}}) {
        Game g(0);
        g.panel(1).hide();
        StatusPanel& p = g.panel();
        p.show();
        p.reset(c.mode);
        p.setLives(3);
        EXPECT_EQ(drawnQuads(g), c.quads) << c.mode;
        p.setMateMarks(1, 2);
        EXPECT_EQ(drawnQuads(g), c.quads + 2) << c.mode;
        p.setMateMarks(-1, -1);
        EXPECT_EQ(drawnQuads(g), c.quads) << c.mode;
    }
}

TEST(StatusPanel, TheScriptedOpponentsPanelNeverGainsStock) {
    Game g(0);
    StatusPanel& p = g.panel(1);
    ASSERT_EQ(p.mode(), 0);
    p.addScore(9000);
    g.player(1).countKill(100);
    idle(p, 200);
    EXPECT_EQ(p.stock(), 0);
}

TEST(StatusPanel, GaugeLevelsAndTheFullSound) {
    Game g(0);
    StatusPanel& p = g.panel();
    p.startGauge(0, 100, 4);
    std::vector<int> levels;
    int full = 0;
    int fullAt = -1;
    for (int f = 0; f < 200; ++f) {
        const size_t before = g.sim->sounds().events().size();
        idle(p, 1);
        for (size_t i = before; i < g.sim->sounds().events().size(); ++i) {
            const auto& e = g.sim->sounds().events()[i];
            EXPECT_EQ(e.pan, -80);
            if (e.sound == 64) levels.push_back(p.gaugeValue().toInt());
            if (e.sound == 27) {
                ++full;
                fullAt = p.gaugeValue().toInt();
            }
        }
    }
    EXPECT_EQ(levels, (std::vector<int>{25, 50, 75}));
    // Each level put the gauge's burst on the player: kind 0 (the shot gauge) gives 1.
    EXPECT_EQ(childOf(g.player()), (Child{282, 24, 120, 1}));
    EXPECT_EQ(full, 1);
    EXPECT_EQ(fullAt, 100);
    EXPECT_EQ(p.chargeBar().percent(), Fixed::fromInt(100));
    EXPECT_EQ(p.takeGauge(), 100);
    EXPECT_EQ(p.gaugeMaximum(), 0);
    EXPECT_EQ(p.chargeBar().percent(), Fixed{});
}

TEST(StatusPanel, ChargeBarsGrowFromTheirSidesEdge) {
    Game g(1);
    for (int side = 0; side < 2; ++side) {
        StatusPanel& p = g.panel(side);
        p.startGauge(2 * side, 100, 4);
        for (int f = 0; f < 91; ++f) p.update(64, 400, 576, 400);  // about half
        const Gauge& bar = p.chargeBar();
        const float len = (bar.width() * bar.percent() / 100).toFloat();
        const float x0 = side == 0 ? 64.0f : 576.0f - len;
        EXPECT_FLOAT_EQ(bar.vertex(0)->x, x0) << side;
        EXPECT_FLOAT_EQ(bar.vertex(2)->x, x0 + len) << side;
        EXPECT_FLOAT_EQ(bar.vertex(0)->y, 49 - 3) << side;
        EXPECT_FLOAT_EQ(bar.vertex(1)->y, 49 + 3) << side;
    }
}

TEST(StatusPanel, CompanionMarksMoveInAndEmptyPlacesStayEmpty) {
    struct Case {
        int side;
        float firstX, secondX;
    };
    for (const Case c : {Case{0, 29, 52}, Case{1, 611, 588}}) {
        Game g(1);
        StatusPanel& p = g.panel(c.side);
        p.setMateMarks(3, 0);
        const UvRect first = UvRect::fromRect(512, ui::hud::firstMateMark(3));
        EXPECT_FLOAT_EQ(p.firstMarkSprite().vertex(0)->u, first.left);
        EXPECT_FLOAT_EQ(p.firstMarkSprite().vertex(0)->v, first.top);
        idle(p, 1);  // counter 1: still near the second mark's place
        EXPECT_EQ(p.firstMarkSprite().width(), Fixed::fromInt(40 * 1 / 10 / 2 + 18));
        idle(p, 12);  // settled after ten
        EXPECT_EQ(p.firstMarkSprite().x(), Fixed::fromDouble(c.firstX));
        EXPECT_EQ(p.firstMarkSprite().y(), Fixed::fromInt(28));
        EXPECT_EQ(p.firstMarkSprite().width(), Fixed::fromInt(38));
        EXPECT_EQ(p.secondMarkSprite().x(), Fixed::fromDouble(c.secondX));
        EXPECT_EQ(p.secondMarkSprite().width(), Fixed::fromInt(20));
        p.setMateMarks(-1, -1);
        EXPECT_EQ(p.firstMark(), -1);
        EXPECT_EQ(p.secondMark(), -1);
    }
}

TEST(StatusPanel, FadesWhileAPlayerIsNearItsBand) {
    struct Case {
        int y1, y2, alpha;
    };
    // d = |4 - y + 28| + 28, target 2 min(d1, d2) + 50, one sixth of the way and one more.
    for (const Case c : {Case{32, 400, 255 + (106 - 255) / 6 + 1}, Case{400, 32, 232},
                         Case{400, 400, 255}, Case{100, 300, 255 + (242 - 255) / 6 + 1}}) {
        Game g(0);
        StatusPanel& p = g.panel();
        p.update(0, c.y1, 0, c.y2);
        EXPECT_EQ(p.alpha(), c.alpha) << c.y1 << " " << c.y2;
        EXPECT_EQ(p.scoreText().glyph(0)->alpha(), c.alpha);
        EXPECT_EQ(p.chargeBar().alpha(), c.alpha);
    }
    Game g(0);
    StatusPanel& p = g.panel();
    for (int f = 0; f < 100; ++f) p.update(0, 4, 0, 4);  // a player on the band
    // Target 162; it stops at the first value whose step (162 - a) / 6 + 1 truncates to 0.
    EXPECT_EQ(p.alpha(), 162 + 11);
}

TEST(StatusPanel, NameBarsOfBothColoursMirroredOnSide1) {
    Game g(1);
    for (int side = 0; side < 2; ++side) {
        for (int c : {0, 5, 10, 15}) {
            g.panel(side).setCharacter(c);
            const UvRect cell = UvRect::fromRect(512, ui::hud::nameBar(c));
            const QuadVertex* v = g.panel(side).nameBarSprite().vertex(0);
            EXPECT_FLOAT_EQ(v->u, side == 0 ? cell.left : cell.right) << c;
            EXPECT_FLOAT_EQ(v->v, cell.top) << c;
        }
    }
    // A number without a bar shows the first one's.
    g.panel().setCharacter(7);
    EXPECT_FLOAT_EQ(g.panel().nameBarSprite().vertex(0)->v,
                    UvRect::fromRect(512, ui::hud::nameBar(0)).top);
}

}  // namespace
}  // namespace field_test
