// logoGame.png: the status panels' parts and the in-game menu items.
#include <cmath>
#include <cstdio>
#include <string>

#include "characters.h"
#include "gfx/ui_cells.h"
#include "paint.h"
#include "ui_art.h"
#include "ui_paint.h"

namespace uiart {

using paint::Rgb;
using uipaint::kOutline;

namespace {

void clip(cairo_t* cr, const Rect& r) { uipaint::clipTo(cr, r.left, r.top, r.width(), r.height()); }

// A plate in the character's wing colours with the name; its pointed end stops at x 71 of the
// cell, so the texels right of it stay empty (the panel's "no companion" cells read there).
void paintNameBar(cairo_t* cr, int c) {
    const Rect cell = ui::hud::nameBar(c);
    const characters::Palette p = characters::palette(c % 10, c >= 10);
    const double x = cell.left, y = cell.top;
    clip(cr, cell);
    // the left end is rounded too: it hides under the emblem, but stays tidy if a panel shows
    // the bar without the emblem over it
    cairo_move_to(cr, x + 9, y + 2);
    cairo_line_to(cr, x + 60, y + 2);
    cairo_curve_to(cr, x + 66, y + 2, x + 70, y + 8, x + 71, y + 10);
    cairo_curve_to(cr, x + 70, y + 12, x + 66, y + 18, x + 60, y + 18);
    cairo_line_to(cr, x + 9, y + 18);
    cairo_arc(cr, x + 9, y + 10, 8, M_PI / 2, 1.5 * M_PI);
    cairo_close_path(cr);
    cairo_pattern_t* g = cairo_pattern_create_linear(x, 0, x + 71, 0);
    const Rgb a = paint::mix(p.wingHind, paint::kBlack, 0.45);
    const Rgb b = paint::mix(p.wingFore, paint::kBlack, 0.15);
    cairo_pattern_add_color_stop_rgb(g, 0, a.r, a.g, a.b);
    cairo_pattern_add_color_stop_rgb(g, 1, b.r, b.g, b.b);
    cairo_set_source(cr, g);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(g);
    paint::set(cr, paint::mix(p.wingEdge, kOutline, 0.5));
    cairo_set_line_width(cr, 1.2);
    cairo_stroke(cr);
    paint::set(cr, paint::kWhite, 0.35);
    cairo_rectangle(cr, x + 8, y + 3.5, 51, 1);
    cairo_fill(cr);
    // the visible part starts where the emblem ends, about 18 texels in
    paint::TextStyle style;
    style.pixelSize = 14;
    style.bold = true;
    uipaint::label(cr, uipaint::characterName(c).kanji, x + 44, y + 10, style, 44, paint::kWhite,
                   uipaint::kPaleGold, 1.6);
    cairo_restore(cr);
}

void paintLifeIcon(cairo_t* cr, int i) {
    const Rect cell = ui::hud::lifeIcon(i);
    const Rgb c = paint::bulletColour(i);
    const double cx = cell.left + 9, cy = cell.top + 10;
    clip(cr, cell);
    paint::glow(cr, cx, cy, 9, c, 0.45);
    paint::butterfly(cr, cx, cy + 0.5, 7, 1.0, paint::mix(c, paint::kWhite, 0.2),
                     paint::mix(c, paint::kWhite, 0.55), kOutline);
    cairo_restore(cr);
}

// A gold ring with its middle left empty for the companion mark drawn under it.
void ring(cairo_t* cr, const Rect& cell, double rx, double ry, double width, int gems) {
    const double cx = cell.left + cell.width() / 2.0, cy = cell.top + cell.height() / 2.0;
    clip(cr, cell);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    paint::ellipse(cr, cx, cy, rx, ry);
    paint::ellipse(cr, cx, cy, rx - width, ry - width);
    cairo_pattern_t* g = cairo_pattern_create_linear(0, cy - ry, 0, cy + ry);
    cairo_pattern_add_color_stop_rgb(g, 0, 1.0, 0.95, 0.75);
    cairo_pattern_add_color_stop_rgb(g, 0.5, 0.95, 0.72, 0.25);
    cairo_pattern_add_color_stop_rgb(g, 1, 0.70, 0.45, 0.15);
    cairo_set_source(cr, g);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(g);
    paint::set(cr, kOutline);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    // an engraved line along the middle of the band
    paint::set(cr, {0.55, 0.32, 0.10}, 0.8);
    cairo_set_line_width(cr, 0.8);
    paint::ellipse(cr, cx, cy, rx - width / 2, ry - width / 2);
    cairo_stroke(cr);
    for (int k = 0; k < gems; ++k) {
        const double a = -M_PI / 2 + k * 2 * M_PI / gems;
        const double gx = cx + (rx - width / 2) * std::cos(a),
                     gy = cy + (ry - width / 2) * std::sin(a);
        paint::set(cr, k == 0 ? Rgb{0.8, 0.4, 1.0} : Rgb{0.4, 0.8, 1.0});
        cairo_arc(cr, gx, gy, width * 0.36, 0, 2 * M_PI);
        cairo_fill_preserve(cr);
        paint::set(cr, kOutline);
        cairo_set_line_width(cr, 0.8);
        cairo_stroke(cr);
    }
    cairo_restore(cr);
}

// The trough the charge bar fills: its inner slot matches where the panel puts the bar.
void frameBar(cairo_t* cr) {
    const Rect cell = ui::hud::kFrameBar;
    const double x = cell.left, y = cell.top;
    clip(cr, cell);
    uipaint::roundedRect(cr, x + 0.5, y + 0.5, 223, 15, 7.5);
    cairo_pattern_t* g = cairo_pattern_create_linear(0, y, 0, y + 16);
    cairo_pattern_add_color_stop_rgba(g, 0, 0.30, 0.22, 0.50, 0.85);
    cairo_pattern_add_color_stop_rgba(g, 1, 0.08, 0.05, 0.18, 0.85);
    cairo_set_source(cr, g);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(g);
    paint::set(cr, uipaint::kGold, 0.95);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    paint::set(cr, {0.02, 0.01, 0.06}, 0.95);
    uipaint::roundedRect(cr, x + 5.5, y + 3.5, 215, 8, 3);
    cairo_fill(cr);
    // level marks of both gauges (shot: quarters, companion: fifths), seen ahead of the bar
    for (int k = 1; k < 20; ++k) {
        if (k % 5 != 0 && k % 4 != 0) continue;
        const double mx = x + 6 + 214.0 * k / 20;
        paint::set(cr, paint::kWhite, k % 5 == 0 ? 0.35 : 0.22);
        cairo_rectangle(cr, std::floor(mx), y + 4, 1, 7);
        cairo_fill(cr);
    }
    cairo_restore(cr);
}

void paintChargeBar(cairo_t* cr, int row) {
    static const Rgb dim[4] = {
        {0.80, 0.45, 0.05}, {0.05, 0.45, 0.75}, {0.85, 0.25, 0.10}, {0.45, 0.15, 0.75}};
    static const Rgb bright[4] = {
        {1.0, 0.97, 0.60}, {0.65, 1.0, 1.0}, {1.0, 0.80, 0.55}, {1.0, 0.75, 1.0}};
    const Rect cell = ui::hud::chargeBar(row);
    const double x = cell.left, y = cell.top;
    clip(cr, cell);
    cairo_pattern_t* g = cairo_pattern_create_linear(x, 0, x + 216, 0);
    const Rgb a = dim[row], b = bright[row];
    cairo_pattern_add_color_stop_rgb(g, 0, a.r, a.g, a.b);
    cairo_pattern_add_color_stop_rgb(g, 1, b.r, b.g, b.b);
    cairo_set_source(cr, g);
    cairo_rectangle(cr, x, y, 216, 6);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
    paint::set(cr, paint::kWhite, 0.6);
    cairo_rectangle(cr, x, y + 1, 216, 1);
    cairo_fill(cr);
    paint::set(cr, paint::kBlack, 0.25);
    cairo_rectangle(cr, x, y + 5, 216, 1);
    cairo_fill(cr);
    // no level notches here: side 1 shows the bar's far end first, so they would wander; the
    // trough under it carries them
    cairo_restore(cr);
}

void paintMenuItem(cairo_t* cr, int row, const char* text) {
    // centred 70 texels in: 10 right of the 120-wide read's middle, 10 left of the 160-wide
    // one's; the rim stays 2 texels clear of x 440, so the last 40 texels hold nothing
    const Rect cell = ui::hud::menuItem(row, ui::hud::kItemNarrow);
    clip(cr, cell);
    paint::TextStyle style;
    style.pixelSize = 21;
    style.bold = true;
    style.lineCentred = true;
    uipaint::label(cr, text, cell.left + 70, cell.top + 20, style, 92, paint::kWhite,
                   uipaint::kPaleGold, 2.2);
    cairo_restore(cr);
}

}  // namespace

void drawLogoGame(cairo_t* cr) {
    uipaint::whiteBlock(cr, 0, 0, 6, 6);
    for (int k = 0; k < 6; ++k) {
        paintNameBar(cr, k);
        paintNameBar(cr, k + 10);
    }
    for (int i = 0; i < 7; ++i) paintLifeIcon(cr, i);
    ring(cr, ui::hud::kEmblem, 23.5, 22.5, 6, 4);
    ring(cr, ui::hud::kSmallFrame, 12.5, 11.5, 3, 0);
    frameBar(cr);
    for (int r = 0; r < 4; ++r) paintChargeBar(cr, r);
    for (int t = 0; t < 4; ++t) {
        const Rect first = ui::hud::firstMateMark(t), second = ui::hud::secondMateMark(t);
        clip(cr, first);
        characters::drawMate(cr, t, first.left, first.top, first.width());
        cairo_restore(cr);
        clip(cr, second);
        characters::drawMate(cr, t, second.left, second.top, second.width());
        cairo_restore(cr);
    }
    paintMenuItem(cr, ui::hud::kBackToGame, "再開する");
    paintMenuItem(cr, ui::hud::kAgain, "もう一度");
    paintMenuItem(cr, ui::hud::kQuit, "やめる");
    paintMenuItem(cr, ui::hud::kGoOn, "つづける");
}

namespace {

// Paints cell of src into the w x h box centred on (cx, cy), mirrored when flip.
void put(cairo_t* cr, cairo_surface_t* src, const Rect& cell, double cx, double cy, double w,
         double h, bool flip, double alpha = 1.0) {
    if (w <= 0 || h <= 0) return;
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, (flip ? -1 : 1) * w / cell.width(), h / cell.height());
    cairo_rectangle(cr, -cell.width() / 2.0, -cell.height() / 2.0, cell.width(), cell.height());
    cairo_clip(cr);
    cairo_set_source_surface(cr, src, -cell.left - cell.width() / 2.0,
                             -cell.top - cell.height() / 2.0);
    cairo_paint_with_alpha(cr, alpha);
    cairo_restore(cr);
}

// A row of glyphs of the font picture (the band from y 384), centred on x as SpriteText does.
void text(cairo_t* cr, cairo_surface_t* font, const std::string& s, Rect first, bool digits,
          int spacing, double x, double y) {
    const int n = static_cast<int>(s.size());
    const int adv = first.width() + spacing;
    const double left = x - (n * adv - spacing) / 2.0;
    for (int i = 0; i < n; ++i) {
        const int k = s[i] - (digits ? '0' : ' ');
        if (s[i] == ' ') continue;
        const Rect cell(first.left + (k % 32) * first.width(),
                        first.top - 384 + (k / 32) * first.height(), first.width(), first.height());
        put(cr, font, cell, left + i * adv + first.width() / 2.0, y, first.width(), first.height(),
            false);
    }
}

}  // namespace

