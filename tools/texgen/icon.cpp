/*
 * Paints the icon from back to front around the middle of a 64-unit square, so each layer covers
 * part of the one before: disc, glow, ring and, last of all, the butterfly.
 */
#include "icon.h"

#include <cmath>

#include "paint.h"

namespace icon {

void drawIcon(cairo_t* cr) {
    using paint::Rgb;
    constexpr double kCentre = 32;
    const Rgb night{0.10, 0.08, 0.22};
    const Rgb ring{0.95, 0.78, 0.35};
    paint::set(cr, night);
    cairo_arc(cr, kCentre, kCentre, 30, 0, 2 * M_PI);
    cairo_fill(cr);
    paint::glow(cr, kCentre, kCentre, 26, {0.55, 0.35, 0.85}, 0.6);
    paint::set(cr, ring);
    // Half the line's width lies outside radius 28, so the ring ends at 29.25, just within the
    // disc's 30.
    cairo_set_line_width(cr, 2.5);
    cairo_arc(cr, kCentre, kCentre, 28, 0, 2 * M_PI);
    cairo_stroke(cr);
    paint::butterfly(cr, kCentre, kCentre + 1, 17, 1.0, {0.92, 0.35, 0.55}, {0.98, 0.70, 0.40},
                     paint::kWhite);
}

}  // namespace icon
