// Small drawing helpers over Cairo and Pango shared by every painter of the texture generator.
#pragma once

#include <cairo.h>
#include <pango/pangocairo.h>

#include <cstdint>
#include <set>
#include <string>

namespace paint {

struct Rgb {
    double r, g, b;
};

inline Rgb mix(Rgb a, Rgb b, double t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

inline void set(cairo_t* cr, Rgb c, double a = 1.0) { cairo_set_source_rgba(cr, c.r, c.g, c.b, a); }

inline constexpr Rgb kWhite{1, 1, 1};
inline constexpr Rgb kBlack{0, 0, 0};

// The bullet colours in atlas order (red, orange, yellow, green, cyan, blue, violet, white).
Rgb bulletColour(int i);

// A soft round light: solid core, fading rim.
void glow(cairo_t* cr, double cx, double cy, double r, Rgb c, double alpha = 1.0);

void ellipse(cairo_t* cr, double cx, double cy, double rx, double ry);

// A butterfly wing pair drawn around (cx, cy), spread 0..1 (1 = open, small = closed).
void butterfly(cairo_t* cr, double cx, double cy, double size, double spread, Rgb fore, Rgb hind,
               Rgb edge);

// Deterministic pseudo-random numbers for scattered details (never the clock).
class Noise {
public:
    explicit Noise(uint32_t seed) : state(seed ? seed : 1) {}
    double next() {
        state = static_cast<uint32_t>((static_cast<uint64_t>(state) * 48271u) % 2147483647u);
        return static_cast<double>(state) / 2147483647.0;
    }

private:
    uint32_t state;
};

// Text through Pango with fixed font options, so that every build rasterises it alike.
struct TextStyle {
    const char* family = "IPAGothic";
    double pixelSize = 16;
    bool bold = false;
    bool lineCentred = false;  // centre the line box vertically, so glyphs share a baseline
};

// The font files Pango has drawn text with so far: the textures depend on them.
const std::set<std::string>& fontFilesUsed();

// The layout textPath draws: grey antialiasing, no hinting, the style's font; unref it after.
PangoLayout* textLayout(cairo_t* cr, const std::string& text, const TextStyle& style);

// Sets the path of the text centred on (cx, cy), to be filled or stroked by the caller.
void textPath(cairo_t* cr, const std::string& text, double cx, double cy, const TextStyle& style);

// Draws text centred on (cx, cy) by its ink; fill, then an outline of outlineWidth when > 0.
void centredText(cairo_t* cr, const std::string& text, double cx, double cy, const TextStyle& style,
                 Rgb fill, double fillAlpha, Rgb outline, double outlineWidth);

// A new ARGB surface of that size, cleared to transparent, with its context.
struct Canvas {
    Canvas(int w, int h);
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;
    cairo_surface_t* surface;
    cairo_t* cr;
    int width, height;
};

}  // namespace paint
