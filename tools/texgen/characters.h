// The six butterfly characters: their colours and the painters of their sprites and portraits.
#pragma once

#include "paint.h"

namespace characters {

inline constexpr int kCount = 6;

struct Palette {
    paint::Rgb wingFore, wingHind, wingEdge;  // the character's butterfly
    paint::Rgb hair, dress, trim, eyes;
};

// Character k's colours; alt gives the second colours of versus (same character chosen twice).
Palette palette(int k, bool alt);

// The small field sprite, frame 0..3 of the wing beat, facing right, in a w x h box at (x, y).
void drawFieldSprite(cairo_t* cr, int k, bool alt, int frame, double x, double y, double w,
                     double h);

// A companion (type 0..3) in a size x size box.
void drawMate(cairo_t* cr, int type, double x, double y, double size);

// tachigra.png: the six 320 x 320 portrait blocks on a 1024 x 1024 sheet.
void drawPortraitSheet(cairo_t* cr);

// For the contact sheet: every character's body with its overlays put in place, calm (top row)
// and talking with shut eyes (bottom row), 960 x 512, cut from a drawn portrait sheet.
void drawAssembledPortraits(cairo_t* cr, cairo_surface_t* sheet);

}  // namespace characters
