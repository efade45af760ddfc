// The interface pictures: the status panels and in-game menus (logoGame.png, backGame.png) and
// the title's (logoTitle.png, backTitle00..04.png, backChara.png, backTitle09.png). Every part
// lies at its cell of gfx/ui_cells.h.
#pragma once

#include <cairo.h>

namespace uiart {

// logoGame.png, 512 x 384: the status panel's parts and the in-game menu items.
void drawLogoGame(cairo_t* cr);
// backGame.png, 560 x 640: the stage-clear, pause, replay-end and continue windows.
void drawBackGame(cairo_t* cr);

// logoTitle.png, 512 x 384: the title's menu items, labels and icons.
void drawLogoTitle(cairo_t* cr);
// backTitle%02d.png, 640 x 304: the title's backdrop after n = 0..4 story clears.
void drawTitleBackdrop(cairo_t* cr, int n);
// backChara.png, 1024 x 620: the six character pictures, facing right.
void drawCharaPictures(cairo_t* cr);
// backTitle09.png, 384 x 512: logo, footer, captions, and the corner of picture 2 it covers.
void drawTitle09(cairo_t* cr);

// For the contact sheet: both status panels put together as the game places them, in a busy
// state, 640 x 96, cut from a drawn logoGame.png and font.png.
void drawPanelPreview(cairo_t* cr, cairo_surface_t* logoGame, cairo_surface_t* font);
// For the contact sheet: the four in-game windows with their items and texts where the game
// puts them, each on a half-size screen, 640 x 480.
void drawMenuPreview(cairo_t* cr, cairo_surface_t* logoGame, cairo_surface_t* backGame,
                     cairo_surface_t* font);

// For the contact sheet: the mode menu, the versus set-up and the practice stage step as the title
// composes them from its pictures (the scene texture loaded in the title's order), each on a
// half-size screen, 960 x 240.
void drawTitlePreview(cairo_t* cr, cairo_surface_t* logoTitle, cairo_surface_t* backdrop,
                      cairo_surface_t* chara, cairo_surface_t* title09);

}  // namespace uiart
