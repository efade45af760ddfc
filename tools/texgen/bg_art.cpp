/*
 * Paints the background textures of five stages from code alone. pictures() returns a table that
 * ties each file name and size to a draw function taking a cairo context. Those functions either
 * compute each pixel from its (u, v) through fillPixels, or draw shapes with cairo in fixed pixel
 * coordinates, and some do the first and then the second. Seeds are fixed and no state outlives a
 * call, so a picture does not depend on which others were drawn before it. Tiling comes from noise
 * on a wrapped lattice and from shapes repeated by wrapped and wrappedX.
 */
#include "bg_art.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "bg_maps.h"
#include "paint.h"

namespace bgart {

using paint::Rgb;

namespace {

// ---------------------------------------------------------------- helpers

uint32_t hash(int x, int y, uint32_t seed) {
    // All arithmetic is unsigned, so overflow wraps in a defined way and negative coordinates are
    // fine. Changing a constant here changes every picture that uses noise.
    uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u +
                 seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}
// Keeps the low 24 bits and divides by 2^24, so the result can be 0 but never reaches 1.
double unit(int x, int y, uint32_t seed) { return (hash(x, y, seed) & 0xFFFFFF) / 16777216.0; }
// The % operator keeps the sign of i, hence the second round: wrap(-1, 4) goes -1, then 3, then 3.
// n must be above 0.
int wrap(int i, int n) { return ((i % n) + n) % n; }
// Eases t so that the slope is 0 at both ends; neighbouring noise cells then meet without a
// crease. 0.25 becomes 0.15625, and 0.5 stays 0.5.
double smooth(double t) { return t * t * (3 - 2 * t); }

// Value noise that repeats every px cells across and py down.
double noise(double x, double y, int px, int py, uint32_t seed) {
    const double fx = std::floor(x), fy = std::floor(y);
    const int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
    const double tx = smooth(x - fx), ty = smooth(y - fy);
    // Wrapping the corner indices makes the noise periodic. With px = 4 and x = 3.5 the corners
    // are columns 3 and 0, the same column 0 that x = 0 starts from.
    auto at = [&](int dx, int dy) { return unit(wrap(ix + dx, px), wrap(iy + dy, py), seed); };
    const double a = at(0, 0) + (at(1, 0) - at(0, 0)) * tx;
    const double b = at(0, 1) + (at(1, 1) - at(0, 1)) * tx;
    return a + (b - a) * ty;
}

// Octaves of noise over u, v in [0, 1): seamless in both directions.
double fbm(double u, double v, int px, int py, int octaves, uint32_t seed) {
    double sum = 0, amp = 0.5, norm = 0;
    for (int o = 0; o < octaves; ++o) {
        // Each octave doubles the cell counts, which stay whole numbers, so every octave still
        // closes on itself at u = 1. The seed moves on by 101 so that the octaves do not share
        // lattice values.
        sum += amp * noise(u * px, v * py, px, py, seed + static_cast<uint32_t>(o) * 101u);
        norm += amp;
        amp *= 0.5;
        px *= 2;
        py *= 2;
    }
    // Dividing by the weights used (0.9375 for four octaves) keeps the result in [0, 1) for any
    // count. With no octaves this would be 0 / 0, so octaves must be at least 1.
    return sum / norm;
}

double clamp01(double x) { return std::clamp(x, 0.0, 1.0); }

// Straight alpha: the colour is not yet multiplied by a. fillPixels does that when it stores the
// pixel.
struct Rgba {
    double r, g, b, a;
};
Rgba opaque(Rgb c) { return {c.r, c.g, c.b, 1}; }

// Sets every pixel from its centre's (u, v) in [0, 1), whatever the size or transform.
template <typename F>
void fillPixels(cairo_t* cr, F colour) {
    cairo_surface_t* s = cairo_get_target(cr);
    // cairo must finish pending drawing before the pixels are touched directly, and must be told
    // afterwards through mark_dirty, or later drawing could work from stale contents.
    cairo_surface_flush(s);
    const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
    const int stride = cairo_image_surface_get_stride(s);
    unsigned char* data = cairo_image_surface_get_data(s);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(data + static_cast<ptrdiff_t>(y) * stride);
        for (int x = 0; x < w; ++x) {
            const Rgba c = colour((x + 0.5) / w, (y + 0.5) / h);
            const double a = clamp01(c.a);
            // cairo's 32-bit format holds premultiplied colour. A channel of 0.8 at alpha 0.5 is
            // stored as 102, not 204; clamping v to 1 first keeps each channel from exceeding the
            // alpha byte.
            auto ch = [&](double v) {
                return static_cast<uint32_t>(std::lround(clamp01(v) * a * 255));
            };
            row[x] = (static_cast<uint32_t>(std::lround(a * 255)) << 24) | (ch(c.r) << 16) |
                     (ch(c.g) << 8) | ch(c.b);
        }
    }
    cairo_surface_mark_dirty(s);
}

// Draws fn nine times, a picture's width and height apart, so what crosses an edge comes back
// at the other: the picture tiles without a seam.
template <typename F>
void wrapped(cairo_t* cr, double w, double h, F fn) {
    // fn runs nine times and has to draw the same thing each time, so callers take their random
    // numbers before the call. It must also use up its path, because cairo_restore does not bring
    // back an earlier one.
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            cairo_save(cr);
            cairo_translate(cr, dx * w, dy * h);
            fn();
            cairo_restore(cr);
        }
    }
}

// The same across only, for pictures that tile sideways.
template <typename F>
void wrappedX(cairo_t* cr, double w, F fn) {
    for (int dx = -1; dx <= 1; ++dx) {
        cairo_save(cr);
        cairo_translate(cr, dx * w, 0);
        fn();
        cairo_restore(cr);
    }
}

// The same picture at half size: the "_low" textures keep the layout.
std::function<void(cairo_t*)> half(std::function<void(cairo_t*)> draw) {
    // The scale acts only on cairo's own drawing. fillPixels ignores it and fills the whole
    // smaller surface, so a function that does both still comes out right. The lambda holds its
    // own copy of draw.
    return [draw](cairo_t* cr) {
        cairo_scale(cr, 0.5, 0.5);
        draw(cr);
    };
}

