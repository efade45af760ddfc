// The game's own error box: SDL's box on X11 draws with the X server's core fonts, which seldom
// hold Japanese, so this one draws its text with a system TrueType font.
#pragma once

#include <string>
#include <vector>

struct SDL_Surface;
struct SDL_Window;
typedef struct _TTF_Font TTF_Font;

struct ErrorBoxRect {
    int x = 0, y = 0, w = 0, h = 0;
};

struct ErrorBoxLayout {
    int width = 0, height = 0;
    std::vector<std::string> lines;    // the message, wrapped to fit
    std::vector<ErrorBoxRect> lineAt;  // where each line is drawn
    ErrorBoxRect button;               // the OK button
};

// The first Japanese-capable system font found, or "" when there is none.
std::string findErrorBoxFont();

// Lays the message out: lines broken at '\n' and wherever they would pass the widest line.
ErrorBoxLayout layoutErrorBox(TTF_Font* font, const std::string& text);

// Draws the box's body (message and OK button) into a surface of the layout's size.
void drawErrorBox(SDL_Surface* target, TTF_Font* font, const ErrorBoxLayout& layout,
                  bool buttonDown);

// Shows the box and waits until it is dismissed (OK, Enter, Escape or closing the window).
// False, with nothing shown, when the font cannot be opened or there is no video.
bool showFontErrorBox(const char* title, const char* text, SDL_Window* owner,
                      const std::string& fontPath);
