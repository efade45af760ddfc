// backGame.png: the windows of the in-game menus and the stage-clear tally.
#include <cmath>
#include <string>

#include "gfx/ui_cells.h"
#include "paint.h"
#include "ui_art.h"
#include "ui_paint.h"

namespace uiart {

using paint::Rgb;

namespace {

// Neither this nor its callers call cairo_save, yet each caller ends with cairo_restore. A painter
// that leaves out the restore keeps its clip, and the next window is then cut off by it.
void clip(cairo_t* cr, const Rect& r) { uipaint::clipTo(cr, r.left, r.top, r.width(), r.height()); }

void title(cairo_t* cr, const char* text, double cx, double cy, double size, double maxWidth) {
    paint::TextStyle style;
    style.pixelSize = size;
    style.bold = true;
    uipaint::label(cr, text, cx, cy, style, maxWidth, uipaint::kPaleGold, uipaint::kGold, 2.2);
}

// Unlike title, this places text by its left edge, so the tally's labels line up in a column
// whatever their lengths. cy is still the middle of the line.
void small(cairo_t* cr, const char* text, double left, double cy, double size, double maxWidth) {
    paint::TextStyle style;
    style.pixelSize = size;
    style.bold = true;
    style.lineCentred = true;
    uipaint::labelFrom(cr, text, left, cy, style, maxWidth, paint::kWhite, {0.85, 0.85, 1.0}, 1.6);
}

// Window-relative y of a tally text.
double tallyY(int t) { return ui::game::tallyCentre(t).y - ui::game::kStageClearScreen.top; }

// The literal positions and the tallyY results go in without w.left or w.top added, so they fit
// only while kStageClear lies at the sheet's top left corner. tallyY takes its rows from the
// screen layout, which keeps the labels level with the numbers printed there.
void stageClear(cairo_t* cr) {
    const Rect w = ui::game::kStageClear;
    clip(cr, w);
    uipaint::window(cr, w.left, w.top, w.width(), w.height(), {0.55, 0.35, 0.95});
    paint::butterfly(cr, 62, 34, 11, 1.0, {1.0, 0.86, 0.25}, {0.98, 0.7, 0.2}, uipaint::kOutline);
    paint::butterfly(cr, 298, 34, 11, 1.0, {0.6, 0.35, 0.98}, {0.45, 0.25, 0.85},
                     uipaint::kOutline);
    title(cr, "ステージクリア", 180, 34, 26, 200);
    uipaint::rule(cr, 24, 336, 58);
    using namespace ui::game;
    // Labels may run from 24 to 24 + 146 = 170, which leaves 8 pixels before the counts. The two
    // short rules end at 170 as well.
    const double left = 24, labelWidth = 146;  // the lives and chain counts start at x 178
    small(cr, "ステージボーナス", left, tallyY(kStageBonus), 16, labelWidth);
    small(cr, "スコア", left, tallyY(kPanelScore), 16, labelWidth);
    uipaint::rule(cr, 24, 170, 129.5, 0.55);
    small(cr, "ライフボーナス", left, tallyY(kLivesBonus), 16, labelWidth);
    small(cr, "チェインボーナス", left, tallyY(kChainBonus), 16, labelWidth);
    // the highest chain prints in tenths: 25 means x2.5
    paint::TextStyle tenth;
    tenth.pixelSize = 9;
    tenth.bold = true;
    // The count's screen position becomes window-relative by taking off the window's own left
    // edge. The caption then follows the count if the layout moves, 17 pixels below its centre.
    const double chainX = tallyCentre(kMaxChain).x - kStageClearScreen.left;
    uipaint::label(cr, "最大×0.1", chainX, tallyY(kMaxChain) + 17, tenth, 44, {0.85, 0.85, 1.0},
                   {0.85, 0.85, 1.0}, 1.0);
    uipaint::rule(cr, 24, 170, 195.5, 0.55);
    small(cr, "合計", left, tallyY(kTotal), 18, labelWidth);
    small(cr, "ベスト", left, tallyY(kBest), 16, labelWidth);
    cairo_restore(cr);
}

// All positions here are offsets from w, so the cell can move on the sheet. They are symmetrical
// about x 100: the rule spans 24 to 176, and the title's limit of 150 spans 25 to 175.
void pause(cairo_t* cr) {
    const Rect w = ui::game::kPause;
    clip(cr, w);
    uipaint::window(cr, w.left, w.top, w.width(), w.height(), {0.25, 0.45, 0.95});
    title(cr, "一時停止", w.left + 100, w.top + 30, 22, 150);
    uipaint::rule(cr, w.left + 24, w.left + 176, w.top + 52);
    cairo_restore(cr);
}

// The heading and rule are worked out from the cell's width, so one painter serves windows of
// different widths. dial adds the disc that the countdown is printed on.
void menuWindow(cairo_t* cr, const Rect& w, const char* heading, Rgb accent, bool dial) {
    clip(cr, w);
    uipaint::window(cr, w.left, w.top, w.width(), w.height(), accent);
    const double cx = w.left + w.width() / 2.0;
    title(cr, heading, cx, w.top + 26, 20, 200);
    uipaint::rule(cr, w.left + 30, w.left + w.width() - 30, w.top + 44);
    if (dial) {
        // a ring behind the countdown's three large digits
        const double dy = ui::game::kCountdownCentre.y - ui::game::kMenuScreen.top;
        // dy is the countdown's height within the window, found from screen positions, and w.top
        // carries it over to the sheet. The disc goes down first. The gold line, 1.5 wide on the
        // same radius, covers 26.25 to 27.75 and so hides the disc's edge. The arc is given twice
        // because cairo_fill clears the path.
        paint::set(cr, paint::mix(accent, paint::kBlack, 0.75), 0.7);
        cairo_arc(cr, cx, w.top + dy, 27, 0, 2 * M_PI);
        cairo_fill(cr);
        paint::set(cr, uipaint::kGold, 0.6);
        cairo_set_line_width(cr, 1.5);
        cairo_arc(cr, cx, w.top + dy, 27, 0, 2 * M_PI);
        cairo_stroke(cr);
    }
    cairo_restore(cr);
}

}  // namespace

void drawBackGame(cairo_t* cr) {
    stageClear(cr);
    pause(cr);
    menuWindow(cr, ui::game::kReplayEnd, "リプレイ終了", {0.20, 0.70, 0.60}, false);
    menuWindow(cr, ui::game::kContinue, "コンティニュー？", {0.90, 0.30, 0.35}, true);
}

namespace {

// Paints the cell of src over dst rectangle (cell-sized unless w, h given), mirrored when flip.
void blit(cairo_t* cr, cairo_surface_t* src, const Rect& cell, double x, double y,
          double alpha = 1.0) {
    // The whole sheet is shifted so that the cell's corner lands on (x, y): a cell at left 100
    // drawn at x 20 puts the sheet's origin at -80. The clip is what keeps the neighbouring cells
    // out, since the paint call fills everything inside it.
    cairo_save(cr);
    cairo_rectangle(cr, x, y, cell.width(), cell.height());
    cairo_clip(cr);
    cairo_set_source_surface(cr, src, x - cell.left, y - cell.top);
    cairo_paint_with_alpha(cr, alpha);
    cairo_restore(cr);
}

// first is the cell of the digit 0, with 1 to 9 following to its right at the same width. s may
// hold only digits and spaces, as any other character would pick a cell outside that run. A
// negative spacing makes the cells overlap.
void digits(cairo_t* cr, cairo_surface_t* font, const std::string& s, Rect first, int spacing,
            double cx, double cy) {
    const int n = static_cast<int>(s.size());
    const int adv = first.width() + spacing;
    // The gap after the last digit is taken off again before centring. Two digits at spacing -6
    // are twice the cell width less 6 wide, not less 12.
    const double left = cx - (n * adv - spacing) / 2.0;
    for (int i = 0; i < n; ++i) {
        // A space draws nothing but still takes up its place, so padded numbers keep their digits
        // in fixed columns.
        if (s[i] == ' ') continue;
        const int k = s[i] - '0';
        // Glyph cells count their rows from 384 above the top of this surface, so a cell at top
        // 400 is read from row 16.
        const Rect cell(first.left + k * first.width(), first.top - 384, first.width(),
                        first.height());
        blit(cr, font, cell, left + i * adv, cy - first.height() / 2.0);
    }
}

}  // namespace

// Lays out four mock screens, two by two, from sheets that must already be drawn. Each is painted
// in 640 x 480 screen coordinates at half size, so the game's own layout constants can be used
// unchanged.
void drawMenuPreview(cairo_t* cr, cairo_surface_t* hud, cairo_surface_t* back,
                     cairo_surface_t* font) {
    using namespace ui;
    for (int q = 0; q < 4; ++q) {
        cairo_save(cr);
        // The move comes before the scaling so that it counts in full pixels. After it, 320 would
        // shift by only 160 and the quarters would overlap.
        cairo_translate(cr, 320 * (q % 2), 240 * (q / 2));
        cairo_scale(cr, 0.5, 0.5);
        // Glows near an edge would otherwise spill into the next quarter.
        cairo_rectangle(cr, 0, 0, 640, 480);
        cairo_clip(cr);
        cairo_pattern_t* sky = cairo_pattern_create_linear(0, 0, 0, 480);
        cairo_pattern_add_color_stop_rgb(sky, 0, 0.16, 0.20, 0.38);
        cairo_pattern_add_color_stop_rgb(sky, 1, 0.05, 0.10, 0.16);
        cairo_set_source(cr, sky);
        cairo_paint(cr);
        cairo_pattern_destroy(sky);
        // A seed for each quarter gives the four screens different scatters.
        paint::Noise n(17 + q);
        for (int i = 0; i < 120; ++i) {
            const double x = n.next() * 640;
            const double y = n.next() * 480;
            paint::glow(cr, x, y, 5, paint::bulletColour(i), 0.7);
        }
        // row and width choose the item's cell on the hud sheet, and width also centres it on x
        // 320: 120 wide starts at 260. y is a screen height, and the cell's top goes 20 above it.
        struct Item {
            int row, width, y;
        };
        if (q == 0) {
            blit(cr, back, game::kPause, game::kPauseScreen.left, game::kPauseScreen.top);
            const Item items[3] = {{0, 120, 232}, {1, 120, 264}, {2, 120, 296}};
            for (const Item& it : items) {
                blit(cr, hud, hud::menuItem(it.row, it.width), 320 - it.width / 2.0, it.y - 20,
                     it.row == 0 ? 1.0 : 0.6);
            }
        } else if (q == 1) {
            blit(cr, back, game::kContinue, game::kMenuScreen.left, game::kMenuScreen.top);
            digits(cr, font, "20", glyphCellLarge, -6, 329, game::kCountdownCentre.y);
            const Item items[2] = {{3, 160, 260}, {2, 160, 292}};
            // The full-strength item is chosen by its row on the sheet, not by its place in the
            // list: row 3 is the first entry here, while row 1 is the middle one in the replay
            // window.
            for (const Item& it : items) {
                blit(cr, hud, hud::menuItem(it.row, it.width), 320 - it.width / 2.0, it.y - 20,
                     it.row == 3 ? 1.0 : 0.6);
            }
        } else if (q == 2) {
            blit(cr, back, game::kReplayEnd, game::kMenuScreen.left, game::kMenuScreen.top);
            const Item items[3] = {{3, 160, 228}, {1, 160, 260}, {2, 160, 292}};
            for (const Item& it : items) {
                blit(cr, hud, hud::menuItem(it.row, it.width), 320 - it.width / 2.0, it.y - 20,
                     it.row == 1 ? 1.0 : 0.6);
            }
        } else {
            blit(cr, back, game::kStageClear, game::kStageClearScreen.left,
                 game::kStageClearScreen.top);
            // The order has to follow the tally numbers that tallyCentre takes. Amounts are padded
            // to ten characters and counts to three, so centring each string still lines up the
            // last digits. The sample adds up: 50000 + 1234560 + 30000 + 12340 = 1326900.
            const char* values[8] = {"     50000", "   1234560", "     30000", "  3",
                                     "     12340", " 25",        "   1326900", "   2000000"};
            for (int t = 0; t < 8; ++t) {
                const Point c = game::tallyCentre(t);
                digits(cr, font, values[t], glyphCellMedium, -4, c.x, c.y);
            }
        }
        cairo_restore(cr);
    }
}

}  // namespace uiart