struct Pt {
    double x, y;
};
// The same cubic that cairo_curve_to draws, so points computed here lie on the stroked vine: t = 0
// gives a and t = 1 gives d.
Pt bezier(Pt a, Pt b, Pt c, Pt d, double t) {
    const double u = 1 - t;
    return {u * u * u * a.x + 3 * u * u * t * b.x + 3 * u * t * t * c.x + t * t * t * d.x,
            u * u * u * a.y + 3 * u * u * t * b.y + 3 * u * t * t * c.y + t * t * t * d.y};
}

// A thorny vine along a cubic curve: dark outline, body, a lighter line, thorns either side.
void vine(cairo_t* cr, Pt a, Pt b, Pt c, Pt d, double width, Rgb body, Rgb thorn, int thorns,
          uint32_t seed) {
    auto path = [&] {
        cairo_move_to(cr, a.x, a.y);
        cairo_curve_to(cr, b.x, b.y, c.x, c.y, d.x, d.y);
    };
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    // Thorns are drawn before the body, so the strokes that follow cover their bases. They sit at
    // the middle of equal steps of t: four thorns stand at 0.125, 0.375, 0.625 and 0.875.
    for (int i = 0; i < thorns; ++i) {
        const double t = (i + 0.5) / thorns;
        // The direction of the curve is taken from a second point 0.01 further on, held at the
        // curve's end.
        const Pt p = bezier(a, b, c, d, t), q = bezier(a, b, c, d, std::min(1.0, t + 0.01));
        double tx = q.x - p.x, ty = q.y - p.y;
        const double len = std::hypot(tx, ty);
        // Coinciding points give no direction, and dividing by their distance would spoil the path
        // with NaN.
        if (len == 0) continue;
        tx /= len;
        ty /= len;
        const double side = (i % 2) ? 1 : -1;
        // The tangent turned by a quarter, flipped for every other thorn so that they alternate
        // sides.
        const double nx = -ty * side, ny = tx * side;
        // Reach is counted from the centre line: 1.1 to 1.6 widths, so 13.2 to 19.2 for a width of
        // 12, whose body ends at 6. It comes from the hash and not from a running generator, so
        // repeated copies of a vine get equal thorns.
        const double reach = width * (1.1 + 0.5 * unit(i, 7, seed));
        cairo_move_to(cr, p.x - tx * width * 0.35, p.y - ty * width * 0.35);
        cairo_line_to(cr, p.x + nx * reach + tx * width * 0.5, p.y + ny * reach + ty * width * 0.5);
        cairo_line_to(cr, p.x + tx * width * 0.35, p.y + ty * width * 0.35);
        cairo_close_path(cr);
        paint::set(cr, {0.05, 0.02, 0.06});
        cairo_set_line_width(cr, 2);
        cairo_stroke_preserve(cr);
        paint::set(cr, thorn);
        cairo_fill(cr);
    }
    path();
    paint::set(cr, {0.05, 0.02, 0.06});
    // Wider by 3 than the body stroked over it, which leaves a dark rim of 1.5 on either side.
    cairo_set_line_width(cr, width + 3);
    cairo_stroke(cr);
    path();
    paint::set(cr, body);
    cairo_set_line_width(cr, width);
    cairo_stroke(cr);
    path();
    paint::set(cr, paint::mix(body, paint::kWhite, 0.35), 0.7);
    cairo_set_line_width(cr, width * 0.25);
    cairo_stroke(cr);
}

// ---------------------------------------------------------------- stage 1

void seaPixels(cairo_t* cr) {
    fillPixels(cr, [](double u, double v) {
        // Waves stretched sideways, finer toward the horizon at the top.
        const double depth = std::sqrt(v);
        // The square root squeezes the rows near the top: v from 0 to 0.01 crosses as much depth,
        // 0.1 or two of the 20 cells, as v from 0.81 to 1.
        const double n = fbm(u, depth, 6, 20, 4, 11);
        const double m = fbm(u, depth, 16, 40, 2, 12);
        Rgb c = paint::mix({0.03, 0.12, 0.32}, {0.12, 0.38, 0.62}, n);
        // Glints start where the mixed noise passes 0.62 and are full from about 0.79.
        const double glint = clamp01((n * 0.6 + m * 0.4 - 0.62) * 6);
        c = paint::mix(c, {0.85, 0.95, 1.0}, glint * 0.8);
        // Haze is strongest at the top edge, 0.65, and down to about 0.04 halfway. It makes the
        // top and bottom rows differ, so this picture repeats only sideways.
        c = paint::mix(c, {0.68, 0.80, 0.92}, std::pow(1 - v, 4) * 0.65);
        return opaque(c);
    });
}

