// Drawing helpers of the interface pictures: measured and fitted labels, plates, window frames,
// and the characters' names.
#pragma once

#include <cairo.h>

#include <string>

#include "paint.h"

namespace uipaint {

inline constexpr paint::Rgb kOutline{0.08, 0.06, 0.15};  // the dark rim of every label
inline constexpr paint::Rgb kGold{1.0, 0.84, 0.40};
inline constexpr paint::Rgb kPaleGold{1.0, 0.96, 0.82};
inline constexpr paint::Rgb kNight{0.07, 0.05, 0.18};

// A character's name as the menus and the status panel show it.
struct Name {
    const char* kanji;
    const char* reading;
    const char* latin;
};
const Name& characterName(int k);

struct Ink {
    double x, y, w, h;
};
// The ink box of the text as textPath would place it at its own origin.
Ink measure(cairo_t* cr, const std::string& text, const paint::TextStyle& style);

// The style made smaller, in half pixels, until the text's ink fits maxWidth.
paint::TextStyle fitted(cairo_t* cr, const std::string& text, paint::TextStyle style,
                        double maxWidth);

// A label centred on (cx, cy) by its ink, filled with a vertical gradient from top to bottom
// colour, with a dark rim of rimWidth. The text shrinks to fit maxWidth.
void label(cairo_t* cr, const std::string& text, double cx, double cy, paint::TextStyle style,
           double maxWidth, paint::Rgb top, paint::Rgb bottom, double rimWidth,
           paint::Rgb rim = kOutline);
// The same with the ink's left edge at left; returns the ink's right edge.
double labelFrom(cairo_t* cr, const std::string& text, double left, double cy,
                 paint::TextStyle style, double maxWidth, paint::Rgb top, paint::Rgb bottom,
                 double rimWidth, paint::Rgb rim = kOutline);

void roundedRect(cairo_t* cr, double x, double y, double w, double h, double r);

// A window of the menus: a deep translucent plate, a gold double rim, small butterflies in the
// corners. accent tints the plate.
void window(cairo_t* cr, double x, double y, double w, double h, paint::Rgb accent);

// A thin gold rule with a diamond in the middle.
void rule(cairo_t* cr, double x0, double x1, double y, double alpha = 0.9);

// Clip to a cell for the duration of the callback-free block: save, rectangle, clip.
void clipTo(cairo_t* cr, double x, double y, double w, double h);

// A white, fully opaque block: the texels the game samples as plain white.
void whiteBlock(cairo_t* cr, int x, int y, int w, int h);

}  // namespace uipaint
