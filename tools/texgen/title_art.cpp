// The title's pictures: logoTitle.png, the backdrops, the character pictures and backTitle09.png.
#include <cmath>
#include <memory>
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

// Callers end with cairo_restore and make no cairo_save of their own for it, so clipTo must have
// saved the state. One restore per clip keeps the next cell from being cut by this one.
void clip(cairo_t* cr, const Rect& r) { uipaint::clipTo(cr, r.left, r.top, r.width(), r.height()); }

// The default family has the Japanese glyphs; the Latin words pass kSerif or kSans instead. Weight
// and line placement are fixed here so that labels across the sheet match.
paint::TextStyle style(double size, const char* family = "IPAGothic") {
    paint::TextStyle s;
    s.family = family;
    s.pixelSize = size;
    s.bold = true;
    s.lineCentred = false;
    return s;
}

constexpr const char* kSerif = "DejaVu Serif";
constexpr const char* kSans = "DejaVu Sans";

// A faint gold line under a menu item, fading to the right.
void underline(cairo_t* cr, double x0, double x1, double y) {
    // The gradient runs in x alone, from x0 to x1. Both stops hold the same gold and just the
    // alpha falls, 0.8 to 0, so the line fades without changing hue.
    cairo_pattern_t* p = cairo_pattern_create_linear(x0, 0, x1, 0);
    cairo_pattern_add_color_stop_rgba(p, 0, 1.0, 0.84, 0.4, 0.8);
    cairo_pattern_add_color_stop_rgba(p, 1, 1.0, 0.84, 0.4, 0.0);
    cairo_set_source(cr, p);
    cairo_rectangle(cr, x0, y, x1 - x0, 1);
    cairo_fill(cr);
    // cairo_set_source took its own reference, so this gives up ours without harming the context.
    cairo_pattern_destroy(p);
}

// Sets the Japanese name first, then uses the right end that labelFrom returns to place the small
// Latin word 8 pixels after it. The Latin word therefore follows the real width of the name, and i
// indexes both word tables as well as the cell.
void modeItem(cairo_t* cr, int i) {
    static const char* japanese[7] = {"ストーリー", "練習",           "対戦", "リプレイ",
                                      "ランキング", "サウンドルーム", "終了"};
    static const char* latin[7] = {"STORY",   "PRACTICE", "VERSUS", "REPLAY",
                                   "RANKING", "MUSIC",    "EXIT"};
    const Rect cell = ui::title::modeItem(i);
    clip(cr, cell);
    const double cy = cell.top + 17;
    // the versus item leaves its right part to the opponent label and arrows (item x 160 on)
    const double room = i == 2 ? 140 : 222;
    // The 60 held back from room is for the Latin word. If the name fills its limit in a normal
    // item, it ends at 14 + 162 = 176 and leaves 222 - 176 - 8 = 38; the versus item ends at 14 +
    // 80 = 94 and also leaves 140 - 94 - 8 = 38.
    double right = uipaint::labelFrom(cr, japanese[i], cell.left + 14, cy, style(22), room - 60,
                                      paint::kWhite, uipaint::kPaleGold, 2.2);
    uipaint::labelFrom(cr, latin[i], right + 8, cy + 3, style(10, kSans),
                       cell.left + room - right - 8, uipaint::kGold, {0.9, 0.6, 0.2}, 1.4);
    underline(cr, cell.left + 8, cell.left + 200, cell.top + 32);
    cairo_restore(cr);
}

// The English word takes its tint from the difficulty, and its outline is mixed from that same
// tint. The Japanese reading below passes white for both colours, so it stays neutral at its small
// size.
void difficultyItem(cairo_t* cr, int i) {
    static const char* words[4] = {"Easy", "Normal", "Hard", "Extra"};
    static const char* japanese[4] = {"かんたん", "ふつう", "むずかしい", "おまけ"};
    static const Rgb tint[4] = {
        {0.55, 1.0, 0.6}, {0.6, 0.85, 1.0}, {1.0, 0.6, 0.55}, {0.9, 0.65, 1.0}};
    const Rect cell = ui::title::difficultyItem(i);
    clip(cr, cell);
    const double cx = cell.left + 64;
    uipaint::label(cr, words[i], cx, cell.top + 14, style(20, kSerif), 116, paint::kWhite, tint[i],
                   2.2, paint::mix(tint[i], kOutline, 0.8));
    uipaint::label(cr, japanese[i], cx, cell.top + 28, style(10), 100, paint::kWhite, paint::kWhite,
                   1.4);
    cairo_restore(cr);
}

// Item 0 is yes and any other index is no, so the order has to agree with the order of the cells.
void yesNo(cairo_t* cr, int i) {
    const Rect cell = ui::title::yesNoItem(i);
    clip(cr, cell);
    uipaint::label(cr, i == 0 ? "はい" : "いいえ", cell.left + 32, cell.top + 18, style(20), 56,
                   paint::kWhite, uipaint::kPaleGold, 2.2);
    cairo_restore(cr);
}

