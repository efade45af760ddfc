/*
 * Shows a message in a small SDL window with one OK button, using SDL_ttf for measuring and
 * drawing. The font path picked by findErrorBoxFont is handed to showFontErrorBox, which opens it,
 * has layoutErrorBox wrap and place the text, and sizes the window from that layout. Its event
 * loop then redraws through drawErrorBox and tests clicks against the same layout, so what is seen
 * and what can be clicked agree. SDL_ttf and SDL video are started for the call and released in
 * reverse order before it returns.
 */
#include "platform/window/error_box.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>

#include "platform/window/system_alloc_scope.h"

namespace {

constexpr int kFontPixels = 14;
constexpr int kMargin = 16;
// Limits the text alone: the margins come on top, so a line of 420 makes a box 452 wide.
constexpr int kMaxTextWidth = 420;
constexpr int kMinWidth = 240;
constexpr int kButtonWidth = 88;
constexpr int kButtonHeight = 26;

int textWidth(TTF_Font* font, const std::string& s) {
    int w = 0, h = 0;
    // Text that cannot be measured counts as width 0, so it never forces a break.
    if (s.empty() || TTF_SizeUTF8(font, s.c_str(), &w, &h) != 0) {
        return 0;
    }
    return w;
}

// Length in bytes of the UTF-8 sequence starting with this byte (1 for a stray one).
size_t charLength(unsigned char c) {
    // A lead byte of 0xE3, common in Japanese, gives 3. Continuation bytes and 0xF8 upwards give
    // 1, so the caller always moves forward.
    if (c >= 0xF0 && c < 0xF8) return 4;
    if (c >= 0xE0) return c < 0xF0 ? 3 : 1;
    if (c >= 0xC0) return 2;
    return 1;
}

// Greedy breaking: Japanese breaks between any two characters, a run of Latin words at its
// last space where there is one.
void wrapParagraph(TTF_Font* font, const std::string& para, std::vector<std::string>& out) {
    std::string line;
    size_t lastSpace = std::string::npos;
    for (size_t i = 0; i < para.size();) {
        // Cut to what is left, so a sequence broken off at the end of the text does not carry i
        // past it.
        size_t n = std::min(charLength(static_cast<unsigned char>(para[i])), para.size() - i);
        std::string next = line + para.substr(i, n);
        // An empty line takes its first character however wide it is. Without that test, a
        // character wider than the limit would push empty lines forever.
        if (!line.empty() && textWidth(font, next) > kMaxTextWidth) {
            // A space that would pass the edge becomes the break itself and is dropped.
            if (para[i] == ' ') {
                out.push_back(line);
                line.clear();
                lastSpace = std::string::npos;
                i += n;
                continue;
            }
            // With "hello wor" and an "l" that no longer fits, "hello" goes out and "wor" stays as
            // the new line. A space at offset 0 is not used, as it would put out an empty line.
            if (lastSpace != std::string::npos && lastSpace > 0) {
                out.push_back(line.substr(0, lastSpace));
                line = line.substr(lastSpace + 1);
            } else {
                out.push_back(line);
                line.clear();
            }
            lastSpace = std::string::npos;
            // i has not moved: the same character is tried again on the shortened line.
            continue;
        }
        if (para[i] == ' ') {
            // The byte offset this space will have in line, taken before it is appended.
            lastSpace = line.size();
        }
        line = std::move(next);
        i += n;
    }
    // Pushed even when empty, so a blank line in the message keeps its height in the box.
    out.push_back(line);
}

void fill(SDL_Surface* s, ErrorBoxRect r, Uint8 red, Uint8 green, Uint8 blue) {
    SDL_Rect rect{r.x, r.y, r.w, r.h};
    SDL_FillRect(s, &rect, SDL_MapRGB(s->format, red, green, blue));
}

void blitText(SDL_Surface* target, TTF_Font* font, const std::string& s, int x, int y) {
    if (s.empty()) {
        return;
    }
    // The rendered surface belongs to this function and is freed after the copy. If rendering
    // fails, the line is left out.
    if (SDL_Surface* text = TTF_RenderUTF8_Blended(font, s.c_str(), SDL_Color{0, 0, 0, 255})) {
        SDL_Rect at{x, y, text->w, text->h};
        SDL_BlitSurface(text, nullptr, target, &at);
        SDL_FreeSurface(text);
    }
}

bool inside(const ErrorBoxRect& r, int x, int y) {
    // Right and bottom edges are outside: a button at x 76, 88 wide, takes 76 to 163.
    return x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h;
}

}  // namespace

std::string findErrorBoxFont() {
    // setup.sh installs the IPA gothic; the rest are other Debian packages that hold Japanese.
    static const char* const places[] = {
        "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf",
        "/usr/share/fonts/truetype/fonts-japanese-gothic.ttf",
        "/usr/share/fonts/opentype/ipaexfont-gothic/ipaexg.ttf",
        "/usr/share/fonts/truetype/takao-gothic/TakaoGothic.ttf",
        "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc",
        "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf",
    };
    for (const char* path : places) {
        // Opening the file proves only that it exists and can be read; whether it is a usable font
        // shows later in TTF_OpenFont. The first hit wins, so the order of the list is the
        // preference.
        if (SDL_RWops* f = SDL_RWFromFile(path, "rb")) {
            SDL_RWclose(f);
            return path;
        }
    }
    return "";
}

