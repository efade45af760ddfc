/*
 * Draws basic shapes and text onto a Cairo context that the caller owns. glow, butterfly and
 * centredText paint at once, while ellipse and textPath leave a path for the caller to fill or
 * stroke. Text goes from textLayout, which fixes font and rasterising options, through textPath,
 * which places it and records its font files in one process-wide set, to centredText, which paints
 * it.
 */
#include "paint.h"

#include <pango/pangofc-font.h>

#include <algorithm>
#include <cmath>

namespace paint {

// Wraps any index, negatives included, onto the eight colours: 9 gives 1 (orange), and -1 gives -1
// + 8 = 7 (white).
Rgb bulletColour(int i) {
    static const Rgb colours[8] = {
        {1.00, 0.22, 0.30}, {1.00, 0.55, 0.12}, {1.00, 0.88, 0.20}, {0.30, 0.95, 0.35},
        {0.20, 0.90, 1.00}, {0.30, 0.45, 1.00}, {0.78, 0.35, 1.00}, {0.92, 0.92, 1.00},
    };
    return colours[((i % 8) + 8) % 8];
}

void glow(cairo_t* cr, double cx, double cy, double r, Rgb c, double alpha) {
    cairo_pattern_t* p = cairo_pattern_create_radial(cx, cy, 0, cx, cy, r);
    cairo_pattern_add_color_stop_rgba(p, 0.0, 1, 1, 1, alpha);
    cairo_pattern_add_color_stop_rgba(p, 0.35, c.r, c.g, c.b, alpha);
    cairo_pattern_add_color_stop_rgba(p, 1.0, c.r, c.g, c.b, 0);
    cairo_set_source(cr, p);
    cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
}

void ellipse(cairo_t* cr, double cx, double cy, double rx, double ry) {
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    // Only the path is built under this scale; it is undone before the caller strokes, so the line
    // width stays even. Neither radius may be zero, as that scale puts the context into an error
    // state.
    cairo_scale(cr, rx, ry);
    // Stops the arc from being joined to an earlier point by a line; ring puts two ellipses in one
    // path this way.
    cairo_new_sub_path(cr);
    cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
    cairo_restore(cr);
}

namespace {

void wing(cairo_t* cr, double sx, double size, double spread, bool fore) {
    // one wing to the right of the body (sx = 1) or mirrored (sx = -1)
    cairo_new_path(cr);
    // Negative for the left side, so the x values below mirror and y stays put: size 10, spread
    // 0.5 and sx -1 give -5.
    const double w = size * spread * sx;
    if (fore) {
        cairo_move_to(cr, 0, -size * 0.05);
        cairo_curve_to(cr, w * 0.4, -size * 0.9, w * 1.1, -size * 0.85, w, -size * 0.35);
        cairo_curve_to(cr, w * 0.9, -size * 0.1, w * 0.4, size * 0.05, 0, size * 0.05);
    } else {
        cairo_move_to(cr, 0, size * 0.0);
        cairo_curve_to(cr, w * 0.8, size * 0.05, w * 0.9, size * 0.55, w * 0.55, size * 0.7);
        cairo_curve_to(cr, w * 0.3, size * 0.8, w * 0.1, size * 0.4, 0, size * 0.2);
    }
    cairo_close_path(cr);
}

}  // namespace

void butterfly(cairo_t* cr, double cx, double cy, double size, double spread, Rgb fore, Rgb hind,
               Rgb edge) {
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    for (int side = -1; side <= 1; side += 2) {
        wing(cr, side, size, spread, false);
        set(cr, hind);
        cairo_fill_preserve(cr);
        set(cr, edge);
        cairo_set_line_width(cr, std::max(0.6, size * 0.06));
        cairo_stroke(cr);
        wing(cr, side, size, spread, true);
        set(cr, fore);
        cairo_fill_preserve(cr);
        set(cr, edge);
        cairo_stroke(cr);
        // an eye spot on the fore wing
        set(cr, mix(fore, kWhite, 0.7), 0.9);
        // The added 0.3 keeps the spot's width above zero when the wings are nearly closed.
        ellipse(cr, side * size * spread * 0.55, -size * 0.45, size * 0.12 * spread + 0.3,
                size * 0.12);
        cairo_fill(cr);
    }
    set(cr, mix(edge, kBlack, 0.3));
    ellipse(cr, 0, size * 0.05, size * 0.07 + 0.4, size * 0.38);
    cairo_fill(cr);
    cairo_restore(cr);
}

namespace {

std::set<std::string>& fontFiles() {
    static std::set<std::string> files;
    return files;
}

// fontconfig picks the files, falling back silently to whatever font is installed
void noteFontFiles(PangoLayout* layout) {
    PangoLayoutIter* it = pango_layout_get_iter(layout);
    do {
        PangoLayoutRun* run = pango_layout_iter_get_run_readonly(it);
        // Pango yields a null run at a line's end; continue jumps to the loop condition, so the
        // iterator still advances.
        if (run == nullptr) continue;
        PangoFont* font = run->item->analysis.font;
        if (font == nullptr || !PANGO_IS_FC_FONT(font)) continue;
        FcChar8* file = nullptr;
        if (FcPatternGetString(pango_fc_font_get_pattern(PANGO_FC_FONT(font)), FC_FILE, 0, &file) ==
            FcResultMatch) {
            // The string belongs to the font's pattern, so it is copied here and not freed.
            fontFiles().insert(reinterpret_cast<const char*>(file));
        }
    } while (pango_layout_iter_next_run(it));
    pango_layout_iter_free(it);
}

}  // namespace

const std::set<std::string>& fontFilesUsed() { return fontFiles(); }

PangoLayout* textLayout(cairo_t* cr, const std::string& text, const TextStyle& style) {
    PangoLayout* layout = pango_cairo_create_layout(cr);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    pango_cairo_context_set_font_options(pango_layout_get_context(layout), options);
    cairo_font_options_destroy(options);
    PangoFontDescription* desc = pango_font_description_new();
    pango_font_description_set_family(desc, style.family);
    // Absolute sizes are in device units, so no DPI setting affects them; 16 becomes 16 * 1024
    // Pango units.
    pango_font_description_set_absolute_size(desc, style.pixelSize * PANGO_SCALE);
    pango_font_description_set_weight(desc, style.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_layout_set_font_description(layout, desc);
    pango_font_description_free(desc);
    pango_layout_set_text(layout, text.c_str(), -1);
    return layout;
}

void textPath(cairo_t* cr, const std::string& text, double cx, double cy, const TextStyle& style) {
    PangoLayout* layout = textLayout(cr, text, style);
    PangoRectangle ink, logical;
    pango_layout_get_pixel_extents(layout, &ink, &logical);
    noteFontFiles(layout);
    // Subtracting ink.x drops the blank before the ink: with cx 100, ink.x 2 and width 40, x is 78
    // and the ink covers 80 to 120.
    const double x = cx - ink.x - ink.width / 2.0;
    const double y =
        style.lineCentred ? cy - logical.y - logical.height / 2.0 : cy - ink.y - ink.height / 2.0;
    cairo_new_path(cr);
    cairo_move_to(cr, x, y);
    pango_cairo_layout_path(cr, layout);
    g_object_unref(layout);
}

void centredText(cairo_t* cr, const std::string& text, double cx, double cy, const TextStyle& style,
                 Rgb fill, double fillAlpha, Rgb outline, double outlineWidth) {
    cairo_save(cr);
    textPath(cr, text, cx, cy, style);
    if (outlineWidth > 0) {
        set(cr, outline, fillAlpha);
        // The stroke straddles the glyph edge and the fill then covers its inner half, so at full
        // alpha outlineWidth shows outside: 1.6 strokes 3.2.
        cairo_set_line_width(cr, outlineWidth * 2);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        cairo_stroke_preserve(cr);
    }
    set(cr, fill, fillAlpha);
    cairo_fill(cr);
    cairo_restore(cr);
}

// surface must stay declared before cr in the class: members initialise in declaration order, and
// cr is created from surface.
Canvas::Canvas(int w, int h)
    : surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h)),
      cr(cairo_create(surface)),
      width(w),
      height(h) {}

Canvas::~Canvas() {
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

}  // namespace paint