// Items 0 to 4 are numbered stages, shown from 1, and item 5 is the random choice. The names table
// holds six entries to match.
void stageItem(cairo_t* cr, int i) {
    static const char* names[6] = {"海原の空", "霧の森", "茨の庭", "花の雨", "月の湖", "おまかせ"};
    const Rect cell = ui::title::stageItem(i);
    clip(cr, cell);
    // the menu stacks these 56-high items 48 apart: the ink keeps to rows 8..47
    const double cx = cell.left + 80;
    const std::string head = i < 5 ? "STAGE " + std::to_string(i + 1) : "RANDOM";
    uipaint::label(cr, head, cx, cell.top + 17, style(13, kSerif), 140, uipaint::kPaleGold,
                   uipaint::kGold, 1.6);
    uipaint::label(cr, names[i], cx, cell.top + 36, style(20), 148, paint::kWhite,
                   uipaint::kPaleGold, 2.0);
    // The colour index is i + 1, so the six items use bullet colours 1 to 6 and leave out 0. The
    // pair sits 46 either side of the centre, framing the heading.
    paint::butterfly(cr, cx - 46, cell.top + 17, 5, 1.0, paint::bulletColour(i + 1), paint::kWhite,
                     kOutline);
    paint::butterfly(cr, cx + 46, cell.top + 17, 5, 1.0, paint::bulletColour(i + 1), paint::kWhite,
                     kOutline);
    cairo_restore(cr);
}

// k picks the cell, the palette and the name together, so all three must keep the same character
// order. The butterfly holds the left part; a name at its full 70 width, centred on 64, spans
// columns 29 to 99.
void characterItem(cairo_t* cr, int k) {
    const Rect cell = ui::title::characterItem(k);
    const characters::Palette p = characters::palette(k, false);
    clip(cr, cell);
    paint::glow(cr, cell.left + 15, cell.top + 16, 13, p.wingFore, 0.35);
    paint::butterfly(cr, cell.left + 15, cell.top + 16, 10, 1.0, p.wingFore, p.wingHind, kOutline);
    const uipaint::Name& n = uipaint::characterName(k);
    uipaint::label(cr, n.kanji, cell.left + 64, cell.top + 12, style(17), 70, paint::kWhite,
                   uipaint::kPaleGold, 2.0);
    uipaint::label(cr, n.latin, cell.left + 64, cell.top + 26, style(8, kSans), 70,
                   paint::mix(p.wingFore, paint::kWhite, 0.5),
                   paint::mix(p.wingFore, paint::kWhite, 0.5), 1.2);
    cairo_restore(cr);
}

// cpu is 0 for a human opponent and 1 for the computer, and it is the cell index too.
void versusLabel(cairo_t* cr, int cpu) {
    const Rect cell = ui::title::versusLabel(cpu);
    clip(cr, cell);
    uipaint::label(cr, cpu == 0 ? "VS 2P" : "VS COM", cell.left + 32, cell.top + 16,
                   style(15, kSans), 58, paint::kWhite, uipaint::kGold, 2.0);
    cairo_restore(cr);
}

// Uses bullet colour j directly, with no offset as in the stage items. The icon is centred at 9
// because the cell is shown 18 x 18, the same centre that lifePanel gives its sockets.
void lifeIcon(cairo_t* cr, int j) {
    const Rect cell = ui::title::lifeIcon(j);
    const Rgb c = paint::bulletColour(j);
    clip(cr, cell);
    paint::glow(cr, cell.left + 9, cell.top + 9, 8, c, 0.45);
    paint::butterfly(cr, cell.left + 9, cell.top + 9.5, 7, 1.0, paint::mix(c, paint::kWhite, 0.2),
                     paint::mix(c, paint::kWhite, 0.55), kOutline);
    cairo_restore(cr);
}

// The set-up's life panel: a caption over seven sockets where the icons sit.
void lifePanel(cairo_t* cr) {
    const Rect cell = ui::title::kLifePanel;
    clip(cr, cell);
    const double x = cell.left, y = cell.top;
    uipaint::roundedRect(cr, x + 1, y + 1, 158, 46, 9);
    cairo_pattern_t* g = cairo_pattern_create_linear(0, y, 0, y + 48);
    cairo_pattern_add_color_stop_rgba(g, 0, 0.28, 0.20, 0.50, 0.85);
    cairo_pattern_add_color_stop_rgba(g, 1, 0.06, 0.04, 0.15, 0.85);
    cairo_set_source(cr, g);
    // The path is kept so that the gold border below strokes the same rounded shape.
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(g);
    paint::set(cr, uipaint::kGold, 0.9);
    cairo_set_line_width(cr, 1.2);
    cairo_stroke(cr);
    uipaint::label(cr, "初期ライフ  ←→", x + 80, y + 11, style(11), 140, paint::kWhite,
                   uipaint::kPaleGold, 1.4);
    // The sockets are placed from the game's own screen layout, not from numbers repeated here.
    // Only side 0 is measured, yet the one panel picture serves both sides, so side 1 must keep
    // the same offsets between icons and panel.
    const Point panel = ui::title::lifePanelCentre(0);
    for (int j = 0; j < 7; ++j) {
        const Point icon = ui::title::lifeIconCentre(0, j);
        // Turns a screen position into a sheet position: the panel is 160 x 48, so its screen
        // corner is its centre less (80, 24). An icon exactly at the panel's centre would give x +
        // 80, y + 24.
        const double sx = x + icon.x - (panel.x - 80), sy = y + icon.y - (panel.y - 24);
        paint::set(cr, {0.02, 0.01, 0.06}, 0.8);
        cairo_arc(cr, sx, sy, 8, 0, 2 * M_PI);
        cairo_fill_preserve(cr);
        paint::set(cr, uipaint::kGold, 0.35);
        cairo_set_line_width(cr, 1);
        // Stroking clears the path. Otherwise the next cairo_arc would start with a line drawn
        // from this socket.
        cairo_stroke(cr);
    }
    cairo_restore(cr);
}