void cloud(cairo_t* cr) {
    // Transparent texels stay white, so filtering at the rim never greys the edge.
    paint::set(cr, paint::kWhite, 1.0 / 255);
    // Alpha 1/255 is the smallest step that 8 bits can hold. At alpha 0 the premultiplied colour
    // would be 0 as well, and the white would be lost.
    cairo_paint(cr);
    cairo_save(cr);
    // Stored upside down: the flat underside lies on the texture's top row.
    cairo_translate(cr, 0, 256);
    cairo_scale(cr, 1, -1);
    // The puffs are gathered in a group of their own, so that the shading further down sees only
    // their alpha and not the faint white already on the surface.
    cairo_push_group(cr);
    paint::Noise n(21);
    const double puffs[][3] = {{120, 170, 70}, {200, 130, 90}, {290, 120, 100}, {380, 150, 80},
                               {440, 185, 55}, {70, 195, 45},  {250, 175, 80},  {330, 185, 70}};
    for (const auto& p : puffs) {
        const double cx = p[0], cy = p[1], r = p[2];
        // The bright centre is moved up and to the left of the puff in drawing coordinates; the
        // flip above turns that into down and left in the stored texture.
        cairo_pattern_t* g = cairo_pattern_create_radial(cx - r * 0.25, cy - r * 0.3, 0, cx, cy, r);
        cairo_pattern_add_color_stop_rgba(g, 0.0, 1, 1, 1, 1);
        cairo_pattern_add_color_stop_rgba(g, 0.65, 0.97, 0.97, 1, 0.95);
        cairo_pattern_add_color_stop_rgba(g, 1.0, 0.93, 0.94, 0.98, 0);
        cairo_set_source(cr, g);
        cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
        cairo_fill(cr);
        cairo_pattern_destroy(g);
        for (int k = 0; k < 4; ++k) {  // small lumps on the rim
            const double a = n.next() * M_PI - M_PI, d = r * 0.8;
            paint::glow(cr, cx + std::cos(a) * d, cy + std::sin(a) * d, r * 0.35, {0.98, 0.98, 1.0},
                        0.6);
        }
    }
    // Shade the underside, keeping the shape.
    cairo_set_operator(cr, CAIRO_OPERATOR_ATOP);
    cairo_pattern_t* shade = cairo_pattern_create_linear(0, 60, 0, 240);
    cairo_pattern_add_color_stop_rgba(shade, 0, 1, 1, 1, 0);
    cairo_pattern_add_color_stop_rgba(shade, 1, 0.72, 0.74, 0.84, 0.7);
    cairo_set_source(cr, shade);
    cairo_paint(cr);
    cairo_pattern_destroy(shade);
    // Popping the group makes it the source and also ends the ATOP setting, since a group saves
    // and restores the drawing state. The mask below therefore lays the cloud normally over the
    // background.
    cairo_pop_group_to_source(cr);
    // Fades the cloud out between y 200 and 236, which the flip puts at texture rows 56 down to
    // 20. Past either end the gradient keeps its last value, so nothing of the cloud is left
    // beyond 236.
    cairo_pattern_t* mask = cairo_pattern_create_linear(0, 200, 0, 236);
    cairo_pattern_add_color_stop_rgba(mask, 0, 0, 0, 0, 1);
    cairo_pattern_add_color_stop_rgba(mask, 1, 0, 0, 0, 0);
    cairo_mask(cr, mask);
    cairo_pattern_destroy(mask);
    cairo_restore(cr);
}

void sun(cairo_t* cr) {
    paint::set(cr, paint::kBlack, 0);
    cairo_paint(cr);
    // Top left: the sun with faint rays.
    cairo_save(cr);
    cairo_rectangle(cr, 0, 0, 256, 256);
    cairo_clip(cr);
    // Sixteen rays 22.5 degrees apart, each 0.08 radians wide, which is about 10 pixels at the
    // tip. They end at 124, inside the 128 that the cell allows.
    for (int i = 0; i < 16; ++i) {
        const double a = i * M_PI / 8 + 0.1;
        cairo_move_to(cr, 128, 128);
        cairo_line_to(cr, 128 + std::cos(a - 0.04) * 124, 128 + std::sin(a - 0.04) * 124);
        cairo_line_to(cr, 128 + std::cos(a + 0.04) * 124, 128 + std::sin(a + 0.04) * 124);
        cairo_close_path(cr);
        cairo_pattern_t* g = cairo_pattern_create_radial(128, 128, 0, 128, 128, 124);
        cairo_pattern_add_color_stop_rgba(g, 0, 1, 0.95, 0.8, 0.5);
        cairo_pattern_add_color_stop_rgba(g, 1, 1, 0.8, 0.5, 0);
        cairo_set_source(cr, g);
        cairo_fill(cr);
        cairo_pattern_destroy(g);
    }
    cairo_pattern_t* g = cairo_pattern_create_radial(128, 128, 0, 128, 128, 127);
    cairo_pattern_add_color_stop_rgba(g, 0.00, 1, 1, 1, 1);
    cairo_pattern_add_color_stop_rgba(g, 0.16, 1, 0.98, 0.88, 1);
    cairo_pattern_add_color_stop_rgba(g, 0.22, 1, 0.9, 0.6, 0.7);
    cairo_pattern_add_color_stop_rgba(g, 0.50, 1, 0.75, 0.4, 0.22);
    cairo_pattern_add_color_stop_rgba(g, 1.00, 1, 0.6, 0.3, 0);
    cairo_set_source(cr, g);
    cairo_paint(cr);
    cairo_pattern_destroy(g);
    cairo_restore(cr);
    // Top right: a hexagonal ring.
    cairo_save(cr);
    cairo_translate(cr, 384, 128);
    // Three strokes on one path, 26, 17 and 8 wide and each more opaque, add up to a ring that is
    // brightest along its middle. The widest reaches 13 past the radius of 96 along a side, well
    // inside the cell.
    for (int pass = 0; pass < 3; ++pass) {
        for (int i = 0; i <= 6; ++i) {
            const double a = i * M_PI / 3 + M_PI / 6;
            if (i == 0)
                cairo_move_to(cr, std::cos(a) * 96, std::sin(a) * 96);
            else
                cairo_line_to(cr, std::cos(a) * 96, std::sin(a) * 96);
        }
        cairo_close_path(cr);
        paint::set(cr, {0.5, 0.9, 1.0}, 0.18 + pass * 0.12);
        cairo_set_line_width(cr, 26 - pass * 9);
        cairo_stroke(cr);
    }
    paint::glow(cr, 0, 0, 90, {0.4, 0.7, 1.0}, 0.15);
    cairo_restore(cr);
    // Bottom left: a soft disc.
    paint::glow(cr, 128, 384, 110, {0.6, 1.0, 0.5}, 0.55);
    // Bottom right: a rainbow ring with a butterfly's shadow in it.
    cairo_save(cr);
    cairo_translate(cr, 384, 384);
    const Rgb bands[] = {{1, 0.3, 0.3}, {1, 0.7, 0.3}, {1, 1, 0.4},
                         {0.4, 1, 0.5}, {0.4, 0.6, 1}, {0.7, 0.4, 1}};
    for (int i = 0; i < 6; ++i) {
        // Radii run from 104 down to 74 in steps of 6 while the stroke is 7 wide, so the bands
        // overlap by a pixel and leave no gaps.
        cairo_arc(cr, 0, 0, 104 - i * 6, 0, 2 * M_PI);
        paint::set(cr, bands[i], 0.35);
        cairo_set_line_width(cr, 7);
        cairo_stroke(cr);
    }
    paint::butterfly(cr, 0, 0, 60, 0.9, {1, 0.85, 0.6}, {1, 0.7, 0.5}, {1, 1, 1});
    cairo_restore(cr);
    cairo_save(cr);
    // Fainter as a whole; the clip keeps the other cells out of the unbounded operator.
    cairo_rectangle(cr, 256, 256, 256, 256);
    cairo_clip(cr);
    // DEST_IN multiplies what is already there by the source's alpha and draws no colour, so this
    // has to come after the ring and the butterfly.
    cairo_set_operator(cr, CAIRO_OPERATOR_DEST_IN);
    paint::set(cr, paint::kWhite, 0.55);
    cairo_paint(cr);
    cairo_restore(cr);
}