void drawPanelPreview(cairo_t* cr, cairo_surface_t* hud, cairo_surface_t* font) {
    cairo_pattern_t* sky = cairo_pattern_create_linear(0, 0, 0, 96);
    cairo_pattern_add_color_stop_rgb(sky, 0, 0.10, 0.07, 0.22);
    cairo_pattern_add_color_stop_rgb(sky, 1, 0.03, 0.02, 0.08);
    cairo_set_source(cr, sky);
    cairo_paint(cr);
    cairo_pattern_destroy(sky);
    paint::set(cr, paint::kWhite, 0.4);
    cairo_rectangle(cr, 319, 0, 2, 96);
    cairo_fill(cr);
    using namespace ui::hud;
    for (int side = 0; side < 2; ++side) {
        const int ox = side == 0 ? 4 : -636, oy = 4;
        const bool flip = side == 1;
        auto X = [&](int dx) { return std::abs(ox + dx); };
        const int character = side == 0 ? 0 : 15, lives = side == 0 ? 5 : 7;
        put(cr, hud, firstMateMark(side == 0 ? 1 : 3), X(25), oy + 24, 38, 38, false);
        put(cr, hud, secondMateMark(side == 0 ? 2 : 0), X(48), oy + 44, 20, 20, false);
        put(cr, hud, nameBar(character), X(86), oy + 12, 112, 20, flip);
        for (int i = 0; i < lives; ++i)
            put(cr, hud, lifeIcon(i), X(64 + 16 * i), oy + 32, 18, 20, flip);
        put(cr, hud, kFrameBar, X(167), oy + 46, 226, 16, flip);
        put(cr, hud, kSmallFrame, X(48), oy + 45, 26, 24, flip);
        put(cr, hud, kEmblem, X(24), oy + 24, 48, 46, flip);
        // the charge bar grows away from the emblem: 60 % of it here
        const double w = 215 * (side == 0 ? 0.6 : 0.85);
        const Rect full = chargeBar(side == 0 ? 0 : 3);
        const Rect part(
            side == 0 ? full.left : full.left + full.width() - static_cast<int>(216 * 0.85),
            full.top, side == 0 ? static_cast<int>(216 * 0.6) : static_cast<int>(216 * 0.85),
            full.height());
        put(cr, hud, part, side == 0 ? 64 + w / 2 : 576 - w / 2, oy + 45, w, 6, flip);
        text(cr, font, side == 0 ? "00123450" : "00098760", glyphCellMedium, true, -3,
             side == 0 ? X(224) : X(226), oy + 32);
        text(cr, font, side == 0 ? "+1200 x2.4" : "+300 x1.3", glyphCellSmall, false, -6,
             side == 0 ? X(234) : X(216), oy + 54);
        put(cr, hud, kWhiteTexel, (side == 0 ? 180 : 360) + 35, oy + 62, 70, 2, false, 0.8);
        if (side == 1) text(cr, font, "3", glyphCellMedium, true, -3, X(20), oy + 44);
    }
}

}  // namespace uiart
