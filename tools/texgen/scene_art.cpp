/*
 * Paints the shared pictures with cairo: the font sheet, the loading screen, the opening picture
 * and the magic circles. Each public function takes a context from its caller and lays its layers
 * back to front, so a later call covers an earlier one. Regions that share a picture are painted
 * under their own clip, held between cairo_save and cairo_restore. The helpers scatter stars,
 * flowers and butterflies from a paint::Noise with a fixed seed, so the order of the next() calls
 * decides where things land.
 */
#include "scene_art.h"

#include <cmath>
#include <string>

#include "characters.h"
#include "paint.h"

namespace scenes {

using paint::Rgb;

namespace {

constexpr Rgb kOutline{0.08, 0.06, 0.15};

// Latin glyphs come from DejaVu: Japanese fonts draw the backslash as a yen sign.
void glyphCells(cairo_t* cr, int x0, int y0, int cw, int ch, int first, int count, double size,
                const char* family) {
    paint::TextStyle style;
    style.family = family;
    style.pixelSize = size;
    style.lineCentred = true;
    style.bold = true;
    for (int i = 0; i < count; ++i) {
        const int code = first + i;
        // Cells run 32 to a row. In the small font '~' is i = 94, so col 30 and row 2 put its 16 x
        // 20 cell at (480, 40).
        const int col = i % 32, row = i / 32;
        // A single byte is valid UTF-8 only below code 128, so first + count must not pass 128.
        const std::string text(1, static_cast<char>(code));
        cairo_save(cr);
        // Stops a wide glyph or its outline from showing in the next cell. The save and restore go
        // with it, because cairo_clip can only narrow the current clip and the next cell would
        // otherwise have none left.
        cairo_rectangle(cr, x0 + col * cw, y0 + row * ch, cw, ch);
        cairo_clip(cr);
        paint::centredText(cr, text, x0 + col * cw + cw / 2.0, y0 + row * ch + ch / 2.0, style,
                           paint::kWhite, 1.0, kOutline, 1.2);
        cairo_restore(cr);
    }
}

void button(cairo_t* cr, double x, double y, const char* text) {
    cairo_save(cr);
    cairo_rectangle(cr, x, y, 64, 16);
    cairo_clip(cr);
    paint::set(cr, {0.25, 0.2, 0.45}, 0.85);
    // Inset by one pixel so that the 1 px stroke, half on each side of the path, stays inside the
    // clip. The fill preserves the path because the stroke uses it again.
    cairo_rectangle(cr, x + 1, y + 1, 62, 14);
    cairo_fill_preserve(cr);
    paint::set(cr, paint::kWhite, 0.9);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    paint::TextStyle style;
    style.pixelSize = 12;
    style.bold = true;
    paint::centredText(cr, text, x + 32, y + 8, style, paint::kWhite, 1.0, kOutline, 0);
    cairo_restore(cr);
}

void starField(cairo_t* cr, double w, double h, int count, uint32_t seed) {
    paint::Noise n(seed);
    for (int i = 0; i < count; ++i) {
        // Separate declarators are evaluated in order, so each star takes x, y, radius and then
        // opacity from the noise. One more next() here would move every star after the first.
        const double x = n.next() * w, y = n.next() * h, r = 0.4 + n.next() * 1.3;
        paint::set(cr, paint::kWhite, 0.3 + n.next() * 0.7);
        cairo_arc(cr, x, y, r, 0, 2 * M_PI);
        cairo_fill(cr);
    }
}

void skyGradient(cairo_t* cr, double w, double h, Rgb top, Rgb bottom) {
    // The gradient spans the full height, so h must match the area painted for the bottom colour
    // to be reached.
    cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, 0, h);
    cairo_pattern_add_color_stop_rgb(p, 0, top.r, top.g, top.b);
    cairo_pattern_add_color_stop_rgb(p, 1, bottom.r, bottom.g, bottom.b);
    cairo_set_source(cr, p);
    cairo_rectangle(cr, 0, 0, w, h);
    cairo_fill(cr);
    // Drops only this function's reference; the context holds its own while the pattern is its
    // source.
    cairo_pattern_destroy(p);
}

void flowers(cairo_t* cr, double w, double baseY, uint32_t seed) {
    paint::Noise n(seed);
    paint::set(cr, {0.04, 0.05, 0.10});
    // The ground is one closed shape that reaches 480 below baseY, so it fills the picture to its
    // lower edge. The caller must clip it.
    cairo_move_to(cr, 0, baseY + 480);
    // Grass tips every 16 pixels, 10 to 35 above baseY for noise from 0 to 1. A width of 1024
    // gives 65 tips, with the last exactly on the right edge; these draws come before those of the
    // flowers, so a new width also moves the flowers.
    for (double x = 0; x <= w; x += 16) {
        cairo_line_to(cr, x, baseY - 10 - 25 * n.next());
    }
    cairo_line_to(cr, w, baseY + 480);
    cairo_close_path(cr);
    cairo_fill(cr);
    for (int i = 0; i < 40; ++i) {
        const double x = n.next() * w, stem = 30 + n.next() * 90;
        paint::set(cr, {0.05, 0.08, 0.12});
        cairo_set_line_width(cr, 2);
        cairo_move_to(cr, x, baseY);
        // Control points 6 to the left and then 6 to the right bend the stem into a slight S. Its
        // foot at baseY lies below the grass tips, within the dark ground.
        cairo_curve_to(cr, x - 6, baseY - stem * 0.5, x + 6, baseY - stem * 0.7, x, baseY - stem);
        cairo_stroke(cr);
        const Rgb bloom = paint::bulletColour(static_cast<int>(n.next() * 8));
        paint::glow(cr, x, baseY - stem, 7 + n.next() * 5, paint::mix(bloom, paint::kBlack, 0.3),
                    0.7);
    }
}

void scatterButterflies(cairo_t* cr, double w, double h, int count, uint32_t seed) {
    paint::Noise n(seed);
    for (int i = 0; i < count; ++i) {
        // A valid character index only while next() stays below 1, since 1 would give kCount
        // itself.
        const int k = static_cast<int>(n.next() * characters::kCount);
        const characters::Palette p = characters::palette(k, false);
        const double x = n.next() * w, y = n.next() * h, s = 6 + n.next() * 14;
        // The faint glow goes first and reaches 1.6 times the butterfly's size, so it shows as a
        // halo around the wings.
        paint::glow(cr, x, y, s * 1.6, p.wingFore, 0.25);
        paint::butterfly(cr, x, y, s, 0.5 + n.next() * 0.5, p.wingFore, p.wingHind, p.wingEdge);
    }
}

}  // namespace

