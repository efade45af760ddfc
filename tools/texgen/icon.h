// icon.png, 64 x 64: the game's window icon, a butterfly in a ring on a dark disc.
#pragma once

#include <cairo.h>

namespace icon {

void drawIcon(cairo_t* cr);

}  // namespace icon
