/*
 * Paints the characters as layered Cairo shapes, later layers covering earlier ones, with
 * palette() supplying the colours that differ between characters. drawPortraitSheet gives each
 * character a 320 x 320 block: two bodies above strips of brow, eye and mouth frames.
 * drawAssembledPortraits cuts cells out of that finished sheet, so both functions must agree on
 * where each cell lies. kFaces ties them together: it says where the overlays land on a body, and
 * drawBody derives the head and the hair line from the same numbers.
 */
#include "characters.h"

#include <cmath>

namespace characters {

using paint::Rgb;

namespace {

// Each row of the matrix sums to 1, so greys come out unchanged. At 150 degrees the three weights
// are about -0.24, 0.33 and 0.91, so pure red becomes (-0.24, 0.91, 0.33) and the clamp lifts the
// negative part to 0.
Rgb hueRotate(Rgb c, double degrees) {
    // rotation about the grey axis: keeps brightness, moves the hue
    const double a = degrees * M_PI / 180.0;
    const double cs = std::cos(a), sn = std::sin(a);
    const double k = (1.0 - cs) / 3.0, s3 = std::sqrt(1.0 / 3.0) * sn;
    auto clamp = [](double v) { return v < 0 ? 0 : (v > 1 ? 1 : v); };
    return {clamp(c.r * (cs + k) + c.g * (k - s3) + c.b * (k + s3)),
            clamp(c.r * (k + s3) + c.g * (cs + k) + c.b * (k - s3)),
            clamp(c.r * (k - s3) + c.g * (k + s3) + c.b * (cs + k))};
}

// Overlay places inside the 160 x 256 body, per character: face part, eyes, mouth.
struct FaceLayout {
    // Top left corners in body pixels. The overlay sizes are fixed elsewhere: 60 x 20 for the face
    // part, 50 x 26 for the eyes and 28 x 16 for the mouth.
    int faceX, faceY, eyeX, eyeY, mouthX, mouthY;
};

constexpr FaceLayout kFaces[kCount] = {
    {50, 58, 54, 64, 62, 90},  {48, 64, 50, 70, 62, 96},  {46, 52, 50, 70, 62, 96},
    {42, 70, 48, 80, 58, 100}, {50, 86, 54, 94, 62, 118}, {40, 64, 42, 72, 54, 96},
};

constexpr Rgb kSkin{1.0, 0.88, 0.80};
constexpr Rgb kSkinShade{0.93, 0.74, 0.68};

}  // namespace

Palette palette(int k, bool alt) {
    static const Palette base[kCount] = {
        // 0 swallowtail: yellow with black veins
        {{1.00, 0.86, 0.25},
         {0.98, 0.70, 0.20},
         {0.12, 0.10, 0.08},
         {0.98, 0.85, 0.45},
         {0.15, 0.13, 0.12},
         {1.00, 0.85, 0.30},
         {0.85, 0.55, 0.10}},
        // 1 morpho: shining blue
        {{0.20, 0.55, 1.00},
         {0.15, 0.35, 0.90},
         {0.05, 0.08, 0.25},
         {0.75, 0.82, 0.95},
         {0.95, 0.96, 1.00},
         {0.25, 0.50, 1.00},
         {0.20, 0.45, 0.95}},
        // 2 monarch: orange with dark veins
        {{1.00, 0.50, 0.10},
         {0.95, 0.40, 0.05},
         {0.15, 0.08, 0.05},
         {0.70, 0.30, 0.15},
         {0.35, 0.18, 0.10},
         {1.00, 0.60, 0.20},
         {0.55, 0.30, 0.10}},
        // 3 luna moth: pale green with eye spots
        {{0.65, 0.95, 0.70},
         {0.55, 0.88, 0.62},
         {0.35, 0.55, 0.40},
         {0.90, 0.98, 0.92},
         {0.45, 0.75, 0.55},
         {0.95, 1.00, 0.90},
         {0.15, 0.60, 0.55}},
        // 4 admiral: black with red bands
        {{0.85, 0.12, 0.18},
         {0.25, 0.08, 0.10},
         {0.05, 0.03, 0.03},
         {0.18, 0.12, 0.14},
         {0.70, 0.08, 0.15},
         {0.95, 0.90, 0.90},
         {0.80, 0.10, 0.15}},
        // 5 emperor: violet sheen
        {{0.60, 0.35, 0.98},
         {0.45, 0.25, 0.85},
         {0.15, 0.08, 0.30},
         {0.80, 0.70, 0.95},
         {0.30, 0.15, 0.50},
         {0.85, 0.75, 1.00},
         {0.60, 0.30, 0.90}},
    };
    // Wraps k into 0..5, negative values included: -1 gives (-1 + 6) % 6 = 5, and 7 gives 1. The
    // copy lets alt change colours without touching the shared table.
    Palette p = base[((k % kCount) + kCount) % kCount];
    // wingEdge is left out of the turn, so the outline and the antennae keep their colour in both
    // variants.
    if (alt) {
        const double turn = 150.0;
        p.wingFore = hueRotate(p.wingFore, turn);
        p.wingHind = hueRotate(p.wingHind, turn);
        p.hair = hueRotate(p.hair, turn);
        p.dress = hueRotate(p.dress, turn);
        p.trim = hueRotate(p.trim, turn);
        p.eyes = hueRotate(p.eyes, turn);
    }
    return p;
}

// Everything is laid out on a 32 x 40 grid and scaled to the box, so line widths scale as well.
// The order of painting matters: wings first, then dress, legs, face, hair and eye.
void drawFieldSprite(cairo_t* cr, int k, bool alt, int frame, double x, double y, double w,
                     double h) {
    // One beat closes and reopens the wings, so frames 1 and 3 share a spread. The mask below
    // repeats the cycle: frame 5 draws like frame 1.
    static const double spreads[4] = {1.0, 0.72, 0.42, 0.72};
    const Palette p = palette(k, alt);
    cairo_save(cr);
    cairo_translate(cr, x, y);
    cairo_scale(cr, w / 32.0, h / 40.0);
    // wings behind the back, beating
    paint::butterfly(cr, 13, 20, 14, spreads[frame & 3], p.wingFore, p.wingHind, p.wingEdge);
    // dress
    paint::set(cr, p.dress);
    cairo_move_to(cr, 17, 17);
    cairo_line_to(cr, 23, 31);
    cairo_line_to(cr, 12, 31);
    cairo_close_path(cr);
    cairo_fill(cr);
    paint::set(cr, p.trim);
    cairo_rectangle(cr, 12, 29.5, 11, 1.5);
    cairo_fill(cr);
    // legs
    paint::set(cr, kSkinShade);
    // Both legs go into one path and are filled together; they start at y = 31, where the dress
    // ends.
    cairo_rectangle(cr, 15, 31, 1.6, 5);
    cairo_rectangle(cr, 19, 31, 1.6, 5);
    cairo_fill(cr);
    // head, looking right
    paint::set(cr, kSkin);
    paint::ellipse(cr, 18, 12, 5, 5.5);
    cairo_fill(cr);
    paint::set(cr, p.hair);
    // The fringe and the back of the hair are a single shape, drawn over the skin but before the
    // eye, which would otherwise risk being covered.
    cairo_move_to(cr, 12.5, 13);
    cairo_curve_to(cr, 12, 5, 22, 4, 23.5, 10);
    cairo_line_to(cr, 19, 9.5);
    cairo_curve_to(cr, 16, 11, 15, 16, 13, 18);
    cairo_close_path(cr);
    cairo_fill(cr);
    paint::set(cr, p.eyes);
    cairo_rectangle(cr, 20, 11.5, 1.4, 2);
    cairo_fill(cr);
    // antennae
    paint::set(cr, p.wingEdge);
    cairo_set_line_width(cr, 0.8);
    // The stroke below empties the path, so the round tip that follows starts afresh instead of
    // being joined to this line.
    cairo_move_to(cr, 17, 6.5);
    cairo_curve_to(cr, 17, 3, 20, 1.5, 22, 1.5);
    cairo_stroke(cr);
    paint::set(cr, p.wingFore);
    cairo_arc(cr, 22, 1.8, 1.1, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_restore(cr);
}

// The glow's radius is half the box, so it just touches the edges. The wings reach at most 1.1 x
// 0.42 = 0.46 of size sideways, which also stays within the half width. The mask repeats the four
// colours, so type 5 looks like type 1.
void drawMate(cairo_t* cr, int type, double x, double y, double size) {
    static const Rgb fore[4] = {
        {1.0, 0.55, 0.75}, {0.5, 0.85, 1.0}, {1.0, 0.85, 0.35}, {0.55, 1.0, 0.55}};
    const double c = size / 2;
    paint::glow(cr, x + c, y + c, c, fore[type & 3], 0.45);
    paint::butterfly(cr, x + c, y + c * 1.05, size * 0.42, 1.0, fore[type & 3],
                     paint::mix(fore[type & 3], paint::kWhite, 0.4),
                     paint::mix(fore[type & 3], paint::kBlack, 0.6));
}

namespace {

// Draws in a 160 x 256 space with its origin at the top left, which the caller has to set up and
// clip. k must be 0..5, because kFaces is indexed directly while palette() wraps. No brows, eyes
// or mouth are drawn here; they come as overlays.
void drawBody(cairo_t* cr, int k, bool alt) {
    const Palette p = palette(k, alt);
    const FaceLayout& f = kFaces[k];
    // The head hangs on the eye overlay: 25 is half its width of 50. Character 0 has its eyes at
    // (54, 64), so the head centre is (79, 76) and neckY is 112. Changing eyeX or eyeY in kFaces
    // therefore moves head, hair and dress too.
    const double hx = f.eyeX + 25, hy = f.eyeY + 12;
    const double neckY = hy + 36;

    // wings: the butterfly behind the shoulders, a little turned (the figure faces left)
    cairo_save(cr);
    // The butterfly is flattened in a group first, so the alpha applies once to the finished
    // picture. Fading each shape separately would let the hind wings show through the fore wings.
    cairo_push_group(cr);
    paint::butterfly(cr, 80, neckY + 26, 86, 0.92, p.wingFore, p.wingHind, p.wingEdge);
    cairo_pop_group_to_source(cr);
    cairo_paint_with_alpha(cr, 0.92);
    cairo_restore(cr);

    // long hair behind
    paint::set(cr, paint::mix(p.hair, paint::kBlack, 0.15));
    // Painted before neck, dress and head, so those cover its middle and only the outer locks stay
    // visible.
    cairo_move_to(cr, hx - 34, hy - 4);
    cairo_curve_to(cr, hx - 44, hy + 50, hx - 30, neckY + 60, hx - 10, neckY + 70);
    cairo_line_to(cr, hx + 20, neckY + 66);
    cairo_curve_to(cr, hx + 40, neckY + 40, hx + 42, hy + 20, hx + 34, hy - 4);
    cairo_close_path(cr);
    cairo_fill(cr);

    // shoulders and dress
    paint::set(cr, kSkinShade);
    // The neck overlaps its neighbours to leave no gap. With hy = 76 it runs from 102 to 120,
    // while the head reaches down to 110 and the dress begins at 112.
    cairo_rectangle(cr, hx - 8, hy + 26, 16, neckY - hy - 18);
    cairo_fill(cr);
    // The gradient spans neckY to the bottom edge at 256, so the hem is equally dark for each
    // character, however high the neck sits.
    cairo_pattern_t* dress = cairo_pattern_create_linear(0, neckY, 0, 256);
    cairo_pattern_add_color_stop_rgb(dress, 0, p.dress.r, p.dress.g, p.dress.b);
    const Rgb deep = paint::mix(p.dress, paint::kBlack, 0.35);
    cairo_pattern_add_color_stop_rgb(dress, 1, deep.r, deep.g, deep.b);
    cairo_set_source(cr, dress);
    cairo_move_to(cr, hx - 12, neckY);
    cairo_curve_to(cr, hx - 40, neckY + 4, hx - 52, neckY + 30, hx - 56, 256);
    cairo_line_to(cr, hx + 52, 256);
    cairo_curve_to(cr, hx + 50, neckY + 30, hx + 38, neckY + 4, hx + 12, neckY);
    cairo_close_path(cr);
    cairo_fill(cr);
    // The context holds its own reference to the pattern, so this only gives up the one from the
    // create call.
    cairo_pattern_destroy(dress);
    // collar and a butterfly brooch
    paint::set(cr, p.trim);
    cairo_move_to(cr, hx - 14, neckY - 1);
    cairo_curve_to(cr, hx - 6, neckY + 14, hx + 6, neckY + 14, hx + 14, neckY - 1);
    cairo_set_line_width(cr, 4);
    cairo_stroke(cr);
    // The brooch is the same butterfly at size 9, with the trim colour as its fore wings. It comes
    // after the collar stroke so that it lies on top.
    paint::butterfly(cr, hx, neckY + 16, 9, 1.0, p.trim, p.wingFore, p.wingEdge);

    // head
    paint::set(cr, kSkin);
    paint::ellipse(cr, hx, hy, 30, 34);
    cairo_fill(cr);
    // cheeks
    paint::set(cr, {1.0, 0.6, 0.65}, 0.45);
    paint::ellipse(cr, hx - 18, f.eyeY + 30, 6, 3);
    paint::ellipse(cr, hx + 18, f.eyeY + 30, 6, 3);
    cairo_fill(cr);

    // bangs, swept to the left; they end above the brows
    const double browTop = f.faceY - 2;
    paint::set(cr, p.hair);
    cairo_move_to(cr, hx - 33, hy + 6);
    cairo_curve_to(cr, hx - 38, hy - 40, hx + 30, hy - 52, hx + 34, hy + 4);
    cairo_curve_to(cr, hx + 28, browTop - 6, hx + 16, browTop, hx + 8, browTop);
    cairo_curve_to(cr, hx, browTop - 8, hx - 12, browTop + 2, hx - 20, browTop + 2);
    cairo_curve_to(cr, hx - 26, browTop + 4, hx - 30, hy - 6, hx - 33, hy + 6);
    cairo_close_path(cr);
    cairo_fill(cr);
    paint::set(cr, paint::mix(p.hair, paint::kWhite, 0.45), 0.6);
    cairo_set_line_width(cr, 2);
    // Cairo angles run clockwise from the right with y pointing down, so 1.2 pi to 1.55 pi is the
    // upper left of the head, ending just past the top.
    cairo_arc(cr, hx, hy - 4, 26, M_PI * 1.2, M_PI * 1.55);
    cairo_stroke(cr);

    // antennae with tips in the wing colour
    paint::set(cr, p.wingEdge);
    cairo_set_line_width(cr, 1.6);
    for (int s = -1; s <= 1; s += 2) {
        cairo_move_to(cr, hx + s * 8, hy - 32);
        // The shift of -6 leans both tips left, the way the figure faces. The ends are hx - 34 and
        // hx + 22, which the two tip circles below repeat as plain numbers, so they must be
        // changed together.
        cairo_curve_to(cr, hx + s * 10, hy - 50, hx + s * 22, hy - 56, hx + s * 28 - 6, hy - 58);
        cairo_stroke(cr);
    }
    paint::set(cr, p.wingFore);
    cairo_arc(cr, hx - 34, hy - 58, 3, 0, 2 * M_PI);
    // Cairo joins this arc to the previous one with a line. Both centres share the same y, so the
    // line encloses no area and the fill does not show it; a stroke would.
    cairo_arc(cr, hx + 22, hy - 58, 3, 0, 2 * M_PI);
    cairo_fill(cr);
}

// Eyes, 50 x 26: 0 open, 1 half shut, 2 shut, 3 narrowed.
void drawEyes(cairo_t* cr, const Palette& p, int frame) {
    const Rgb lash = paint::mix(p.hair, paint::kBlack, 0.7);
    for (int i = 0; i < 2; ++i) {
        const double cx = i == 0 ? 13 : 37, cy = 14;
        cairo_save(cr);
        if (frame == 2) {
            paint::set(cr, lash);
            cairo_set_line_width(cr, 2.2);
            cairo_move_to(cr, cx - 8, cy + 1);
            cairo_curve_to(cr, cx - 4, cy + 6, cx + 4, cy + 6, cx + 8, cy + 1);
            cairo_stroke(cr);
            // The shut eye leaves the loop early, so it needs its own restore to match the save
            // above.
            cairo_restore(cr);
            continue;
        }
        if (frame == 1) {
            // Only the part below the eye's centre line stays visible.
            cairo_rectangle(cr, cx - 10, cy, 20, 14);
            cairo_clip(cr);
        } else if (frame == 3) {
            // For the left eye the clip's upper edge falls from cy - 9 outside to cy - 3 at the
            // nose; the negative tilt mirrors this for the right eye.
            const double tilt = i == 0 ? 3 : -3;  // inner corners low
            cairo_move_to(cr, cx - 10, cy - 6 - tilt);
            cairo_line_to(cr, cx + 10, cy - 6 + tilt);
            cairo_line_to(cr, cx + 10, cy + 14);
            cairo_line_to(cr, cx - 10, cy + 14);
            cairo_close_path(cr);
            cairo_clip(cr);
        }
        paint::set(cr, paint::kWhite);
        paint::ellipse(cr, cx, cy, 8, 10);
        cairo_fill(cr);
        cairo_pattern_t* iris = cairo_pattern_create_linear(0, cy - 8, 0, cy + 8);
        const Rgb dark = paint::mix(p.eyes, paint::kBlack, 0.5);
        const Rgb light = paint::mix(p.eyes, paint::kWhite, 0.3);
        cairo_pattern_add_color_stop_rgb(iris, 0, dark.r, dark.g, dark.b);
        cairo_pattern_add_color_stop_rgb(iris, 1, light.r, light.g, light.b);
        cairo_set_source(cr, iris);
        // Iris and pupil sit 1.5 left of the centre, so the eyes look the way the figure faces.
        paint::ellipse(cr, cx - 1.5, cy + 1, 6, 8);
        cairo_fill(cr);
        cairo_pattern_destroy(iris);
        paint::set(cr, paint::mix(p.eyes, paint::kBlack, 0.8));
        paint::ellipse(cr, cx - 1.5, cy + 1.5, 2.5, 3.5);
        cairo_fill(cr);
        paint::set(cr, paint::kWhite);
        cairo_arc(cr, cx - 4, cy - 3, 1.8, 0, 2 * M_PI);
        cairo_fill(cr);
        cairo_restore(cr);
        // upper lash line
        paint::set(cr, lash);
        cairo_set_line_width(cr, 2.4);
        // The restore above has already removed the clip. The line sits on the lid's edge, partly
        // above it, and would be cut off if it were drawn inside.
        const double top = frame == 1 ? cy : (frame == 3 ? cy - 5 : cy - 9);
        cairo_move_to(cr, cx - 9, top + 3);
        cairo_curve_to(cr, cx - 5, top - 1, cx + 5, top - 1, cx + 9, top + 3);
        cairo_stroke(cr);
    }
}

// Brows, 60 x 20: 0 calm, 1 raised, 2 cross, 3 worried. eyeDx/eyeDy: the eyes' place relative
// to this overlay.
void drawBrows(cairo_t* cr, const Palette& p, int frame, int eyeDx, int eyeDy) {
    paint::set(cr, paint::mix(p.hair, paint::kBlack, 0.5));
    cairo_set_line_width(cr, 2.2);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    // The brows sit 3 above the eye overlay, or 6 when raised: eyeDy = 18 gives 15 and 12. The
    // floor of 3 keeps the inner end, which rises by 3 when worried, from leaving the top of the
    // cell.
    const double y = std::max(3.0, eyeDy - 3.0 - (frame == 1 ? 3 : 0));
    for (int i = 0; i < 2; ++i) {
        const double cx = eyeDx + (i == 0 ? 13 : 37);
        const double inner = i == 0 ? 1 : -1;  // direction toward the nose
        double innerDy = 0;
        if (frame == 2) innerDy = 3;
        if (frame == 3) innerDy = -3;
        // Multiplying by inner mirrors the curve, so each brow starts at its outer end and
        // finishes at the nose, where innerDy lowers or lifts it.
        cairo_move_to(cr, cx - inner * 7, y + 1);
        cairo_curve_to(cr, cx - inner * 3, y - 2, cx + inner * 2, y - 1 + innerDy * 0.6,
                       cx + inner * 7, y + innerDy);
        cairo_stroke(cr);
    }
}

// Mouths, 28 x 16: 0 smile, 1 ajar, 2 open, 3 plain, 4 round, 5 wide open.
void drawMouth(cairo_t* cr, int frame) {
    const double cx = 14, cy = 8;
    const Rgb lip{0.65, 0.25, 0.30};
    const Rgb inside{0.55, 0.12, 0.18};
    cairo_set_line_width(cr, 1.8);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    switch (frame) {
        case 0:
            paint::set(cr, lip);
            cairo_move_to(cr, cx - 6, cy - 1);
            cairo_curve_to(cr, cx - 3, cy + 3, cx + 3, cy + 3, cx + 6, cy - 1);
            cairo_stroke(cr);
            break;
        case 3:
            paint::set(cr, lip);
            cairo_move_to(cr, cx - 5, cy);
            cairo_line_to(cr, cx + 5, cy);
            cairo_stroke(cr);
            break;
        default: {
            // The zeros at 0 and 3 only hold places, as those frames have their own cases. They
            // must not reach ellipse(), since a zero scale puts the Cairo context into an error
            // state. A further frame needs an entry in both tables.
            static const double rx[6] = {0, 4, 6, 0, 3.5, 8};
            static const double ry[6] = {0, 2.5, 4.5, 0, 3.5, 6};
            paint::set(cr, inside);
            paint::ellipse(cr, cx, cy, rx[frame], ry[frame]);
            // Keeps the ellipse as the current path, so the lip stroke follows the same outline.
            cairo_fill_preserve(cr);
            paint::set(cr, lip);
            cairo_set_line_width(cr, 1.2);
            cairo_stroke(cr);
            if (frame == 2 || frame == 5) {
                paint::set(cr, {0.95, 0.55, 0.6});
                // The tongue stays inside the mouth: in frame 5 it is centred 3 below the middle
                // with a half height of 2.1, ending at 5.1 of the 6 available.
                paint::ellipse(cr, cx, cy + ry[frame] * 0.5, rx[frame] * 0.55, ry[frame] * 0.35);
                cairo_fill(cr);
            }
        }
    }
}

}  // namespace

void drawPortraitSheet(cairo_t* cr) {
    for (int k = 0; k < kCount; ++k) {
        // Three blocks to a row: character 4 starts at (320, 320).
        const double bx = 320 * (k % 3), by = 320 * (k / 3);
        const Palette p = palette(k, false);
        const FaceLayout& f = kFaces[k];
        for (int alt = 0; alt < 2; ++alt) {
            cairo_save(cr);
            // The clip is set in sheet coordinates before the origin moves. It keeps wide wings
            // and hair out of the neighbouring cell.
            cairo_rectangle(cr, bx + 160 * alt, by, 160, 256);
            cairo_clip(cr);
            cairo_translate(cr, bx + 160 * alt, by);
            drawBody(cr, k, alt != 0);
            cairo_restore(cr);
        }
        // Below the bodies the strips stack without gaps: brows at 256, eyes at 276, mouths at
        // 302, ending at 318 of 320. They use the first colours only, and both bodies share them.
        for (int n = 0; n < 4; ++n) {
            cairo_save(cr);
            cairo_rectangle(cr, bx + 60 * n, by + 256, 60, 20);
            cairo_clip(cr);
            cairo_translate(cr, bx + 60 * n, by + 256);
            drawBrows(cr, p, n, f.eyeX - f.faceX, f.eyeY - f.faceY);
            cairo_restore(cr);
            cairo_save(cr);
            cairo_rectangle(cr, bx + 50 * n, by + 276, 50, 26);
            cairo_clip(cr);
            cairo_translate(cr, bx + 50 * n, by + 276);
            drawEyes(cr, p, n);
            cairo_restore(cr);
        }
        for (int n = 0; n < 6; ++n) {
            cairo_save(cr);
            cairo_rectangle(cr, bx + 28 * n, by + 302, 28, 16);
            cairo_clip(cr);
            cairo_translate(cr, bx + 28 * n, by + 302);
            drawMouth(cr, n);
            cairo_restore(cr);
        }
    }
}

void drawAssembledPortraits(cairo_t* cr, cairo_surface_t* sheet) {
    auto cut = [&](double sx, double sy, double w, double h, double dx, double dy) {
        cairo_save(cr);
        cairo_rectangle(cr, dx, dy, w, h);
        cairo_clip(cr);
        // Places the sheet so that its point (sx, sy) falls on (dx, dy). For character 4's shut
        // eyes, (420, 596) lands on (694, 350), an offset of (274, -246). Offsets are whole
        // pixels, so nothing is resampled.
        cairo_set_source_surface(cr, sheet, dx - sx, dy - sy);
        cairo_paint(cr);
        cairo_restore(cr);
    };
    for (int k = 0; k < kCount; ++k) {
        const double bx = 320 * (k % 3), by = 320 * (k / 3);
        const FaceLayout& f = kFaces[k];
        const int frames[2][3] = {{0, 0, 0}, {2, 2, 5}};  // brows, eyes, mouth
        // row serves twice: it picks the body variant and the set of overlay frames. The body is
        // cut first because the overlays are painted over it.
        for (int row = 0; row < 2; ++row) {
            const double dx = 160 * k, dy = 256 * row;
            cut(bx + 160 * row, by, 160, 256, dx, dy);  // second colours below
            cut(bx + 60 * frames[row][0], by + 256, 60, 20, dx + f.faceX, dy + f.faceY);
            cut(bx + 50 * frames[row][1], by + 276, 50, 26, dx + f.eyeX, dy + f.eyeY);
            cut(bx + 28 * frames[row][2], by + 302, 28, 16, dx + f.mouthX, dy + f.mouthY);
        }
    }
}

}  // namespace characters