ErrorBoxLayout layoutErrorBox(TTF_Font* font, const std::string& text) {
    ErrorBoxLayout l;
    size_t start = 0;
    while (true) {
        size_t end = text.find('\n', start);
        std::string para = text.substr(start, end == std::string::npos ? end : end - start);
        if (!para.empty() && para.back() == '\r') {
            // Drops the carriage return of a "\r\n" ending, which would otherwise be measured and
            // drawn.
            para.pop_back();
        }
        wrapParagraph(font, para, l.lines);
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
    int widest = 0;
    for (const std::string& s : l.lines) {
        widest = std::max(widest, textWidth(font, s));
    }
    // A widest line of 300 gives 332; one of 100 gives 132, raised to 240.
    l.width = std::max(kMinWidth, widest + 2 * kMargin);
    int lineHeight = std::max(TTF_FontLineSkip(font), 1);
    int y = kMargin;
    for (const std::string& s : l.lines) {
        // One rectangle per line, in the same order: drawErrorBox uses one index for both lists.
        l.lineAt.push_back({kMargin, y, textWidth(font, s), lineHeight});
        y += lineHeight;
    }
    // With two lines and a line height of 20, the text ends at 56, the button starts at 72 and the
    // box is 114 high.
    y += kMargin;
    l.button = {(l.width - kButtonWidth) / 2, y, kButtonWidth, kButtonHeight};
    l.height = y + kButtonHeight + kMargin;
    return l;
}

void drawErrorBox(SDL_Surface* target, TTF_Font* font, const ErrorBoxLayout& layout,
                  bool buttonDown) {
    fill(target, {0, 0, target->w, target->h}, 240, 240, 240);
    for (size_t i = 0; i < layout.lines.size(); ++i) {
        blitText(target, font, layout.lines[i], layout.lineAt[i].x, layout.lineAt[i].y);
    }
    const ErrorBoxRect& b = layout.button;
    fill(target, b, 64, 64, 64);
    Uint8 face = buttonDown ? 200 : 225;
    // The face is inset by one pixel, leaving the dark fill beneath as a border.
    fill(target, {b.x + 1, b.y + 1, b.w - 2, b.h - 2}, face, face, face);
    int w = 0, h = 0;
    TTF_SizeUTF8(font, "OK", &w, &h);
    blitText(target, font, "OK", b.x + (b.w - w) / 2, b.y + (b.h - h) / 2);
}

bool showFontErrorBox(const char* title, const char* text, SDL_Window* owner,
                      const std::string& fontPath) {
    // Declared first, so it outlives the cleanup on every return path.
    SystemAllocScope scope;
    if (fontPath.empty() || TTF_Init() != 0) {
        return false;
    }
    TTF_Font* font = TTF_OpenFont(fontPath.c_str(), kFontPixels);
    if (font == nullptr) {
        TTF_Quit();
        return false;
    }
    bool shown = false;
    // SDL counts subsystem starts, so the matching quit below leaves video running if the game had
    // already started it.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
        ErrorBoxLayout layout = layoutErrorBox(font, text);
        SDL_Window* window = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                              layout.width, layout.height, SDL_WINDOW_SHOWN);
        if (window != nullptr) {
            if (owner != nullptr) {
                SDL_SetWindowModalFor(window, owner);
            }
            // From here the result is true, even if waiting for events fails later.
            shown = true;
            Uint32 id = SDL_GetWindowID(window);
            bool pressed = false;
            bool done = false;
            while (!done) {
                // Fetched anew each turn, because SDL may replace the window's surface when the
                // window changes.
                if (SDL_Surface* surface = SDL_GetWindowSurface(window)) {
                    drawErrorBox(surface, font, layout, pressed);
                    SDL_UpdateWindowSurface(window);
                }
                SDL_Event e;
                // Zero means an error, not an empty queue; leaving avoids spinning.
                if (SDL_WaitEvent(&e) == 0) {
                    break;
                }
                switch (e.type) {
                    case SDL_QUIT:
                        // the game ends too: leave the request for its own loop
                        SDL_PushEvent(&e);
                        done = true;
                        break;
                    case SDL_WINDOWEVENT:
                        // Compares the window id, so closing another window does not dismiss this
                        // box.
                        done = e.window.windowID == id && e.window.event == SDL_WINDOWEVENT_CLOSE;
                        break;
                    case SDL_KEYDOWN:
                        done =
                            e.key.windowID == id &&
                            (e.key.keysym.sym == SDLK_RETURN || e.key.keysym.sym == SDLK_KP_ENTER ||
                             e.key.keysym.sym == SDLK_ESCAPE || e.key.keysym.sym == SDLK_SPACE);
                        break;
                    case SDL_MOUSEBUTTONDOWN:
                        pressed = e.button.windowID == id && e.button.button == SDL_BUTTON_LEFT &&
                                  inside(layout.button, e.button.x, e.button.y);
                        break;
                    case SDL_MOUSEBUTTONUP:
                        // A click counts only if it both began and ended on the button; letting go
                        // elsewhere cancels it. This must be worked out before pressed is cleared.
                        done = pressed && e.button.windowID == id &&
                               inside(layout.button, e.button.x, e.button.y);
                        pressed = false;
                        break;
                    default:
                        break;
                }
            }
            SDL_DestroyWindow(window);
        }
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    // The font has to be closed while SDL_ttf is still running.
    TTF_CloseFont(font);
    TTF_Quit();
    return shown;
}