// A right-pointing head with a notch cut into its back at x + 11. It is symmetric about y + 16, so
// a left arrow needs no cell of its own: the preview draws this one mirrored.
void arrow(cairo_t* cr) {
    const Rect cell = ui::title::kArrow;
    clip(cr, cell);
    const double x = cell.left, y = cell.top;
    cairo_move_to(cr, x + 6, y + 4);
    cairo_line_to(cr, x + 28, y + 16);
    cairo_line_to(cr, x + 6, y + 28);
    cairo_line_to(cr, x + 11, y + 16);
    cairo_close_path(cr);
    cairo_pattern_t* g = cairo_pattern_create_linear(0, y + 4, 0, y + 28);
    cairo_pattern_add_color_stop_rgb(g, 0, 1.0, 0.97, 0.8);
    cairo_pattern_add_color_stop_rgb(g, 1, 0.95, 0.65, 0.2);
    cairo_set_source(cr, g);
    // Rounds the outline at the sharp tip and the notch. The setting goes away with the restore at
    // the end.
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(g);
    paint::set(cr, kOutline);
    cairo_set_line_width(cr, 2.5);
    cairo_stroke(cr);
    cairo_restore(cr);
}

}  // namespace

// Fills the sheet part by part. The loop bounds must agree with the word tables in the helpers and
// with the cells of gfx/ui_cells.h: a larger bound would read past a table. Since the parts clip
// themselves, their order is free as long as the cells do not overlap.
void drawLogoTitle(cairo_t* cr) {
    uipaint::whiteBlock(cr, 0, 0, 6, 6);
    for (int i = 0; i < 7; ++i) modeItem(cr, i);
    for (int i = 0; i < 4; ++i) difficultyItem(cr, i);
    for (int i = 0; i < 2; ++i) yesNo(cr, i);
    for (int i = 0; i < 6; ++i) stageItem(cr, i);
    for (int k = 0; k < 6; ++k) characterItem(cr, k);
    for (int c = 0; c < 2; ++c) versusLabel(cr, c);
    lifePanel(cr);
    for (int j = 0; j < 7; ++j) lifeIcon(cr, j);
    arrow(cr);
}

namespace {

// The seed fixes the sky, so the same picture comes out on every run. A smaller count with the
// same seed keeps the first stars where they were and just drops the later ones.
void stars(cairo_t* cr, double w, double h, int count, double alpha, uint32_t seed) {
    paint::Noise n(seed);
    for (int i = 0; i < count; ++i) {
        // Declarators in one declaration are evaluated from left to right, so these three draws
        // have a fixed order. Function arguments would not give that.
        const double x = n.next() * w, y = n.next() * h, r = 0.4 + n.next() * 1.2;
        paint::set(cr, paint::kWhite, alpha * (0.3 + n.next() * 0.7));
        cairo_arc(cr, x, y, r, 0, 2 * M_PI);
        cairo_fill(cr);
    }
}

// A moon of phase 0 (thin crescent) .. 1 (full), lit from the right.
void moon(cairo_t* cr, double cx, double cy, double r, double phase) {
    paint::glow(cr, cx, cy, r * (1.8 + phase), {1.0, 0.95, 0.8}, 0.25 + 0.5 * phase);
    // The disc is built in a group of its own, so that the erasing below cuts the moon and not the
    // sky already painted behind it.
    cairo_push_group(cr);
    paint::set(cr, {1.0, 0.97, 0.88});
    cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
    cairo_fill(cr);
    paint::set(cr, {0.92, 0.88, 0.78}, 0.6);
    cairo_arc(cr, cx - r * 0.3, cy - r * 0.2, r * 0.18, 0, 2 * M_PI);
    // cairo joins this arc to the one before with a line. Under a fill that line encloses no area,
    // so two separate spots appear; a stroke would show it.
    cairo_arc(cr, cx + r * 0.25, cy + r * 0.3, r * 0.12, 0, 2 * M_PI);
    cairo_fill(cr);
    if (phase < 1) {
        // DEST_OUT removes what the shadow disc covers, and 0.96 leaves a faint trace of the dark
        // side.
        cairo_set_operator(cr, CAIRO_OPERATOR_DEST_OUT);
        paint::set(cr, paint::kBlack, 0.96);
        // The shadow slides left as the phase grows. At phase 0 it is shifted 0.35r and reaches
        // 0.67r right of the centre, leaving a crescent about 0.33r wide. At 0.75 it is shifted
        // 1.625r and bites just the left edge. At 1 it would miss the disc, which is why a full
        // moon skips the step.
        cairo_arc(cr, cx - r * (0.35 + 1.7 * phase), cy - r * 0.1, r * 1.02, 0, 2 * M_PI);
        cairo_fill(cr);
    }
    // Popping the group also restores the state saved by the push, so the erasing operator does
    // not leak into later drawing.
    cairo_pop_group_to_source(cr);
    cairo_paint(cr);
}

// Takes a fixed number of draws for the hills and then five per flower, whatever n is. With the
// same seed, a higher n therefore keeps the hills and the earlier flowers in place, opens them
// wider and adds new ones after them. An extra draw anywhere would move everything that follows.
void garden(cairo_t* cr, int n, uint32_t seed) {
    paint::Noise rnd(seed);
    // two rows of hills
    for (int layer = 0; layer < 2; ++layer) {
        const double base = 238 + 26 * layer;
        paint::set(cr, layer == 0 ? Rgb{0.06, 0.06, 0.15} : Rgb{0.03, 0.03, 0.08});
        cairo_move_to(cr, 0, 304);
        // Makes 33 ridge points per layer, then the path drops to the bottom edge and closes. A
        // ridge stays between base - 22 and base + 14.
        for (double x = 0; x <= 640; x += 20) {
            cairo_line_to(cr, x,
                          base - 14 * std::sin(x / (90 + 40 * layer) + layer) - 8 * rnd.next());
        }
        cairo_line_to(cr, 640, 304);
        cairo_close_path(cr);
        cairo_fill(cr);
    }
    // flowers open as the story is cleared
    const int blooms = 10 + 14 * n;
    // Runs from 0.25 at n = 0 to 1.01 at n = 4, while the flower count goes from 10 to 66.
    const double open = 0.25 + 0.19 * n;
    for (int i = 0; i < blooms; ++i) {
        // Stems start at x = 200, leaving the left side to the menu.
        const double x = 200 + rnd.next() * 440, stem = 20 + rnd.next() * 50;
        const double y = 300 - rnd.next() * 20;
        paint::set(cr, {0.05, 0.10, 0.10});
        cairo_set_line_width(cr, 1.6);
        cairo_move_to(cr, x, y);
        cairo_curve_to(cr, x - 5, y - stem * 0.5, x + 5, y - stem * 0.7, x, y - stem);
        cairo_stroke(cr);
        const Rgb bloom = paint::bulletColour(static_cast<int>(rnd.next() * 7));
        // At n = 0 the radius is about 4 to 5, and at n = 4 about 7 to 11.
        const double r = 3 + open * (4 + rnd.next() * 4);
        paint::glow(cr, x, y - stem, r * 1.6, paint::mix(bloom, paint::kBlack, 0.25),
                    0.35 + 0.35 * open);
        for (int petal = 0; petal < 5; ++petal) {
            const double a = petal * 2 * M_PI / 5 - M_PI / 2;
            paint::set(cr, paint::mix(bloom, paint::kWhite, 0.3), 0.5 + 0.4 * open);
            // The petal centres move outwards with open. At 0.25 they lie 0.14r from the middle
            // and overlap into a bud; near 1 they lie 0.55r out, and with their own 0.45r they
            // reach the full radius. The first petal points straight up.
            paint::ellipse(cr, x + std::cos(a) * r * 0.55 * open,
                           y - stem + std::sin(a) * r * 0.55 * open, r * 0.45, r * 0.45);
            cairo_fill(cr);
        }
    }
}

}  // namespace