void drawFont(cairo_t* cr) {
    // the small font, space to '~', narrow enough for the menus' tight spacing
    glyphCells(cr, 0, 0, 16, 20, 32, 95, 15, "DejaVu Sans Condensed");
    // The regions must not overlap: the small font's three rows end at y 60, ten medium digits end
    // at x 160 where the buttons start, the cursor takes x 224 to 256, and the large digits run on
    // to x 496.
    glyphCells(cr, 0, 64, 16, 26, 48, 10, 22, "DejaVu Sans");    // medium digits
    glyphCells(cr, 256, 64, 24, 40, 48, 10, 36, "DejaVu Sans");  // large digits
    button(cr, 160, 64, "決定");
    button(cr, 160, 80, "取消");
    // the menu cursor: a small butterfly pointing right
    cairo_save(cr);
    cairo_rectangle(cr, 224, 64, 32, 26);
    cairo_clip(cr);
    paint::set(cr, {1.0, 0.85, 0.3});
    // An arrowhead with a notched tail, its tip at x 254 and its axis at y 77, the middle of the
    // 26 pixel cell.
    cairo_move_to(cr, 254, 77);
    cairo_line_to(cr, 236, 66);
    cairo_line_to(cr, 240, 77);
    cairo_line_to(cr, 236, 88);
    cairo_close_path(cr);
    cairo_fill_preserve(cr);
    paint::set(cr, kOutline);
    cairo_set_line_width(cr, 1.2);
    cairo_stroke(cr);
    paint::butterfly(cr, 232, 77, 8, 0.9, {1.0, 0.6, 0.8}, {1.0, 0.8, 0.9}, kOutline);
    cairo_restore(cr);
}