Rgba cloudMapPixel(double u, double v) {
    // 128 columns, one row of clouds each; image rows 0, 4 and 8 are the depth slots.
    const int column = static_cast<int>(u * 128);
    // Pixel centres make this exact on an image 12 rows high: row 3 gives 3.5, cut to 3, slot 0;
    // row 4 gives slot 1. All four rows of a slot hold the same values. The picture must stay 128
    // x 12 for columns and slots to match pixels.
    const int slot = static_cast<int>(v * 12) / 4;
    const bool cloud = unit(column, slot, 57) < (column < 10 ? 0.7 : 0.5);
    // Whole steps from 60 to 229, divided by 255 below, so fillPixels rounds back to exactly that
    // byte. Blue is the flag for a cloud, 255 or 0. Separate seeds keep the two independent.
    const double green = 60 + std::floor(unit(column, slot, 58) * 170);
    return {0, green / 255, cloud ? 1.0 : 0.0, 1};
}

// ---------------------------------------------------------------- stage 2

void forestGround(cairo_t* cr) {
    fillPixels(cr, [](double u, double v) {
        const double n = fbm(u, v, 4, 4, 5, 31);
        const double moss = fbm(u, v, 3, 3, 3, 32);
        Rgb c = paint::mix({0.16, 0.11, 0.06}, {0.34, 0.24, 0.12}, n);
        // Moss begins where its noise passes 0.45 and is full from about 0.78.
        c = paint::mix(c, {0.22, 0.34, 0.10}, clamp01((moss - 0.45) * 3));
        return opaque(c);
    });
    paint::Noise n(33);
    for (int i = 0; i < 60; ++i) {
        // Position, angle, size and colour are all drawn before wrapped runs. Inside the lambda,
        // each of the nine copies would get other values and a leaf crossing an edge would not
        // continue on the far side.
        const double x = n.next() * 256, y = n.next() * 256, a = n.next() * M_PI;
        const double s = 5 + n.next() * 6;
        const Rgb c = paint::mix({0.55, 0.30, 0.08}, {0.35, 0.42, 0.10}, n.next());
        wrapped(cr, 256, 256, [&] {
            cairo_save(cr);
            cairo_translate(cr, x, y);
            cairo_rotate(cr, a);
            paint::ellipse(cr, 0, 0, s, s * 0.45);
            paint::set(cr, c, 0.85);
            cairo_fill(cr);
            cairo_move_to(cr, -s, 0);
            cairo_line_to(cr, s, 0);
            paint::set(cr, {0.1, 0.07, 0.03}, 0.6);
            cairo_set_line_width(cr, 0.8);
            cairo_stroke(cr);
            cairo_restore(cr);
        });
    }
}

// A round crown of leaf clusters inside the ellipse around (cx, cy); nothing below maxY.
void crown(cairo_t* cr, double cx, double cy, double rx, double ry, double maxY, uint32_t seed) {
    cairo_save(cr);
    // The flat lower limit matters: trees() counts on the crown ending at maxY exactly, whatever
    // the blobs do.
    cairo_rectangle(cr, cx - rx - 20, 0, 2 * rx + 40, maxY);
    cairo_clip(cr);
    paint::Noise n(seed);
    struct Blob {
        double x, y, r;
    };
    std::vector<Blob> blobs;
    for (int i = 0; i < 46; ++i) {
        // The square root spreads the centres evenly over the area; without it they would crowd in
        // the middle. The factor 0.78 leaves room for a blob's own radius.
        const double a = n.next() * 2 * M_PI, d = std::sqrt(n.next()) * 0.78;
        const double r = 26 + n.next() * 22;
        blobs.push_back({cx + std::cos(a) * rx * d, cy + std::sin(a) * ry * d, r});
    }
    // All outlines come first and all fills after, so the dark rim survives only around the joined
    // shape and not between one blob and the next.
    for (const Blob& b : blobs) {  // outline
        cairo_arc(cr, b.x, b.y, b.r + 3, 0, 2 * M_PI);
        paint::set(cr, {0.03, 0.08, 0.04});
        cairo_fill(cr);
    }
    for (const Blob& b : blobs) {
        // Lit from the upper left.
        const double light = clamp01(0.5 - (b.x - cx) / rx * 0.3 - (b.y - cy) / ry * 0.4);
        cairo_pattern_t* g =
            cairo_pattern_create_radial(b.x - b.r * 0.3, b.y - b.r * 0.35, 0, b.x, b.y, b.r);
        const Rgb base = paint::mix({0.07, 0.22, 0.09}, {0.25, 0.50, 0.18}, light);
        cairo_pattern_add_color_stop_rgb(g, 0, base.r + 0.12, base.g + 0.15, base.b + 0.06);
        cairo_pattern_add_color_stop_rgb(g, 1, base.r * 0.7, base.g * 0.7, base.b * 0.7);
        cairo_set_source(cr, g);
        cairo_arc(cr, b.x, b.y, b.r, 0, 2 * M_PI);
        cairo_fill(cr);
        cairo_pattern_destroy(g);
    }
    cairo_restore(cr);
}

void trunk(cairo_t* cr, double left, double right, double top, double bottom) {
    // The top is narrower by 12% of the width on each side: a trunk from 323 to 373 runs from 329
    // to 367 up there.
    const double flare = (right - left) * 0.12;
    cairo_move_to(cr, left + flare, top);
    cairo_line_to(cr, right - flare, top);
    cairo_line_to(cr, right, bottom);
    cairo_line_to(cr, left, bottom);
    cairo_close_path(cr);
    cairo_pattern_t* g = cairo_pattern_create_linear(left, 0, right, 0);
    cairo_pattern_add_color_stop_rgb(g, 0, 0.30, 0.20, 0.12);
    cairo_pattern_add_color_stop_rgb(g, 0.4, 0.45, 0.32, 0.20);
    cairo_pattern_add_color_stop_rgb(g, 1, 0.18, 0.11, 0.06);
    cairo_set_source(cr, g);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(g);
    paint::set(cr, {0.08, 0.05, 0.03});
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
    // Seeded from the trunk's own place, so the two trees differ in bark while each stays the same
    // from run to run.
    paint::Noise n(static_cast<uint32_t>(left * 7 + top));
    for (int i = 0; i < 10; ++i) {  // bark
        const double x = left + 6 + n.next() * (right - left - 12),
                     y = top + n.next() * (bottom - top - 30);
        cairo_move_to(cr, x, y);
        cairo_line_to(cr, x + (n.next() - 0.5) * 4, y + 14 + n.next() * 16);
        paint::set(cr, {0.12, 0.08, 0.04}, 0.8);
        cairo_set_line_width(cr, 1.5);
        cairo_stroke(cr);
    }
}