// Paints from back to front: sky, stars, moon, garden, butterflies, then the shade for the menu. n
// indexes both five-entry colour tables, so it must be 0 to 4. Fixed seeds make the five pictures
// one scene that changes step by step.
void drawTitleBackdrop(cairo_t* cr, int n) {
    static const Rgb horizon[5] = {{0.10, 0.06, 0.20},
                                   {0.17, 0.08, 0.30},
                                   {0.28, 0.12, 0.38},
                                   {0.45, 0.20, 0.45},
                                   {0.90, 0.50, 0.45}};
    static const Rgb zenith[5] = {{0.01, 0.01, 0.06},
                                  {0.02, 0.02, 0.09},
                                  {0.04, 0.03, 0.13},
                                  {0.06, 0.04, 0.18},
                                  {0.14, 0.10, 0.32}};
    cairo_pattern_t* sky = cairo_pattern_create_linear(0, 0, 0, 304);
    cairo_pattern_add_color_stop_rgb(sky, 0, zenith[n].r, zenith[n].g, zenith[n].b);
    // The horizon colour is reached at 0.85 of 304, about row 258, and stays flat below, behind
    // the hills.
    cairo_pattern_add_color_stop_rgb(sky, 0.85, horizon[n].r, horizon[n].g, horizon[n].b);
    cairo_pattern_add_color_stop_rgb(sky, 1, horizon[n].r, horizon[n].g, horizon[n].b);
    cairo_set_source(cr, sky);
    cairo_paint(cr);
    cairo_pattern_destroy(sky);
    // As n grows the sky brightens and the stars thin out: 320 at full strength for n = 0, 120 at
    // 0.4 for n = 4. Those 120 are the first 120 of the larger set.
    stars(cr, 640, 250, 320 - 50 * n, 1.0 - 0.15 * n, 31);
    // The divisor is 4.0 because an integer division would keep the phase at 0 until n = 4.
    moon(cr, 520, 84, 30 + 3 * n, n / 4.0);
    garden(cr, n, 57);
    // butterflies gather: more with every clear, the six heroines' own at the end
    paint::Noise rnd(71);
    // Gives 3, 10, 17, 24 and 31 butterflies. Each uses five draws, so those of an earlier picture
    // stay put in the later ones.
    for (int i = 0; i < 3 + 7 * n; ++i) {
        const int k = static_cast<int>(rnd.next() * characters::kCount);
        const characters::Palette p = characters::palette(k, false);
        const double x = 260 + rnd.next() * 380, y = 30 + rnd.next() * 200;
        const double s = 5 + rnd.next() * 8;
        paint::glow(cr, x, y, s * 1.8, p.wingFore, 0.3);
        paint::butterfly(cr, x, y, s, 0.5 + rnd.next() * 0.5, p.wingFore, p.wingHind, p.wingEdge);
    }
    if (n >= 4) {
        for (int k = 0; k < characters::kCount; ++k) {
            const characters::Palette p = characters::palette(k, false);
            // The angles run from 0.95 to 2.05 times pi. With y pointing down, that is an arc over
            // the top of the moon, from about (443, 105) on the left to (597, 105) on the right.
            const double a = M_PI * (0.95 + 0.22 * k);
            const double x = 520 + 78 * std::cos(a), y = 96 + 60 * std::sin(a);
            paint::glow(cr, x, y, 26, p.wingFore, 0.45);
            paint::butterfly(cr, x, y, 14, 1.0, p.wingFore, p.wingHind, p.wingEdge);
        }
    }
    // the menu stands on the left: keep that side calm
    cairo_pattern_t* shade = cairo_pattern_create_linear(0, 0, 320, 0);
    cairo_pattern_add_color_stop_rgba(shade, 0, 0, 0, 0.02, 0.45);
    cairo_pattern_add_color_stop_rgba(shade, 1, 0, 0, 0.02, 0.0);
    cairo_set_source(cr, shade);
    cairo_paint(cr);
    cairo_pattern_destroy(shade);
}

