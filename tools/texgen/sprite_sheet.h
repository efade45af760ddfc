// sprite.png: every cell of the atlas, drawn in place.
#pragma once

#include <cairo.h>

namespace sprites {

void drawSheet(cairo_t* cr);

}  // namespace sprites