void trees(cairo_t* cr) {
    // Tree A upright: crown in x 184-512 y 0-264, trunk in x 320-376 y 264-456.
    trunk(cr, 323, 373, 200, 456);
    crown(cr, 348, 128, 150, 112, 248, 41);
    paint::butterfly(cr, 300, 70, 26, 0.8, {0.95, 0.6, 0.9}, {0.8, 0.45, 0.85}, {0.2, 0.05, 0.2});
    // Tree B turned by 180 degrees: drawn upright, crown in 0-304 x 0-264, trunk at 152-200.
    cairo_save(cr);
    cairo_translate(cr, 304, 512);
    // Negating both axes is a half turn, not a mirror image: the crown's centre (160, 128) lands
    // at (144, 384). The light on tree B turns with it.
    cairo_scale(cr, -1, -1);
    trunk(cr, 155, 197, 200, 456);
    crown(cr, 160, 128, 138, 108, 248, 42);
    paint::butterfly(cr, 210, 90, 22, 0.7, {1.0, 0.85, 0.4}, {0.95, 0.65, 0.3}, {0.25, 0.12, 0.02});
    cairo_restore(cr);
    // Where the two crowns' rectangles meet stays empty.
    cairo_save(cr);
    // Tree A's crown stops at row 248, and tree B's at 512 - 248 = 264, so only these 16 rows lie
    // between them. CLEAR touches just the filled rectangle, which misses both trunks.
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    cairo_rectangle(cr, 184, 248, 120, 16);
    cairo_fill(cr);
    cairo_restore(cr);
}

// ---------------------------------------------------------------- stage 3

void thornGround(cairo_t* cr) {
    fillPixels(cr, [](double u, double v) {
        const double n = fbm(u, v, 6, 6, 5, 51);
        // Distance of the noise from 0.5. It is 0 along thin contour lines, and those become the
        // dark cracks: strength 0.9 on the line, gone at a distance of 0.03.
        const double ridge = std::fabs(fbm(u, v, 4, 4, 3, 52) - 0.5);
        Rgb c = paint::mix({0.22, 0.12, 0.12}, {0.45, 0.30, 0.24}, n);
        c = paint::mix(c, {0.10, 0.05, 0.06}, clamp01((0.03 - ridge) * 30));
        c = paint::mix(c, {0.30, 0.32, 0.16}, clamp01((fbm(u, v, 3, 3, 2, 53) - 0.6) * 3) * 0.6);
        return opaque(c);
    });
}

void backWall(cairo_t* cr) {
    fillPixels(cr, [](double u, double v) {
        // Rows are counted on a scale of 512 whatever the surface's height. The first 360 hold 15
        // courses of stone, the next 64 mist, and the rest is transparent.
        const double y = v * 512;
        if (y < 360) {
            // Stone courses 24 rows high, blocks 32 across, every other course half a block on.
            const int course = static_cast<int>(y / 24);
            const double bx = u * 16 + (course % 2) * 0.5;
            const int block = static_cast<int>(std::floor(bx));
            const double fx = bx - block, fy = y / 24 - course;
            const bool mortar = fx < 0.06 || fy < 0.1;
            const double n = fbm(u, v, 8, 8, 4, 61);
            // In shifted courses the last half block has index 16, which wraps to 0: it shares its
            // tint with the half block at the left edge, and together they make one stone across
            // the seam.
            const double tint = unit(wrap(block, 16), course, 62);
            Rgb c = paint::mix({0.26, 0.22, 0.32}, {0.44, 0.38, 0.50}, 0.4 * n + 0.6 * tint);
            c = paint::mix(c, {0.20, 0.30, 0.16},
                           clamp01((fbm(u, v, 4, 6, 3, 63) - 0.55) * 4) * 0.7);
            if (mortar) c = paint::mix(c, {0.08, 0.06, 0.10}, 0.8);
            // Darker toward the top, where the wall rises out of the light.
            c = paint::mix(c, {0.05, 0.03, 0.08}, std::pow(1 - y / 344, 3) * 0.6);
            return opaque(c);
        }
        if (y < 424) {
            // The mist along the wall's foot: clear at its top, thick at the ground line.
            const double t = (y - 360) / 64;
            // Rises from 0 at row 360 to its peak near row 387 and is back at 0 near row 413. The
            // min holds the sine there, since beyond it the sine would turn negative and pow with
            // 1.3 would give NaN.
            const double body = std::pow(std::sin(M_PI * std::min(1.0, t * 1.2)), 1.3);
            const double n = fbm(u, t, 8, 2, 3, 64);
            return Rgba{0.80, 0.74, 0.88, clamp01(body * (0.65 + 0.35 * n))};
        }
        return Rgba{0.80, 0.74, 0.88, 0};
    });
}

