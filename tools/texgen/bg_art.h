// The stage backgrounds' pictures: the nineteen textures (with their "_low" halves), the stage-1
// cloud map, and a drawing of the stage-3 chip map for the contact sheet.
#pragma once

#include <cairo.h>

#include <functional>
#include <string>
#include <vector>

namespace bgart {

struct Picture {
    std::string name;
    int width, height;
    std::function<void(cairo_t*)> draw;
};

// Every packed file drawn here, in contact-sheet order.
std::vector<Picture> pictures();
// Shown on the contact sheet only: map03.fmf as the chips lie on screen.
Picture chipMapPreview();

}  // namespace bgart