void drawLoading(cairo_t* cr) {
    // The gradient is opaque and covers the whole picture, so it has to come first.
    skyGradient(cr, 640, 480, {0.05, 0.04, 0.14}, {0.20, 0.10, 0.30});
    starField(cr, 640, 480, 260, 7);
    // a large butterfly of light in the middle
    paint::glow(cr, 320, 220, 200, {0.45, 0.3, 0.9}, 0.35);
    paint::butterfly(cr, 320, 230, 130, 1.0, {0.55, 0.45, 1.0}, {0.35, 0.6, 1.0}, {0.9, 0.9, 1.0});
    // Drawn after the large butterfly, so small ones may lie over it; the text comes last and
    // stays on top.
    scatterButterflies(cr, 640, 480, 24, 11);
    paint::TextStyle style;
    style.pixelSize = 28;
    style.bold = true;
    paint::centredText(cr, "読み込み中……", 500, 440, style, paint::kWhite, 0.95, kOutline, 2);
}

void drawOpening(cairo_t* cr) {
    // the backdrop: a night garden 1024 wide, so that the scroll never leaves it
    cairo_save(cr);
    // This clip keeps the ground in flowers() out of the logo and text area: with baseY 420 its
    // shape reaches y 900.
    cairo_rectangle(cr, 0, 0, 1024, 480);
    cairo_clip(cr);
    skyGradient(cr, 1024, 480, {0.02, 0.02, 0.10}, {0.18, 0.10, 0.28});
    // Stars end near y 360 and butterfly centres at y 340, above the highest grass tips at 420 -
    // 35 = 385.
    starField(cr, 1024, 360, 420, 3);
    paint::glow(cr, 760, 110, 70, {1.0, 0.95, 0.8}, 0.9);
    paint::set(cr, {1.0, 0.97, 0.88});
    // An opaque disc over the glow, which also hides the stars painted behind it.
    cairo_arc(cr, 760, 110, 38, 0, 2 * M_PI);
    cairo_fill(cr);
    scatterButterflies(cr, 1024, 340, 40, 5);
    flowers(cr, 1024, 420, 9);
    cairo_restore(cr);

    // the logo, 320 x 80 at (0, 512): the name in gold between two butterflies
    cairo_save(cr);
    cairo_rectangle(cr, 0, 512, 320, 80);
    cairo_clip(cr);
    paint::glow(cr, 160, 548, 110, {0.45, 0.3, 0.8}, 0.25);
    paint::butterfly(cr, 30, 548, 20, 1.0, {1.0, 0.85, 0.3}, {0.6, 0.4, 1.0}, {1, 1, 1});
    paint::butterfly(cr, 290, 548, 20, 1.0, {0.6, 0.4, 1.0}, {1.0, 0.85, 0.3}, {1, 1, 1});
    paint::TextStyle logo;
    logo.family = "DejaVu Serif";
    logo.pixelSize = 50;
    logo.bold = true;
    paint::textPath(cr, "VELKO", 160, 546, logo);
    paint::set(cr, {0.25, 0.12, 0.45});
    cairo_set_line_width(cr, 5);
    // Round joins keep the thick stroke from growing spikes at the sharp corners of the letters.
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    // The 5 px stroke lies half inside the letters. The gold fill then covers that half and leaves
    // a rim of 2.5 px outside, so the stroke must come first and keep the path.
    cairo_stroke_preserve(cr);
    // Runs in picture coordinates, not relative to the text, so it has to move along when the logo
    // does.
    cairo_pattern_t* gold = cairo_pattern_create_linear(0, 524, 0, 570);
    cairo_pattern_add_color_stop_rgb(gold, 0.0, 1.0, 0.98, 0.85);
    cairo_pattern_add_color_stop_rgb(gold, 0.5, 1.0, 0.82, 0.35);
    cairo_pattern_add_color_stop_rgb(gold, 1.0, 0.85, 0.55, 0.15);
    cairo_set_source(cr, gold);
    cairo_fill(cr);
    cairo_pattern_destroy(gold);
    paint::TextStyle sub;
    sub.pixelSize = 14;
    sub.bold = true;
    paint::centredText(cr, "蝶たちの夜想曲", 160, 582, sub, paint::kWhite, 0.95, kOutline, 1.5);
    cairo_restore(cr);

    // three lines, 640 x 48 each from y 604
    static const char* lines[3] = {
        "月が満ちる夜、六つの翅が庭にひらく。",
        "光の鱗粉は弾となり、想いを相手へ運ぶ。",
        "夜明けまで舞い続けるのは、誰の翅か。",
    };
    paint::TextStyle text;
    text.pixelSize = 26;
    for (int k = 0; k < 3; ++k) {
        // The bands start at y 604, 652 and 700, and the last ends at 748. The clip keeps a tall
        // glyph or its outline out of the next band.
        const double y = 604 + 48 * k;
        cairo_save(cr);
        cairo_rectangle(cr, 0, y, 640, 48);
        cairo_clip(cr);
        paint::centredText(cr, lines[k], 320, y + 24, text, paint::kWhite, 1.0, kOutline, 2);
        cairo_restore(cr);
    }
}