void thorns(cairo_t* cr) {
    // Each vine ends where its next copy begins, heading the same way: endless vines.
    paint::Noise n(71);
    // Offsets from a vine's start to its end. Each is 0 or a whole picture width or height either
    // way, which puts the end on the start of a neighbouring copy. The last two run diagonally and
    // so need the corner copies of wrapped.
    const double runs[6][2] = {{0, 512}, {512, 0}, {0, 512}, {512, 0}, {512, 512}, {-512, 512}};
    for (int i = 0; i < 6; ++i) {
        // Braces fix the order of the two draws from left to right; as plain function arguments
        // the order would be up to the compiler.
        const Pt a{n.next() * 512, n.next() * 512};
        const Pt d{a.x + runs[i][0], a.y + runs[i][1]};
        const Pt pull{(n.next() - 0.5) * 420, (n.next() - 0.5) * 420};
        const Pt b{a.x + runs[i][0] * 0.3 + pull.x, a.y + runs[i][1] * 0.3 + pull.y};
        // Mirrors b: both b - a and d - c equal 0.3 of the run plus pull. The curve thus leaves
        // and arrives in the same direction, and the join shows no kink.
        const Pt c{d.x - runs[i][0] * 0.3 - pull.x, d.y - runs[i][1] * 0.3 - pull.y};
        const double width = 11 + n.next() * 6;
        const Rgb body = paint::mix({0.20, 0.08, 0.22}, {0.18, 0.25, 0.10}, n.next());
        wrapped(cr, 512, 512, [&] {
            vine(cr, a, b, c, d, width, body, {0.55, 0.12, 0.25}, 22, static_cast<uint32_t>(i));
        });
    }
}

// One 64-pixel chip: the vine runs between the two edge midpoints its shape names.
void chipCell(cairo_t* cr, int column, int row) {
    cairo_save(cr);
    cairo_translate(cr, column * 64, row * 64);
    // Vines run 4 pixels past the cell and are cut off here, so their round ends stay hidden and
    // the stroke reaches the edge at full width.
    cairo_rectangle(cr, 0, 0, 64, 64);
    cairo_clip(cr);
    // Rows pair up: 0 and 1 hold the ball and straight pieces, 2 and 3 the elbows, and the odd row
    // of each pair takes the second colouring.
    const bool variant = row % 2 == 1;
    const Rgb body = variant ? Rgb{0.30, 0.10, 0.30} : Rgb{0.24, 0.16, 0.10};
    const Rgb thorn = variant ? Rgb{0.85, 0.20, 0.40} : Rgb{0.90, 0.35, 0.20};
    const uint32_t seed = static_cast<uint32_t>(column + row * 4);
    if (row < 2 && column == 0) {
        // Thorn ball: a disc of radius 20 with spikes.
        for (int i = 0; i < 10; ++i) {
            // Ten spikes 36 degrees apart. Their bases at radius 16 are covered by the disc of 20
            // drawn afterwards, and their tips at 30 stay inside the 32 the cell allows.
            const double a = i * M_PI / 5 + (variant ? 0.3 : 0);
            cairo_move_to(cr, 32 + std::cos(a - 0.3) * 16, 32 + std::sin(a - 0.3) * 16);
            cairo_line_to(cr, 32 + std::cos(a) * 30, 32 + std::sin(a) * 30);
            cairo_line_to(cr, 32 + std::cos(a + 0.3) * 16, 32 + std::sin(a + 0.3) * 16);
            cairo_close_path(cr);
            paint::set(cr, thorn);
            cairo_fill_preserve(cr);
            paint::set(cr, {0.05, 0.02, 0.06});
            cairo_set_line_width(cr, 1.5);
            cairo_stroke(cr);
        }
        cairo_arc(cr, 32, 32, 20, 0, 2 * M_PI);
        cairo_pattern_t* g = cairo_pattern_create_radial(26, 25, 2, 32, 32, 20);
        cairo_pattern_add_color_stop_rgb(g, 0, body.r + 0.35, body.g + 0.3, body.b + 0.3);
        cairo_pattern_add_color_stop_rgb(g, 1, body.r, body.g, body.b);
        cairo_set_source(cr, g);
        cairo_fill_preserve(cr);
        cairo_pattern_destroy(g);
        paint::set(cr, {0.05, 0.02, 0.06});
        cairo_set_line_width(cr, 2);
        cairo_stroke(cr);
    } else if (row < 2) {
        if (column == 3) {
            vine(cr, {-4, 32}, {20, 26}, {44, 38}, {68, 32}, 12, body, thorn, 4, seed);
        } else {
            // Columns 1 and 2 are both upright pieces, swaying in opposite directions. Both cross
            // the edges at x = 32, so they can be stacked in any order.
            const double bend = column == 1 ? 6 : -6;
            vine(cr, {32, -4}, {32 + bend, 20}, {32 - bend, 44}, {32, 68}, 12, body, thorn, 4,
                 seed);
        }
    } else {
        // Elbows, by the corner their arc turns about: right+up, up+left, left+down, down+right.
        const Pt ends[4][2] = {
            {{68, 32}, {32, -4}}, {{32, -4}, {-4, 32}}, {{-4, 32}, {32, 68}}, {{32, 68}, {68, 32}}};
        const Pt corner[4] = {{64, 0}, {0, 0}, {0, 64}, {64, 64}};
        const Pt a = ends[column][0], d = ends[column][1], k = corner[column];
        // Control points pull toward the cell's centre, so the curve passes near it.
        const Pt b{a.x + (32 - k.x) * 0.2 + (32 - a.x) * 0.4,
                   a.y + (32 - k.y) * 0.2 + (32 - a.y) * 0.4};
        const Pt c{d.x + (32 - k.x) * 0.2 + (32 - d.x) * 0.4,
                   d.y + (32 - k.y) * 0.2 + (32 - d.y) * 0.4};
        vine(cr, a, b, c, d, 12, body, thorn, 4, seed);
    }
    cairo_restore(cr);
}

void chips(cairo_t* cr) {
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) chipCell(cr, column, row);
    }
}

// ---------------------------------------------------------------- stage 4

