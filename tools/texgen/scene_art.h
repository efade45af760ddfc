// The shared pictures: font.png, backLoading.png, backOP.png and the magic circles.
#pragma once

#include <cairo.h>

namespace scenes {

// font.png, 512 x 128 (the band from y 384 of the 512 texture): small font, medium and large
// digits, the name entry's buttons and the menu cursor.
void drawFont(cairo_t* cr);

// backLoading.png, 640 x 480.
void drawLoading(cairo_t* cr);

// backOP.png, 1024 x 1024: the scrolling backdrop, the logo and the three opening lines.
void drawOpening(cairo_t* cr);

// magic%02d.png, 512 x 512: three ring quarters for character k; the fourth stays empty.
void drawMagicCircle(cairo_t* cr, int k);

}  // namespace scenes