void drawMagicCircle(cairo_t* cr, int k) {
    const characters::Palette p = characters::palette(k, false);
    const Rgb c = paint::mix(p.wingFore, paint::kWhite, 0.35);
    for (int q = 0; q < 3; ++q) {
        // q = 0, 1 and 2 give the centres (128, 128), (384, 128) and (128, 384).
        const double cx = 128 + 256 * (q % 2), cy = 128 + 256 * (q / 2);
        cairo_save(cr);
        cairo_rectangle(cr, cx - 128, cy - 128, 256, 256);
        cairo_clip(cr);
        paint::glow(cr, cx, cy, 124, paint::mix(c, paint::kBlack, 0.4), 0.25);
        paint::set(cr, c, 0.95);
        cairo_set_line_width(cr, 3);
        if (q == 0) {
            // outer ring with ticks and butterflies between two circles
            cairo_arc(cr, cx, cy, 120, 0, 2 * M_PI);
            cairo_stroke(cr);
            cairo_arc(cr, cx, cy, 98, 0, 2 * M_PI);
            cairo_stroke(cr);
            cairo_set_line_width(cr, 1.5);
            for (int i = 0; i < 48; ++i) {
                const double a = i * 2 * M_PI / 48;
                // The ticks are 7.5 degrees apart. Every fourth one starts further in, which makes
                // twelve long ticks 30 degrees apart.
                const double r0 = i % 4 == 0 ? 100 : 110;
                cairo_move_to(cr, cx + r0 * std::cos(a), cy + r0 * std::sin(a));
                cairo_line_to(cr, cx + 118 * std::cos(a), cy + 118 * std::sin(a));
                cairo_stroke(cr);
            }
            for (int i = 0; i < 6; ++i) {
                // The offset of 15 degrees sets each butterfly midway between two long ticks, and
                // radius 109 is the middle of the circles at 98 and 120.
                const double a = i * M_PI / 3 + M_PI / 12;
                paint::butterfly(cr, cx + 109 * std::cos(a), cy + 109 * std::sin(a), 7, 1.0, c,
                                 p.wingHind, paint::kWhite);
            }
        } else if (q == 1) {
            // a six-pointed star in a ring
            cairo_arc(cr, cx, cy, 110, 0, 2 * M_PI);
            cairo_stroke(cr);
            for (int t = 0; t < 2; ++t) {
                cairo_new_path(cr);
                for (int i = 0; i < 3; ++i) {
                    // The first triangle starts at the top, as y grows downwards; the second is
                    // turned by 60 degrees, and the two make the star.
                    const double a = -M_PI / 2 + t * M_PI / 3 + i * 2 * M_PI / 3;
                    cairo_line_to(cr, cx + 108 * std::cos(a), cy + 108 * std::sin(a));
                }
                cairo_close_path(cr);
                cairo_stroke(cr);
            }
            // 54 is 108 * cos(60 degrees), the distance of a triangle's sides from the centre, so
            // this circle touches all six sides.
            cairo_arc(cr, cx, cy, 54, 0, 2 * M_PI);
            cairo_stroke(cr);
        } else {
            // petals of wing shapes around a small ring
            for (int i = 0; i < 8; ++i) {
                cairo_save(cr);
                cairo_translate(cr, cx, cy);
                cairo_rotate(cr, i * M_PI / 4);
                // Each petal spans radius 62 - 46 = 16 to 62 + 46 = 108, so its inner end meets
                // the small ring of radius 16. The path outlives cairo_restore, which only takes
                // back the rotation, and is stroked after it.
                paint::ellipse(cr, 62, 0, 46, 16);
                cairo_restore(cr);
                cairo_stroke(cr);
            }
            cairo_arc(cr, cx, cy, 16, 0, 2 * M_PI);
            cairo_stroke(cr);
        }
        cairo_restore(cr);
    }
}

}  // namespace scenes
