/*
 * Draws the pieces of interface pictures on a cairo context the caller owns, using the text,
 * colour and butterfly helpers of paint. Text goes through one chain: fitted measures repeatedly
 * to choose a size, label draws at that size, and labelFrom turns a left edge into the centre that
 * label wants. Plates and rims are built from roundedRect, which only adds a path, so the caller
 * fills, strokes or clips it. The drawing functions restore the cairo state they change, but
 * clipTo leaves one save open for its caller to undo.
 */
#include "ui_paint.h"

#include <pango/pangocairo.h>

#include <cmath>

namespace uipaint {

using paint::Rgb;

const Name& characterName(int k) {
    static const Name names[6] = {
        {"揚羽", "あげは", "AGEHA"},   {"瑠璃", "るり", "RURI"},    {"茜", "あかね", "AKANE"},
        {"月乃", "つきの", "TSUKINO"}, {"緋色", "ひいろ", "HIIRO"}, {"紫苑", "しおん", "SHION"},
    };
    // The last digit of k picks the name, wrapped over the six entries: 7 gives 1, 13 gives 3 and
    // 10 gives 0. Adding 6 keeps a negative k in range, so -1 gives 5.
    return names[((k % 10) % 6 + 6) % 6];
}

Ink measure(cairo_t* cr, const std::string& text, const paint::TextStyle& style) {
    // the same layout as paint::textPath, so the numbers match what it draws
    PangoLayout* layout = paint::textLayout(cr, text, style);
    PangoRectangle ink, logical;
    pango_layout_get_pixel_extents(layout, &ink, &logical);
    g_object_unref(layout);
    return {static_cast<double>(ink.x), static_cast<double>(ink.y), static_cast<double>(ink.width),
            static_cast<double>(ink.height)};
}

// Remeasures after each step. The size floor ends the loop, so a very long text can still come
// back wider than maxWidth.
paint::TextStyle fitted(cairo_t* cr, const std::string& text, paint::TextStyle style,
                        double maxWidth) {
    while (style.pixelSize > 6 && measure(cr, text, style).w > maxWidth) style.pixelSize -= 0.5;
    return style;
}

void label(cairo_t* cr, const std::string& text, double cx, double cy, paint::TextStyle style,
           double maxWidth, Rgb top, Rgb bottom, double rimWidth, Rgb rim) {
    style = fitted(cr, text, style, maxWidth);
    const Ink ink = measure(cr, text, style);
    cairo_save(cr);
    paint::textPath(cr, text, cx, cy, style);
    if (rimWidth > 0) {
        paint::set(cr, rim);
        // A stroke is centred on the outline, so twice the width leaves rimWidth outside the
        // letters; the fill below covers the inner half.
        cairo_set_line_width(cr, rimWidth * 2);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        // Keeps the path, which the gradient fill still needs.
        cairo_stroke_preserve(cr);
    }
    cairo_pattern_t* p = cairo_pattern_create_linear(0, cy - ink.h / 2, 0, cy + ink.h / 2);
    cairo_pattern_add_color_stop_rgb(p, 0, top.r, top.g, top.b);
    cairo_pattern_add_color_stop_rgb(p, 1, bottom.r, bottom.g, bottom.b);
    cairo_set_source(cr, p);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
    cairo_restore(cr);
}

double labelFrom(cairo_t* cr, const std::string& text, double left, double cy,
                 paint::TextStyle style, double maxWidth, Rgb top, Rgb bottom, double rimWidth,
                 Rgb rim) {
    // Fitting has to come before measuring, or w would belong to a larger text. The fitting inside
    // label then changes nothing.
    style = fitted(cr, text, style, maxWidth);
    const double w = measure(cr, text, style).w;
    label(cr, text, left + w / 2, cy, style, maxWidth, top, bottom, rimWidth, rim);
    // The rim is not counted: it reaches rimWidth further right.
    return left + w;
}

void roundedRect(cairo_t* cr, double x, double y, double w, double h, double r) {
    // Without this, cairo would join an existing current point to the first arc. The straight
    // sides come from the lines cairo adds between arcs.
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x + r, y + r, r, M_PI, 1.5 * M_PI);
    cairo_close_path(cr);
}

