/*
 * Paints every cell of the atlas at its own place on the sheet. drawSheet() walks the cells and
 * their frames, clips to one frame at a time and calls drawCell(), which picks a painter by the
 * cell's kind. Nearly all shapes are sized as fractions of the cell, and those with a direction
 * point right. The atlas decides places, sizes and variants, so this code must not assume
 * positions.
 */
#include "sprite_sheet.h"

#include <cmath>

#include "characters.h"
#include "paint.h"
#include "sprite_atlas.h"

namespace sprites {

using paint::Rgb;

namespace {

// A coloured rim around a white heart: readable on every background.
void roundBullet(cairo_t* cr, double cx, double cy, double r, Rgb c) {
    // Three layers from large to small: a soft glow to the full radius, the coloured body, then
    // the pale heart. For a 16 pixel ball they have radius 8, 6.24 and 4.
    paint::glow(cr, cx, cy, r, c, 0.55);
    paint::set(cr, c);
    cairo_arc(cr, cx, cy, r * 0.78, 0, 2 * M_PI);
    cairo_fill(cr);
    paint::set(cr, paint::mix(c, paint::kWhite, 0.85));
    cairo_arc(cr, cx, cy, r * 0.5, 0, 2 * M_PI);
    cairo_fill(cr);
}

void elongated(cairo_t* cr, double cx, double cy, double rx, double ry, Rgb c) {
    // The same layering as roundBullet() with ellipses. The inner ones shrink faster in height
    // than in length: a 16 x 8 rice grain has half axes 8 x 4, then 6.56 x 2.88, then 4 x 1.44.
    paint::set(cr, c, 0.5);
    paint::ellipse(cr, cx, cy, rx, ry);
    cairo_fill(cr);
    paint::set(cr, c);
    paint::ellipse(cr, cx, cy, rx * 0.82, ry * 0.72);
    cairo_fill(cr);
    paint::set(cr, paint::mix(c, paint::kWhite, 0.85));
    paint::ellipse(cr, cx, cy, rx * 0.5, ry * 0.36);
    cairo_fill(cr);
}

void star(cairo_t* cr, double cx, double cy, double r, int points, double inner) {
    // Only builds the path; the caller fills it. Clearing the old path makes the first
    // cairo_line_to start a new outline instead of joining on to a leftover point.
    cairo_new_path(cr);
    for (int i = 0; i < points * 2; ++i) {
        // Starts at the top and alternates outer and inner corners; five points give ten corners
        // 36 degrees apart. inner is the inner radius as a fraction of r.
        const double a = -M_PI / 2 + i * M_PI / points;
        const double rr = (i % 2) ? r * inner : r;
        cairo_line_to(cr, cx + rr * std::cos(a), cy + rr * std::sin(a));
    }
    cairo_close_path(cr);
}

void moth(cairo_t* cr, double x, double y, double size, int frame, Rgb c, double scale) {
    // One wing beat: frame 3 repeats the spread of frame 1, so the loop closes without a jump.
    // frame must be 0 to 3, so a family painted by moth() can have at most four frames.
    static const double spreads[4] = {1.0, 0.7, 0.4, 0.7};
    // seen from above, flying right: wings spread up and down
    cairo_save(cr);
    cairo_translate(cr, x + size / 2, y + size / 2);
    // A quarter turn takes the painter's up to the right, after the origin has moved to the middle
    // of the frame.
    cairo_rotate(cr, M_PI / 2);
    paint::glow(cr, 0, 0, size * 0.5, c, 0.35);
    paint::butterfly(cr, 0, 0, size * 0.42 * scale, spreads[frame], c,
                     paint::mix(c, paint::kWhite, 0.45), paint::mix(c, paint::kBlack, 0.65));
    cairo_restore(cr);
}

void drawCell(cairo_t* cr, const atlas::Cell& cell, int frame) {
    // x is the left edge of this frame, not of the strip. The sizes become doubles here, so halves
    // and fractions below are not cut to whole pixels.
    const double x = cell.x + frame * cell.w, y = cell.y, w = cell.w, h = cell.h;
    const double cx = x + w / 2, cy = y + h / 2;
    // Used by the kinds whose variant is a colour index. The others ignore it or work out their
    // own colour from the variant.
    const Rgb c = paint::bulletColour(cell.variant);
    switch (cell.kind) {
        case atlas::Kind::Dot:
        case atlas::Kind::Ball:
        case atlas::Kind::Large:
            roundBullet(cr, cx, cy, w / 2, c);
            break;
        case atlas::Kind::Orb:
            paint::glow(cr, cx, cy, w / 2, c, 0.5);
            roundBullet(cr, cx, cy, w * 0.42, c);
            paint::set(cr, paint::kWhite, 0.6);
            // A highlight up and to the left of the middle, for a 64 pixel orb 6.4 pixels each way
            // with radius 5.12.
            cairo_arc(cr, cx - w * 0.1, cy - w * 0.1, w * 0.08, 0, 2 * M_PI);
            cairo_fill(cr);
            break;
        case atlas::Kind::Rice:
            elongated(cr, cx, cy, w / 2, h / 2, c);
            break;
        case atlas::Kind::Kunai:
            // a dart pointing right
            paint::set(cr, c);
            // The widest point sits at 35 percent of the length, so the right end is the long,
            // sharp one. The pale shape inside follows the same outline at a smaller size.
            cairo_move_to(cr, x + w, cy);
            cairo_line_to(cr, x + w * 0.35, y);
            cairo_line_to(cr, x, cy);
            cairo_line_to(cr, x + w * 0.35, y + h);
            cairo_close_path(cr);
            cairo_fill(cr);
            paint::set(cr, paint::mix(c, paint::kWhite, 0.85));
            cairo_move_to(cr, x + w * 0.85, cy);
            cairo_line_to(cr, x + w * 0.4, y + h * 0.3);
            cairo_line_to(cr, x + w * 0.2, cy);
            cairo_line_to(cr, x + w * 0.4, y + h * 0.7);
            cairo_close_path(cr);
            cairo_fill(cr);
            break;
        case atlas::Kind::Scale:
            // a wing scale: a rounded drop pointing right
            paint::set(cr, c);
            cairo_move_to(cr, x + w, cy);
            // The first curve goes from the tip over the top to the blunt left end, the second
            // returns below it. They meet at the tip, so the outline needs no closing line.
            cairo_curve_to(cr, x + w * 0.6, y, x, y, x + 1, cy);
            cairo_curve_to(cr, x, y + h, x + w * 0.6, y + h, x + w, cy);
            cairo_fill(cr);
            paint::set(cr, paint::mix(c, paint::kWhite, 0.8));
            paint::ellipse(cr, cx - 1, cy, w * 0.22, h * 0.22);
            cairo_fill(cr);
            break;
        case atlas::Kind::Star:
            paint::set(cr, c);
            star(cr, cx, cy, w / 2, 5, 0.45);
            cairo_fill(cr);
            paint::set(cr, paint::mix(c, paint::kWhite, 0.85));
            star(cr, cx, cy, w * 0.26, 5, 0.45);
            cairo_fill(cr);
            break;
        case atlas::Kind::Petal:
            for (int i = 0; i < 4; ++i) {
                cairo_save(cr);
                cairo_translate(cr, cx, cy);
                cairo_rotate(cr, i * M_PI / 2);
                paint::set(cr, i % 2 ? paint::mix(c, paint::kWhite, 0.4) : c);
                // The petal covers 0.01 to 0.49 of the width from the centre, so it neither
                // crosses the middle nor leaves the cell in any of the four quarter turns.
                paint::ellipse(cr, w * 0.25, 0, w * 0.24, h * 0.14);
                cairo_fill(cr);
                cairo_restore(cr);
            }
            paint::set(cr, paint::kWhite);
            cairo_arc(cr, cx, cy, w * 0.12, 0, 2 * M_PI);
            cairo_fill(cr);
            break;
        case atlas::Kind::Ring:
            paint::set(cr, c);
            // The band reaches from 0.30 to 0.46 of the width, 7.2 to 11.04 pixels in a 24 pixel
            // cell, and so stays inside the half width of 12. The thin pale line runs along its
            // middle.
            cairo_set_line_width(cr, w * 0.16);
            cairo_arc(cr, cx, cy, w * 0.38, 0, 2 * M_PI);
            cairo_stroke(cr);
            paint::set(cr, paint::mix(c, paint::kWhite, 0.85));
            cairo_set_line_width(cr, w * 0.06);
            cairo_arc(cr, cx, cy, w * 0.38, 0, 2 * M_PI);
            cairo_stroke(cr);
            break;
        case atlas::Kind::Glow:
            paint::glow(cr, cx, cy, w / 2, c, 0.9);
            break;
        case atlas::Kind::Moth:
            moth(cr, x, y, w, frame, c, 1.0);
            break;
        case atlas::Kind::Laser:
        case atlas::Kind::Snake: {
            // a beam along u, bright in the middle of v
            cairo_pattern_t* p = cairo_pattern_create_linear(0, y, 0, y + h);
            cairo_pattern_add_color_stop_rgba(p, 0.0, c.r, c.g, c.b, 0);
            cairo_pattern_add_color_stop_rgba(p, 0.3, c.r, c.g, c.b, 0.8);
            cairo_pattern_add_color_stop_rgba(p, 0.5, 1, 1, 1, 1);
            cairo_pattern_add_color_stop_rgba(p, 0.7, c.r, c.g, c.b, 0.8);
            cairo_pattern_add_color_stop_rgba(p, 1.0, c.r, c.g, c.b, 0);
            cairo_set_source(cr, p);
            cairo_rectangle(cr, x, y, w, h);
            cairo_fill(cr);
            cairo_pattern_destroy(p);
            break;
        }
        case atlas::Kind::Shot: {
            // Here the variant is a character number, and the shot takes the fore wing colour of
            // that character.
            const Rgb sc = characters::palette(cell.variant, false).wingFore;
            elongated(cr, cx, cy, w / 2, h / 2, sc);
            break;
        }
        case atlas::Kind::Player:
            // Both player families share one kind, so only the name tells them apart. rfind with
            // position 0 tests the start of the name, and renaming that family in the atlas would
            // turn this flag off without an error.
            characters::drawFieldSprite(cr, cell.variant, cell.name.rfind("player_alt", 0) == 0,
                                        frame, x, y, w, h);
            break;
        case atlas::Kind::Mate:
            // Only the width is passed, so the cell has to be square.
            characters::drawMate(cr, cell.variant, x, y, w);
            break;
        case atlas::Kind::Enemy:
            // a moth with a face, so that targets never read as bullets
            moth(cr, x, y, w, frame, paint::mix(c, paint::kBlack, 0.2), 1.1);
            paint::set(cr, {0.12, 0.08, 0.16});
            // The face lies right of the centre, on the side the moth flies to: for 32 pixels it
            // is 5.12 ahead with radius 4.16.
            cairo_arc(cr, cx + w * 0.16, cy, w * 0.13, 0, 2 * M_PI);
            cairo_fill(cr);
            paint::set(cr, paint::kWhite);
            cairo_arc(cr, cx + w * 0.22, cy - w * 0.05, w * 0.035, 0, 2 * M_PI);
            // Both eyes are in one path. cairo_arc joins the second to the first by a line, but
            // that line encloses no area, so a fill shows two discs; a stroke would show the line.
            cairo_arc(cr, cx + w * 0.22, cy + w * 0.05, w * 0.035, 0, 2 * M_PI);
            cairo_fill(cr);
            break;
        case atlas::Kind::BigEnemy: {
            // Variants 0 to 3 take the even colours 0, 2, 4 and 6, and the cocoons below take the
            // odd ones.
            const Rgb bc = paint::bulletColour(cell.variant * 2);
            moth(cr, x, y, w, frame, paint::mix(bc, paint::kBlack, 0.3), 1.15);
            paint::set(cr, paint::kWhite, 0.8);
            cairo_arc(cr, cx, cy, w * 0.06, 0, 2 * M_PI);
            cairo_fill(cr);
            break;
        }
        case atlas::Kind::Cocoon: {
            // Variants 0 to 3 give colours 1, 3, 5 and 7; without the + 1 the cocoons would match
            // the big enemies.
            const Rgb cc = paint::bulletColour(cell.variant * 2 + 1);
            paint::glow(cr, cx, cy, w / 2, cc, 0.4);
            paint::set(cr, paint::mix(cc, paint::kBlack, 0.35));
            paint::ellipse(cr, cx, cy, w * 0.3, h * 0.42);
            cairo_fill(cr);
            paint::set(cr, paint::mix(cc, paint::kWhite, 0.5));
            cairo_set_line_width(cr, 1.5);
            for (int i = 0; i < 4; ++i) {
                // Four threads across the body, for h = 40 at 12 and 4.8 above the centre and 2.4
                // and 9.6 below it. Control points 4 lower make each one sag by 3 pixels.
                const double yy = cy - h * 0.3 + i * h * 0.18;
                cairo_move_to(cr, cx - w * 0.26, yy);
                cairo_curve_to(cr, cx - w * 0.1, yy + 4, cx + w * 0.1, yy + 4, cx + w * 0.26, yy);
                cairo_stroke(cr);
            }
            break;
        }
        case atlas::Kind::Explosion:
            paint::glow(cr, cx, cy, w / 2, {1.0, 0.7, 0.3}, 0.9);
            paint::set(cr, {1.0, 0.95, 0.8}, 0.9);
            cairo_set_line_width(cr, 3);
            cairo_arc(cr, cx, cy, w * 0.36, 0, 2 * M_PI);
            cairo_stroke(cr);
            break;
        case atlas::Kind::Burst:
            paint::glow(cr, cx, cy, w / 2, {1.0, 1.0, 1.0}, 0.85);
            paint::set(cr, paint::kWhite, 0.9);
            // The low inner ratio makes thin rays: with w = 128 the tips are at 64 and the corners
            // between them at 11.52.
            star(cr, cx, cy, w / 2, 8, 0.18);
            cairo_fill(cr);
            break;
        case atlas::Kind::GaugeBurst:
            paint::set(cr, paint::kWhite, 0.95);
            cairo_set_line_width(cr, 5);
            // Two rings without a glow, at radius 25.6 and 19.2 for w = 64; the inner one is
            // thinner and fainter.
            cairo_arc(cr, cx, cy, w * 0.4, 0, 2 * M_PI);
            cairo_stroke(cr);
            paint::set(cr, paint::kWhite, 0.5);
            cairo_set_line_width(cr, 2);
            cairo_arc(cr, cx, cy, w * 0.3, 0, 2 * M_PI);
            cairo_stroke(cr);
            break;
        case atlas::Kind::Item: {
            // a falling wing petal with a point value colour: pink, blue, gold, green
            static const Rgb ic[4] = {
                {1.0, 0.6, 0.8}, {0.5, 0.8, 1.0}, {1.0, 0.85, 0.3}, {0.5, 1.0, 0.6}};
            // The mask keeps the index inside the four colours; the atlas gives variants 0 to 3,
            // which it leaves as they are.
            paint::glow(cr, cx, cy, w / 2, ic[cell.variant & 3], 0.5);
            paint::set(cr, ic[cell.variant & 3]);
            cairo_move_to(cr, cx, y + 1);
            cairo_line_to(cr, x + w - 2, cy);
            cairo_line_to(cr, cx, y + h - 1);
            cairo_line_to(cr, x + 2, cy);
            cairo_close_path(cr);
            cairo_fill(cr);
            paint::set(cr, paint::kWhite);
            cairo_arc(cr, cx, cy, w * 0.14, 0, 2 * M_PI);
            cairo_fill(cr);
            break;
        }
        case atlas::Kind::Particle:
            paint::glow(cr, cx, cy, w / 2, paint::kWhite, 1.0);
            break;
        case atlas::Kind::Spark:
            paint::glow(cr, cx, cy, w / 2, c, 1.0);
            break;
    }
}

}  // namespace

void drawSheet(cairo_t* cr) {
    for (const atlas::Cell& cell : atlas::cells()) {
        for (int f = 0; f < cell.frames; ++f) {
            cairo_save(cr);
            // Confines glows and wings to one frame, so that nothing spills into the next frame or
            // the gap between cells. The restore also takes back line width, colour and any turn
            // left by drawCell(), so frames do not affect each other.
            cairo_rectangle(cr, cell.x + f * cell.w, cell.y, cell.w, cell.h);
            cairo_clip(cr);
            drawCell(cr, cell, f);
            cairo_restore(cr);
        }
    }
}

}  // namespace sprites