namespace {

// The portraits' overlay places inside the body, per character (the portrait code's table).
struct FaceLayout {
    // Top left corners in pixels from the body's own corner, before mirroring. The overlay sizes
    // are not kept here; characterPicture gives them in its cuts.
    int faceX, faceY, eyeX, eyeY, mouthX, mouthY;
};
// Ordered by character index. These must agree with where the portrait code expects its overlays,
// or the eyes and mouth land off the face.
constexpr FaceLayout kFaces[characters::kCount] = {
    {50, 58, 54, 64, 62, 90},  {48, 64, 50, 70, 62, 96},  {46, 52, 50, 70, 62, 96},
    {42, 70, 48, 80, 58, 100}, {50, 86, 54, 94, 62, 118}, {40, 64, 42, 72, 54, 96},
};

// Where the set-up's portrait body lands inside the picture (the portrait is drawn over it).
constexpr int kBodyX = 30, kBodyY = 24;

// Draws the faint pattern behind character k, over the gradient and under the figure. The seed
// depends on k alone, so a picture can be drawn again with identical results.
void motif(cairo_t* cr, int k, const characters::Palette& p) {
    paint::Noise rnd(100 + k);
    const Rgb c = paint::mix(p.wingFore, paint::kWhite, 0.3);
    switch (k) {
        case 0:  // sunlight
            for (int i = 0; i < 9; ++i) {
                // Nine thin wedges fan out from the top left corner, from 9 to about 95 degrees.
                // Their length of 400 exceeds the picture's diagonal of about 373, so the far ends
                // never show.
                const double a = M_PI * (0.05 + 0.06 * i);
                paint::set(cr, c, 0.10);
                cairo_move_to(cr, 0, 0);
                cairo_line_to(cr, 400 * std::cos(a - 0.02), 400 * std::sin(a - 0.02));
                cairo_line_to(cr, 400 * std::cos(a + 0.02), 400 * std::sin(a + 0.02));
                cairo_close_path(cr);
                cairo_fill(cr);
            }
            break;
        case 1:  // beams of light
            for (int i = 0; i < 7; ++i) {
                const double x = rnd.next() * 260 - 40;
                paint::set(cr, c, 0.12 + 0.1 * rnd.next());
                cairo_set_line_width(cr, 1 + 2 * rnd.next());
                cairo_move_to(cr, x, 0);
                cairo_line_to(cr, x + 120, 304);
                cairo_stroke(cr);
            }
            break;
        case 2:  // a drift of petals on the wind
            for (int i = 0; i < 26; ++i) {
                // one draw per statement: argument order is up to the compiler
                const double px = rnd.next() * 216;
                const double py = rnd.next() * 304;
                // Half a turn is enough, since an ellipse looks the same after it.
                const double turn = rnd.next() * M_PI;
                cairo_save(cr);
                cairo_translate(cr, px, py);
                cairo_rotate(cr, turn);
                paint::set(cr, paint::mix(p.wingFore, paint::kBlack, 0.2 * rnd.next()), 0.35);
                paint::ellipse(cr, 0, 0, 5, 2.5);
                cairo_fill(cr);
                cairo_restore(cr);
            }
            break;
        case 3:  // the moon behind her
            paint::glow(cr, 150, 86, 90, c, 0.35);
            paint::set(cr, paint::mix(c, paint::kWhite, 0.5), 0.35);
            cairo_arc(cr, 150, 86, 58, 0, 2 * M_PI);
            cairo_fill(cr);
            break;
        case 4:  // blade strokes
            for (int i = 0; i < 5; ++i) {
                // Rows 55 apart with up to 20 of jitter keep the strokes in order down the
                // picture. They run from -10 to 230, past both edges, so their blunt ends are cut
                // off.
                const double y = 40 + i * 55 + rnd.next() * 20;
                paint::set(cr, c, 0.18);
                cairo_move_to(cr, -10, y + 40);
                cairo_curve_to(cr, 60, y + 10, 140, y - 4, 230, y - 30);
                cairo_line_to(cr, 230, y - 26);
                cairo_curve_to(cr, 140, y + 2, 60, y + 16, -10, y + 46);
                cairo_close_path(cr);
                cairo_fill(cr);
            }
            break;
        // Serves character 5, the one index left over by the cases above.
        default:  // stars turning round her
            for (int i = 0; i < 22; ++i) {
                const double a = i * 2 * M_PI / 22, r = 70 + 30 * rnd.next();
                paint::glow(cr, 110 + r * std::cos(a), 120 + r * 1.1 * std::sin(a),
                            3 + 3 * rnd.next(), c, 0.6);
            }
            break;
    }
}

// One 216 x 304 picture of character k facing right.
std::unique_ptr<paint::Canvas> characterPicture(int k, cairo_surface_t* sheet) {
    // The canvas owns the surface and the context; cr is borrowed from it and is valid just as
    // long as the canvas lives.
    auto canvas = std::make_unique<paint::Canvas>(216, 304);
    cairo_t* cr = canvas->cr;
    const characters::Palette p = characters::palette(k, false);
    cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, 0, 304);
    const Rgb top = paint::mix(p.wingHind, uipaint::kNight, 0.55);
    const Rgb bottom = paint::mix(p.wingHind, paint::kBlack, 0.85);
    cairo_pattern_add_color_stop_rgb(g, 0, top.r, top.g, top.b);
    cairo_pattern_add_color_stop_rgb(g, 1, bottom.r, bottom.g, bottom.b);
    cairo_set_source(cr, g);
    cairo_paint(cr);
    cairo_pattern_destroy(g);
    motif(cr, k, p);
    // The butterfly is drawn opaque in a group and then faded as a whole. Fading its shapes one by
    // one would let overlapping parts show through each other.
    cairo_push_group(cr);
    paint::butterfly(cr, 118, 140, 120, 1.0, p.wingFore, p.wingHind, p.wingEdge);
    cairo_pop_group_to_source(cr);
    cairo_paint_with_alpha(cr, 0.22);