void meadow(cairo_t* cr) {
    fillPixels(cr, [](double u, double v) {
        // Far hills: a ridge line of whole waves across, so it repeats exactly.
        const double x = u * 2 * M_PI;
        // The factors of x must stay whole numbers, or the line would jump where the right edge
        // meets the left. The ridge stays between 0.405 and 0.595 and the nearer one between 0.58
        // and 0.70.
        const double ridge = 0.50 + 0.05 * std::sin(x * 2 + 1) + 0.03 * std::sin(x * 5 + 2) +
                             0.015 * std::sin(x * 11);
        const double nearRidge = 0.64 + 0.04 * std::sin(x * 3 + 4) + 0.02 * std::sin(x * 7 + 1);
        if (v < ridge) {
            const double cloud = fbm(u, v, 4, 3, 4, 81);
            Rgb c = paint::mix({0.50, 0.52, 0.58}, {0.78, 0.79, 0.82}, v / ridge);
            c = paint::mix(c, {0.88, 0.88, 0.90}, clamp01((cloud - 0.5) * 2) * 0.5);
            return opaque(c);
        }
        if (v < nearRidge) {
            const double n = fbm(u, v, 8, 8, 3, 82);
            return opaque(paint::mix({0.32, 0.40, 0.38}, {0.40, 0.48, 0.42}, n));
        }
        const double n = fbm(u, v, 8, 8, 5, 83);
        // 0 at the near ridge and 1 at the bottom row. nearRidge is at most 0.70, so the divisor
        // never comes near 0.
        const double t = (v - nearRidge) / (1 - nearRidge);
        Rgb c = paint::mix({0.28, 0.45, 0.16}, {0.20, 0.36, 0.10}, t);
        c = paint::mix(c, {0.45, 0.58, 0.22}, n * 0.5);
        return opaque(c);
    });
    paint::Noise n(84);
    for (int i = 0; i < 260; ++i) {
        const double x = n.next() * 512, y = 340 + n.next() * 170;
        const Rgb c = n.next() < 0.5 ? Rgb{0.95, 0.85, 0.95} : Rgb{0.95, 0.90, 0.40};
        // Blossoms grow toward the viewer: radius about 1.2 at y 340 and 4 at y 510.
        const double r = 1 + (y - 330) / 60;
        wrappedX(cr, 512, [&] {
            cairo_arc(cr, x, y, r, 0, 2 * M_PI);
            paint::set(cr, c, 0.9);
            cairo_fill(cr);
        });
    }
    for (int i = 0; i < 6; ++i) {
        const double x = n.next() * 512, y = 360 + n.next() * 120;
        wrappedX(cr, 512, [&] {
            paint::butterfly(cr, x, y, 10, 0.8, {1.0, 0.75, 0.95}, {0.9, 0.6, 0.9},
                             {0.2, 0.1, 0.2});
        });
    }
}

void flower(cairo_t* cr) {
    // Stalk in x 136-168 from y 200 down, with two narrow leaves.
    cairo_rectangle(cr, 146, 180, 12, 332);
    cairo_pattern_t* g = cairo_pattern_create_linear(146, 0, 158, 0);
    cairo_pattern_add_color_stop_rgb(g, 0, 0.20, 0.45, 0.15);
    cairo_pattern_add_color_stop_rgb(g, 1, 0.10, 0.28, 0.08);
    cairo_set_source(cr, g);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
    // One leaf to each side, the left from y 330 and the right from y 410, both ending 90 higher.
    // Two curves go out to the tip and back, closing the shape.
    for (int side = -1; side <= 1; side += 2) {
        const double y = side < 0 ? 330 : 410;
        cairo_move_to(cr, 152, y);
        cairo_curve_to(cr, 152 + side * 14, y - 30, 152 + side * 16, y - 60, 152 + side * 10,
                       y - 90);
        cairo_curve_to(cr, 152 + side * 4, y - 60, 152 + side * 2, y - 30, 152, y);
        paint::set(cr, {0.22, 0.50, 0.18});
        cairo_fill(cr);
    }
    // Bloom in x 8-312 y 8-200: petals round a golden heart, a butterfly resting on it.
    const double cx = 152, cy = 108;
    for (int layer = 0; layer < 2; ++layer) {
        for (int i = 0; i < 8; ++i) {
            // The second layer is turned by 22.5 degrees, half a step, so its shorter petals fall
            // between those of the first.
            const double a = i * M_PI / 4 + layer * M_PI / 8;
            const double len = layer == 0 ? 92 : 70, wid = layer == 0 ? 40 : 32;
            cairo_save(cr);
            cairo_translate(cr, cx + std::cos(a) * len * 0.5, cy + std::sin(a) * len * 0.5 * 0.95);
            cairo_rotate(cr, a);
            paint::ellipse(cr, 0, 0, len * 0.62, wid);
            // The petal is already turned to its angle, so this gradient along x runs from dark at
            // the heart to light at the tip.
            cairo_pattern_t* p = cairo_pattern_create_linear(-len * 0.6, 0, len * 0.6, 0);
            const Rgb inner = layer == 0 ? Rgb{0.85, 0.40, 0.65} : Rgb{0.95, 0.60, 0.80};
            cairo_pattern_add_color_stop_rgb(p, 0, inner.r * 0.7, inner.g * 0.6, inner.b * 0.7);
            cairo_pattern_add_color_stop_rgb(p, 1, std::min(1.0, inner.r + 0.1), inner.g + 0.25,
                                             inner.b + 0.15);
            cairo_set_source(cr, p);
            cairo_fill_preserve(cr);
            cairo_pattern_destroy(p);
            paint::set(cr, {0.35, 0.10, 0.25}, 0.8);
            cairo_set_line_width(cr, 2);
            cairo_stroke(cr);
            cairo_restore(cr);
        }
    }
    paint::glow(cr, cx, cy, 30, {1.0, 0.80, 0.20}, 1.0);
    cairo_arc(cr, cx, cy, 18, 0, 2 * M_PI);
    paint::set(cr, {0.95, 0.70, 0.15});
    cairo_fill(cr);
    paint::butterfly(cr, 232, 56, 28, 0.85, {0.55, 0.75, 1.0}, {0.40, 0.55, 0.95},
                     {0.05, 0.05, 0.2});
}

// ---------------------------------------------------------------- stage 5

void water(cairo_t* cr) {
    fillPixels(cr, [](double u, double v) {
        const double n = fbm(u, v, 4, 4, 4, 91);
        const double cells = fbm(u, v, 8, 8, 2, 92);
        // Bright where the sine passes 0, which happens along contour lines of the noise and makes
        // a web. The sixth power keeps them thin: a sine of 0.2 still gives 0.26, one of 0.5 only
        // 0.016.
        const double lines = std::pow(1 - std::fabs(std::sin((n * 3 + cells) * M_PI * 2)), 6);
        Rgb c = paint::mix({0.04, 0.10, 0.22}, {0.12, 0.28, 0.45}, n);
        c = paint::mix(c, {0.55, 0.75, 0.90}, lines * 0.55);
        return opaque(c);
    });
}