void window(cairo_t* cr, double x, double y, double w, double h, Rgb accent) {
    cairo_save(cr);
    // soft shadow, then the plate
    paint::set(cr, paint::kBlack, 0.35);
    roundedRect(cr, x + 3, y + 4, w - 4, h - 4, 12);
    cairo_fill(cr);
    cairo_pattern_t* plate = cairo_pattern_create_linear(0, y, 0, y + h);
    const Rgb top = paint::mix(kNight, accent, 0.35);
    const Rgb bottom = paint::mix(kNight, paint::kBlack, 0.4);
    cairo_pattern_add_color_stop_rgba(plate, 0, top.r, top.g, top.b, 0.92);
    cairo_pattern_add_color_stop_rgba(plate, 1, bottom.r, bottom.g, bottom.b, 0.92);
    cairo_set_source(cr, plate);
    roundedRect(cr, x + 1, y + 1, w - 4, h - 4, 11);
    cairo_fill(cr);
    cairo_pattern_destroy(plate);
    // a faint wing pattern inside, clipped to the plate
    cairo_save(cr);
    roundedRect(cr, x + 1, y + 1, w - 4, h - 4, 11);
    cairo_clip(cr);
    // The butterfly is drawn opaque into a group and faded once as a whole, so overlapping parts
    // don't show through each other.
    cairo_push_group(cr);
    paint::butterfly(cr, x + w / 2, y + h * 0.55, std::min(w, h) * 0.42, 1.0,
                     paint::mix(accent, paint::kWhite, 0.2), accent, accent);
    cairo_pop_group_to_source(cr);
    cairo_paint_with_alpha(cr, 0.08);
    cairo_restore(cr);
    // the rims
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    paint::set(cr, kGold, 0.95);
    cairo_set_line_width(cr, 2);
    // The 2 pixel stroke reaches 1 pixel outwards, to x + 1 with radius 11, exactly the plate's
    // edge.
    roundedRect(cr, x + 2, y + 2, w - 6, h - 6, 10);
    cairo_stroke(cr);
    paint::set(cr, kPaleGold, 0.45);
    cairo_set_line_width(cr, 1);
    // Two radii of 7 need w and h of at least 28 here.
    roundedRect(cr, x + 6, y + 6, w - 14, h - 14, 7);
    cairo_stroke(cr);
    // corner butterflies
    const double cx[2] = {x + 10, x + w - 14}, cy[2] = {y + 10, y + h - 14};
    // i % 2 picks the column and i / 2 the row, so i = 2 is bottom left.
    for (int i = 0; i < 4; ++i) {
        paint::butterfly(cr, cx[i % 2], cy[i / 2], 6, 1.0, kGold, paint::mix(accent, kGold, 0.5),
                         kOutline);
    }
    cairo_restore(cr);
}

void rule(cairo_t* cr, double x0, double x1, double y, double alpha) {
    cairo_save(cr);
    cairo_pattern_t* p = cairo_pattern_create_linear(x0, 0, x1, 0);
    cairo_pattern_add_color_stop_rgba(p, 0, kGold.r, kGold.g, kGold.b, 0);
    cairo_pattern_add_color_stop_rgba(p, 0.5, kGold.r, kGold.g, kGold.b, alpha);
    cairo_pattern_add_color_stop_rgba(p, 1, kGold.r, kGold.g, kGold.b, 0);
    cairo_set_source(cr, p);
    cairo_rectangle(cr, x0, y - 0.5, x1 - x0, 1);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
    const double m = (x0 + x1) / 2;
    paint::set(cr, kGold, alpha);
    cairo_move_to(cr, m, y - 3);
    cairo_line_to(cr, m + 3, y);
    cairo_line_to(cr, m, y + 3);
    cairo_line_to(cr, m - 3, y);
    cairo_close_path(cr);
    cairo_fill(cr);
    cairo_restore(cr);
}

// The caller must call cairo_restore to end the clip.
void clipTo(cairo_t* cr, double x, double y, double w, double h) {
    cairo_save(cr);
    cairo_rectangle(cr, x, y, w, h);
    cairo_clip(cr);
}

void whiteBlock(cairo_t* cr, int x, int y, int w, int h) {
    cairo_save(cr);
    // Replaces the texels, alpha included, instead of blending over them.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_rgba(cr, 1, 1, 1, 1);
    cairo_rectangle(cr, x, y, w, h);
    cairo_fill(cr);
    cairo_restore(cr);
}

}  // namespace uipaint