    // the portrait's body and calm face, mirrored so that she faces right
    const double bx = 320 * (k % 3), by = 320 * (k / 3);
    const FaceLayout& f = kFaces[k];
    cairo_save(cr);
    // Moves the origin to the body's right edge, x = 190, before x is reversed, so the cuts can
    // keep their unmirrored positions. The eyes of character 0, at 54 to 104, land at 86 to 136.
    cairo_translate(cr, kBodyX + 160, kBodyY);
    cairo_scale(cr, -1, 1);
    // Copies a w x h piece from (sx, sy) of the sheet to (dx, dy). The clip keeps neighbouring
    // pieces out, and its own save and restore are needed because clips intersect: without them
    // the face parts would be limited by the cuts before.
    auto cut = [&](double sx, double sy, double w, double h, double dx, double dy) {
        cairo_save(cr);
        cairo_rectangle(cr, dx, dy, w, h);
        cairo_clip(cr);
        cairo_set_source_surface(cr, sheet, dx - sx, dy - sy);
        cairo_paint(cr);
        cairo_restore(cr);
    };
    // The body goes first because the face, eyes and mouth are laid over it, in that order.
    cut(bx, by, 160, 256, 0, 0);
    cut(bx, by + 256, 60, 20, f.faceX, f.faceY);
    cut(bx, by + 276, 50, 26, f.eyeX, f.eyeY);
    cut(bx, by + 302, 28, 16, f.mouthX, f.mouthY);
    cairo_restore(cr);

    // the foot fades into the night; no lettering, since side 1 shows the picture mirrored
    cairo_pattern_t* band = cairo_pattern_create_linear(0, 250, 0, 304);
    cairo_pattern_add_color_stop_rgba(band, 0, 0.02, 0.01, 0.06, 0);
    cairo_pattern_add_color_stop_rgba(band, 0.6, 0.02, 0.01, 0.06, 0.8);
    cairo_pattern_add_color_stop_rgba(band, 1, 0.02, 0.01, 0.06, 0.95);
    cairo_set_source(cr, band);
    cairo_rectangle(cr, 0, 250, 216, 54);
    cairo_fill(cr);
    cairo_pattern_destroy(band);
    uipaint::rule(cr, 20, 196, 292, 0.8);
    paint::glow(cr, 108, 291, 16, p.wingFore, 0.5);
    paint::butterfly(cr, 108, 291, 10, 1.0, p.wingFore, p.wingHind, kOutline);
    // a thin frame
    paint::set(cr, paint::mix(p.wingFore, uipaint::kGold, 0.5), 0.8);
    cairo_set_line_width(cr, 1);
    // With a line width of 1, half-pixel coordinates fill whole pixels, columns 1 and 214 and rows
    // 1 and 302, so the frame is sharp and leaves one pixel outside it.
    cairo_rectangle(cr, 1.5, 1.5, 213, 301);
    cairo_stroke(cr);
    return canvas;
}

// Draws the sheet in memory with the portrait code itself, so the title's figures match the
// portraits without reading a file. The caller owns the canvas and must keep it while its surface
// is in use.
std::unique_ptr<paint::Canvas> portraitSheet() {
    auto sheet = std::make_unique<paint::Canvas>(1024, 1024);
    characters::drawPortraitSheet(sheet->cr);
    cairo_surface_flush(sheet->surface);
    return sheet;
}

// Copies w x h texels from (sx, sy) to (x, y) without scaling.
void paste(cairo_t* cr, cairo_surface_t* src, double x, double y, double w, double h, double sx,
           double sy) {
    cairo_save(cr);
    cairo_rectangle(cr, x, y, w, h);
    cairo_clip(cr);
    // SOURCE replaces the target, alpha included, instead of blending over it. The clip matters
    // here, since an unclipped paint would overwrite the rest of the target as well.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, src, x - sx, y - sy);
    cairo_paint(cr);
    cairo_restore(cr);
}

}  // namespace

// The sheet is drawn once and shared by all the pictures. picture(k) is a place in the scene
// texture, and inBand turns it into a place in this file's own image.
void drawCharaPictures(cairo_t* cr) {
    const auto sheet = portraitSheet();
    for (int k = 0; k < characters::kCount; ++k) {
        const auto pic = characterPicture(k, sheet->surface);
        const Rect at = ui::inBand(ui::titleScene::picture(k), ui::titleScene::kCharaBand);
        paste(cr, pic->surface, at.left, at.top, at.width(), at.height(), 0, 0);
    }
}