void moon(cairo_t* cr) {
    paint::set(cr, paint::kBlack);
    cairo_paint(cr);
    // The halo starts at radius 96, under the disc of 100, so no dark ring opens between them. It
    // is black again at 127, before the nearest edge, and the black background stays opaque.
    cairo_pattern_t* halo = cairo_pattern_create_radial(128, 128, 96, 128, 128, 127);
    cairo_pattern_add_color_stop_rgb(halo, 0, 0.35, 0.34, 0.30);
    cairo_pattern_add_color_stop_rgb(halo, 1, 0, 0, 0);
    cairo_set_source(cr, halo);
    cairo_paint(cr);
    cairo_pattern_destroy(halo);
    cairo_arc(cr, 128, 128, 100, 0, 2 * M_PI);
    cairo_pattern_t* disc = cairo_pattern_create_radial(110, 110, 10, 128, 128, 100);
    cairo_pattern_add_color_stop_rgb(disc, 0, 1.0, 0.98, 0.88);
    cairo_pattern_add_color_stop_rgb(disc, 0.8, 0.92, 0.88, 0.72);
    cairo_pattern_add_color_stop_rgb(disc, 1, 0.75, 0.70, 0.55);
    cairo_set_source(cr, disc);
    cairo_fill(cr);
    cairo_pattern_destroy(disc);
    paint::Noise n(95);
    for (int i = 0; i < 14; ++i) {
        const double a = n.next() * 2 * M_PI, d = std::sqrt(n.next()) * 80;
        const double r = 5 + n.next() * 14;
        cairo_arc(cr, 128 + std::cos(a) * d, 128 + std::sin(a) * d, r, 0, 2 * M_PI);
        paint::set(cr, {0.60, 0.56, 0.45}, 0.45);
        cairo_fill(cr);
    }
    // A butterfly crossing the disc, as a shadow.
    paint::butterfly(cr, 150, 150, 30, 0.9, {0.25, 0.22, 0.18}, {0.2, 0.18, 0.15}, {0.1, 0.1, 0.1});
}

// ---------------------------------------------------------------- the chip map, drawn

void chipMapDrawing(cairo_t* cr) {
    paint::set(cr, {0.10, 0.08, 0.12});
    cairo_paint(cr);
    const std::vector<uint16_t> cells = chipMapCells();
    // Two strips of 128 columns, 8 pixels a cell.
    for (int x = 0; x < kMapWidth; ++x) {
        // Map column 130, for example, falls in strip 1 at sx 16 and sy 84.
        const int strip = x / 128, sx = (x % 128) * 8, sy = strip * 80 + 4;
        for (int y = 0; y < kMapHeight; ++y) {
            const uint16_t v = cells[static_cast<size_t>(x + y * kMapWidth)];
            const double px = sx + 4, py = sy + y * 8 + 4;
            // Marks the map's first row, drawn before the test for empty cells so that it shows
            // along the full length.
            if (y == 0) {
                paint::set(cr, {0.2, 0.2, 0.25});
                cairo_rectangle(cr, sx, sy, 8, 8);
                cairo_fill(cr);
            }
            // 0 means an empty cell, so the chip at column 0 of row 0 cannot appear here.
            if (v == 0) continue;
            // The low byte is the column and the high byte the row in the sheet that chips()
            // draws: 0x0201 is column 1 of row 2, an elbow from up to left. Elbows index ex by
            // column, so c has to be below 4 there.
            const int c = v & 0xFF, r = v >> 8;
            paint::set(cr, r % 2 ? Rgb{0.85, 0.3, 0.5} : Rgb{0.9, 0.55, 0.25});
            cairo_set_line_width(cr, 2.5);
            if (r < 2 && c == 0) {
                cairo_arc(cr, px, py, 3, 0, 2 * M_PI);
                cairo_fill(cr);
            } else if (r < 2) {
                const bool vertical = c != 3;
                cairo_move_to(cr, vertical ? px : px - 4, vertical ? py - 4 : py);
                cairo_line_to(cr, vertical ? px : px + 4, vertical ? py + 4 : py);
                cairo_stroke(cr);
            } else {
                // Two end points per elbow, relative to the cell's centre. The order must match
                // the ends table in chipCell.
                const double ex[4][4] = {
                    {4, 0, 0, -4}, {0, -4, -4, 0}, {-4, 0, 0, 4}, {0, 4, 4, 0}};
                cairo_move_to(cr, px + ex[c][0], py + ex[c][1]);
                cairo_line_to(cr, px, py);
                cairo_line_to(cr, px + ex[c][2], py + ex[c][3]);
                cairo_stroke(cr);
            }
        }
    }
}

}  // namespace

// Functions that only call fillPixels are listed as they are for the small size. Those that draw
// in fixed coordinates go through half, or they would run off the smaller surface.
std::vector<Picture> pictures() {
    return {
        {"bg01_clowd.png", 512, 256, cloud},
        {"bg01_sun.png", 512, 512, sun},
        {"bg01_sea.png", 512, 512, seaPixels},
        {"bg01_sea_low.png", 256, 256, seaPixels},
        {"bg01_cmap.png", 128, 12, [](cairo_t* cr) { fillPixels(cr, cloudMapPixel); }},
        {"bg02_ground.png", 256, 256, forestGround},
        {"bg02_ground_low.png", 128, 128, half(forestGround)},
        {"bg02_tree2.png", 512, 512, trees},
        {"bg02_tree2_low.png", 256, 256, half(trees)},
        {"bg03_ground.png", 512, 512, thornGround},
        {"bg03_ground_low.png", 256, 256, thornGround},
        {"bg03_back.png", 512, 512, backWall},
        {"bg03_ibara.png", 512, 512, thorns},
        {"bg03_ibara_low.png", 256, 256, half(thorns)},
        {"bg03_chip.png", 256, 256, chips},
        {"bg04_back.png", 512, 512, meadow},
        {"bg04_flower.png", 512, 512, flower},
        {"bg04_flower_low.png", 256, 256, half(flower)},
        {"bg05_water.png", 256, 256, water},
        {"bg05_moon.png", 256, 256, moon},
    };
}

// The size follows from the drawing: 128 columns of 8 pixels across and two strips of 80 down.
Picture chipMapPreview() { return {"map03.fmf, drawn", 1024, 160, chipMapDrawing}; }

}  // namespace bgart