// Cells are named by their place in the scene texture, as in drawCharaPictures, here moved into
// the band of backTitle09.png.
void drawTitle09(cairo_t* cr) {
    using namespace ui::titleScene;
    // the logo
    const Rect logo = ui::inBand(kLogo, kTitle09Band);
    clip(cr, logo);
    // a haze that fades out inside the cell, so no edge shows on the black band
    cairo_save(cr);
    cairo_translate(cr, logo.left + 108, logo.top + 34);
    // Stretches the round glow of radius 34 to 102 across. Centred at (108, 34), it spans columns
    // 6 to 210 and rows 0 to 68, inside the 216 x 72 logo.
    cairo_scale(cr, 3.0, 1.0);
    paint::glow(cr, 0, 0, 34, {0.45, 0.3, 0.8}, 0.28);
    cairo_restore(cr);
    paint::butterfly(cr, logo.left + 18, logo.top + 29, 13, 1.0, {1.0, 0.85, 0.3}, {0.6, 0.4, 1.0},
                     paint::kWhite);
    // Mirrors the first butterfly about column 108 with the two wing colours swapped.
    paint::butterfly(cr, logo.left + 198, logo.top + 29, 13, 1.0, {0.6, 0.4, 1.0}, {1.0, 0.85, 0.3},
                     paint::kWhite);
    uipaint::label(cr, "VELKO", logo.left + 108, logo.top + 29, style(34, kSerif), 140,
                   {1.0, 0.98, 0.85}, {0.88, 0.58, 0.18}, 2.5, {0.25, 0.12, 0.45});
    uipaint::label(cr, "蝶たちの夜想曲", logo.left + 108, logo.top + 60, style(12), 180,
                   paint::kWhite, paint::kWhite, 1.5);
    cairo_restore(cr);
    // the footer
    const Rect footer = ui::inBand(kFooter, kTitle09Band);
    clip(cr, footer);
    // One line mixes Latin and Japanese, so the style names two families, with IPAGothic second
    // for glyphs the first lacks.
    uipaint::label(cr, "VELKO  ― 蝶たちの夜想曲 ―   ver 1.00   © Velko team", footer.left + 172,
                   footer.top + 12, style(11, "DejaVu Sans, IPAGothic"), 330, paint::kWhite,
                   {0.85, 0.85, 0.95}, 1.2);
    cairo_restore(cr);
    // the sub-menus' captions
    static const char* japanese[6] = {"ストーリーモード", "練習モード", "対戦モード",
                                      "リプレイ",         "ランキング", "サウンドルーム"};
    static const char* latin[6] = {"STORY MODE", "PRACTICE", "VERSUS",
                                   "REPLAY",     "RANKING",  "SOUND ROOM"};
    for (int m = 0; m < 6; ++m) {
        const Rect c = ui::inBand(caption(m), kTitle09Band);
        clip(cr, c);
        paint::butterfly(cr, c.left + 16, c.top + 30, 10, 1.0, paint::bulletColour(m + 1),
                         paint::mix(paint::bulletColour(m + 1), paint::kWhite, 0.5), kOutline);
        uipaint::labelFrom(cr, latin[m], c.left + 34, c.top + 14, style(11, kSerif), 270,
                           uipaint::kPaleGold, uipaint::kGold, 1.4);
        uipaint::labelFrom(cr, japanese[m], c.left + 34, c.top + 35, style(26), 276, paint::kWhite,
                           uipaint::kPaleGold, 2.4);
        underline(cr, c.left + 30, c.left + 310, c.top + 52);
        cairo_restore(cr);
    }
    // backChara.png lies under this picture's rows 400..511: carry picture 2's texels there
    const auto sheet = portraitSheet();
    // The picture is drawn afresh, and its fixed seed makes it equal to the one in backChara.png,
    // so the two files join without a seam.
    const auto pic = characterPicture(2, sheet->surface);
    const Rect p2 = picture(2);
    const int overlap = p2.right - kTitle09Band.left;  // 18 columns
    const int rows = kTitle09Band.bottom - p2.top;     // 112 rows
    // Picture 2 reaches x = 658 while this band starts at 640, so its last 18 columns, from source
    // column 198 on, are repeated at row 400 here. Without this, loading backTitle09 after
    // backChara would wipe that strip out of the picture.
    paste(cr, pic->surface, 0, p2.top - kTitle09Band.top, overlap, rows, p2.width() - overlap, 0);
}

}  // namespace uiart

namespace uiart {

namespace {

// Paints cell of src into the w x h box at (x, y), mirrored when flip.
void quad(cairo_t* cr, cairo_surface_t* src, const Rect& cell, double x, double y, double w,
          double h, bool flip = false, double alpha = 1.0) {
    cairo_save(cr);
    // For a mirrored box the origin moves to its right edge and x then runs backwards. Picture 2
    // at x = 424 with width 216 starts at 640 and ends at 424.
    cairo_translate(cr, x + (flip ? w : 0), y);
    cairo_scale(cr, (flip ? -1 : 1) * w / cell.width(), h / cell.height());
    // The clip is in cell units because the scale is already applied. It keeps the neighbouring
    // cells of the texture out of the box.
    cairo_rectangle(cr, 0, 0, cell.width(), cell.height());
    cairo_clip(cr);
    cairo_set_source_surface(cr, src, -cell.left, -cell.top);
    cairo_paint_with_alpha(cr, alpha);
    cairo_restore(cr);
}

// The same as quad, but placed by its centre, as the menu positions are given.
void centred(cairo_t* cr, cairo_surface_t* src, const Rect& cell, double cx, double cy, double w,
             double h, bool flip = false, double alpha = 1.0) {
    quad(cr, src, cell, cx - w / 2, cy - h / 2, w, h, flip, alpha);
}

}  // namespace

// Builds the scene texture from the finished pictures and then places its cells on three screens,
// so a wrong cell or a bad overlap between the files becomes visible.
void drawTitlePreview(cairo_t* cr, cairo_surface_t* logoTitle, cairo_surface_t* backdrop,
                      cairo_surface_t* chara, cairo_surface_t* title09) {
    using namespace ui;
    // the scene texture as the title loads it: backdrop, then backChara, then backTitle09
    paint::Canvas scene(1024, 1024);
    paste(scene.cr, backdrop, 0, 0, 640, 304, 0, 0);
    paste(scene.cr, chara, 0, 400, 1024, 620, 0, 0);
    // This has to come last: it covers the right end of picture 2, and the strip copied by
    // drawTitle09 fills that gap.
    paste(scene.cr, title09, 640, 0, 384, 512, 0, 0);
    cairo_surface_flush(scene.surface);
    cairo_surface_t* tex = scene.surface;
    for (int screen = 0; screen < 3; ++screen) {
        cairo_save(cr);
        cairo_translate(cr, 320 * screen, 0);
        // The rest of the loop works in full 640 x 480 screen coordinates, and the scale brings
        // each screen to 320 x 240.
        cairo_scale(cr, 0.5, 0.5);
        cairo_rectangle(cr, 0, 0, 640, 480);
        cairo_clip(cr);
        paint::set(cr, paint::kBlack);
        cairo_paint(cr);
        quad(cr, tex, titleScene::kBackdrop, 0, 88, 640, 304);
        quad(cr, tex, titleScene::kFooter, 300, 460, 344, 24);
        if (screen == 0) {
            quad(cr, tex, titleScene::kLogo, 8, 12, 216, 72);
            for (int i = 0; i < 7; ++i) {
                const double push = i == 0 ? 10 : 0;  // the selected item stands out
                centred(cr, logoTitle, title::modeItem(i), 160 + 4 * i + push, 128 + 38 * i, 240,
                        36, false, i == 0 ? 1.0 : 0.7);
            }
            // Repeats the x of item 2, 160 + 4 * 2, without the push, as it is not the selected
            // one; 204 is its row, 128 + 38 * 2. The item's left edge is at 48, so the label
            // centre, 254, is item x 206, in the part modeItem leaves free.
            const double labelX = 160 + 4 * 2 + 86;
            centred(cr, logoTitle, title::versusLabel(1), labelX, 204, 64, 32);
            centred(cr, logoTitle, title::kArrow, labelX - 36, 204, 16, 16, true);
            centred(cr, logoTitle, title::kArrow, labelX + 36, 204, 16, 16);
        } else if (screen == 2) {
            // the practice set-up's stage step over the dimmed picture of the chosen heroine
            paint::set(cr, paint::kBlack, 0.5);
            cairo_rectangle(cr, 0, 88, 640, 304);
            cairo_fill(cr);
            quad(cr, tex, titleScene::kLogo, 408, 12, 216, 72);
            quad(cr, tex, titleScene::caption(1), 8, 16, 320, 56);
            quad(cr, tex, titleScene::picture(5), 0, 88, 216, 304, false, 0.6);
            for (int i = 0; i < 6; ++i) {
                // Item 1 is shown as chosen, its neighbours 0 and 2 dimmer, and 3 to 5 fainter
                // still.
                centred(cr, logoTitle, title::stageItem(i), 320, 119 + 48 * i, 160, 56, false,
                        i == 1 ? 1.0 : (i < 3 ? 0.7 : 0.3));
            }
        } else {
            paint::set(cr, paint::kBlack, 0.5);  // the set-up dims the backdrop to grey 128
            cairo_rectangle(cr, 0, 88, 640, 304);
            cairo_fill(cr);
            quad(cr, tex, titleScene::kLogo, 408, 12, 216, 72);
            quad(cr, tex, titleScene::caption(2), 8, 16, 320, 56);
            quad(cr, tex, titleScene::picture(0), 0, 88, 216, 304);
            // Mirrored and set against the right edge, 424 = 640 - 216, so the two heroines face
            // each other. This picture also spans both bands, so a bad join would show here.
            quad(cr, tex, titleScene::picture(2), 424, 88, 216, 304, true);
            for (int i = 0; i < 6; ++i) {
                centred(cr, logoTitle, title::characterItem(i), 320, 140 + 36 * i, 104, 32, false,
                        i == 0 ? 1.0 : 0.7);
            }
            for (int side = 0; side < 2; ++side) {
                const Point p = title::lifePanelCentre(side);
                centred(cr, logoTitle, title::kLifePanel, p.x, p.y, 160, 48);
                // Shows 5 icons on side 0 and 6 on side 1, which leaves some of the seven sockets
                // empty and in view.
                for (int j = 0; j < 5 + side; ++j) {
                    const Point c = title::lifeIconCentre(side, j);
                    centred(cr, logoTitle, title::lifeIcon(j), c.x, c.y, 18, 18);
                }
            }
        }
        cairo_restore(cr);
    }
}

}  // namespace uiart
