/*
 * Shows a small SDL window with four buttons and turns mouse and keyboard input into a result. run
 * opens the window if needed, draws once, then passes events to Sdl::handle, which moves the
 * focus, tracks the pressed button or hands a button id to command. A result of 0 or 1 ends the
 * loop, while -1 redraws and goes on. Focus and press are indexes into buttons(), but command
 * takes ids. The destructor undoes whatever part of open succeeded.
 */
#include "app/launcher.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include "app/application.h"
#include "platform/render/png_codec.h"
#include "platform/window/error_box.h"
#include "platform/window/sdl_window.h"
#include "platform/window/system_alloc_scope.h"

namespace {

// Dialog units of the 8-point dialog font to pixels: 6 x 13 pixels per 4 x 8 units.
int dluX(int x) { return (x * 6 + 2) / 4; }
// Adding half the divisor before dividing rounds to the nearest pixel for sizes of zero or more:
// the window's 143 x 77 units give 860 / 4 = 215 by 1005 / 8 = 125 pixels.
int dluY(int y) { return (y * 13 + 4) / 8; }
LauncherRect dlu(int x, int y, int w, int h) { return {dluX(x), dluY(y), dluX(w), dluY(h)}; }
SDL_Rect sdlRect(const LauncherRect& r) { return {r.x, r.y, r.w, r.h}; }

constexpr int kWidthDlu = 143;
constexpr int kHeightDlu = 77;
constexpr int kFontPixels = 12;

void fillRect(SDL_Surface* s, SDL_Rect r, Uint8 red, Uint8 green, Uint8 blue) {
    SDL_FillRect(s, &r, SDL_MapRGB(s->format, red, green, blue));
}

// Draws nested one-pixel rings from the edge inwards, so a thicker frame stays inside r: thickness
// 2 on a 192 x 36 button adds a 190 x 34 ring within the first.
void frame(SDL_Surface* s, SDL_Rect r, int thickness, Uint8 red, Uint8 green, Uint8 blue) {
    for (int i = 0; i < thickness; ++i) {
        fillRect(s, {r.x + i, r.y + i, r.w - 2 * i, 1}, red, green, blue);
        fillRect(s, {r.x + i, r.y + r.h - 1 - i, r.w - 2 * i, 1}, red, green, blue);
        fillRect(s, {r.x + i, r.y + i, 1, r.h - 2 * i}, red, green, blue);
        fillRect(s, {r.x + r.w - 1 - i, r.y + i, 1, r.h - 2 * i}, red, green, blue);
    }
}

}  // namespace

// Keeps the SDL types out of the header. The unique_ptr needs the full type to delete it, so the
// launcher's destructor has to be defined after this struct.
struct Launcher::Sdl {
    SDL_Window* window = nullptr;
    TTF_Font* font = nullptr;

    // Gives the dialog's result, or -1 to go on. As a member of a nested type it may use the
    // launcher's private state.
    static int handle(Launcher& l, const SDL_Event& event);
};

// The position in this table is the value kept in focus_ and pressed_, so reordering it changes
// both the Tab order and the default button. Hit test and drawing share the rectangles; the start
// button comes to 192 x 36 pixels at (11, 11).
const std::array<LauncherButton, 4>& Launcher::buttons() {
    // Tab order as in the dialog: start, manual, settings, quit.
    static const std::array<LauncherButton, 4> list = {{
        {kStart, "ゲームを起動", dlu(7, 7, 128, 22)},
        {kManual, "マニュアル", dlu(7, 34, 60, 16)},
        {kSettings, "ゲーム設定", dlu(75, 34, 60, 16)},
        {kQuit, "終了", dlu(40, 54, 60, 16)},
    }};
    return list;
}

std::string Launcher::findFont() {
    // the same system Japanese fonts as the error box
    return findErrorBoxFont();
}

Launcher::Launcher(LauncherActions actions, LauncherLook look)
    : actions_(std::move(actions)), look_(std::move(look)), sdl_(std::make_unique<Sdl>()) {}

// The font goes before the library that made it, and the window before the video subsystem. A
// non-null font also means that TTF_Init still needs its TTF_Quit, since open calls TTF_Quit
// itself when it got no font.
Launcher::~Launcher() {
    SystemAllocScope scope;
    if (sdl_->font != nullptr) {
        TTF_CloseFont(sdl_->font);
        TTF_Quit();
    }
    if (sdl_->window != nullptr) {
        SDL_DestroyWindow(sdl_->window);
    }
    if (videoUp_) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
}

// Only video and the window are required. Without a font the dialog still opens, with unlabelled
// buttons.
bool Launcher::open() {
    SystemAllocScope scope;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        return false;
    }
    // Set before the window is made, so that the destructor releases video even when that step
    // fails.
    videoUp_ = true;
    char title[64];
    std::snprintf(title, sizeof title, "%s %s", kGameTitle, kGameVersion);
    sdl_->window = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                    dluX(kWidthDlu), dluY(kHeightDlu), SDL_WINDOW_SHOWN);
    if (sdl_->window == nullptr) {
        return false;
    }
    setWindowIcon(sdl_->window, look_.icon);
    if (TTF_Init() == 0) {
        // the pack's font first, as the game draws with it; the system's when there is none
        if (!look_.font.empty()) {
            // SDL_RWFromConstMem does not copy the bytes and the font reads them while it is open,
            // so look_.font must stay unchanged until the font is closed. The 1 below lets SDL_ttf
            // close the stream itself.
            SDL_RWops* bytes =
                SDL_RWFromConstMem(look_.font.data(), static_cast<int>(look_.font.size()));
            sdl_->font = TTF_OpenFontRW(bytes, 1, kFontPixels);
        }
        // The system's font is also tried when the pack's bytes did not open as a font.
        std::string fontPath = sdl_->font == nullptr ? findFont() : "";
        if (!fontPath.empty()) {
            sdl_->font = TTF_OpenFont(fontPath.c_str(), kFontPixels);
        }
        if (sdl_->font == nullptr) {
            TTF_Quit();
        }
    }
    focus_ = 0;  // the default button
    return true;
}

uint32_t Launcher::windowId() const {
    return sdl_->window != nullptr ? SDL_GetWindowID(sdl_->window) : 0;
}

// Actions run on the calling thread, so the dialog handles no events until they return. An unset
// action is skipped, because calling an empty std::function throws.
int Launcher::command(int id) {
    switch (id) {
        case kStart:
            return 1;
        case kQuit:
            return 0;
        case kSettings:
            if (actions_.openSettings) {
                actions_.openSettings();
            }
            return -1;
        case kManual:
            if (actions_.openManual) {
                actions_.openManual();
            }
            return -1;
        default:
            return -1;
    }
}

// Gives an index into buttons(), or -1 when the point is on none. Right and bottom edges lie
// outside: the start button takes x 11 to 202 and y 11 to 46.
int Launcher::buttonAt(int x, int y) const {
    SDL_Point p{x, y};
    for (size_t i = 0; i < buttons().size(); ++i) {
        const SDL_Rect r = sdlRect(buttons()[i].rect);
        if (SDL_PointInRect(&p, &r)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

int Launcher::Sdl::handle(Launcher& l, const SDL_Event& e) {
    int count = static_cast<int>(buttons().size());
    int& focus_ = l.focus_;
    int& pressed_ = l.pressed_;
    const uint32_t windowId = l.windowId();
    switch (e.type) {
        case SDL_QUIT:
            return 0;
        case SDL_WINDOWEVENT:
            // Closing another window of the program leaves the dialog open.
            return e.window.event == SDL_WINDOWEVENT_CLOSE && e.window.windowID == windowId ? 0
                                                                                            : -1;
        case SDL_KEYDOWN:
            if (e.key.windowID != windowId) {
                return -1;
            }
            switch (e.key.keysym.sym) {
                case SDLK_ESCAPE:
                    return l.command(kQuit);
                // A focused push button is the default one, as in a dialog.
                case SDLK_RETURN:
                case SDLK_KP_ENTER:
                case SDLK_SPACE:
                    return l.command(buttons()[static_cast<size_t>(focus_)].id);
                case SDLK_TAB:
                    // Stepping back adds count - 1 instead of subtracting 1, because % of a
                    // negative number is not positive in C++: from 0, (0 + 3) % 4 gives 3.
                    focus_ =
                        (focus_ + ((e.key.keysym.mod & KMOD_SHIFT) != 0 ? count - 1 : 1)) % count;
                    return -1;
                case SDLK_LEFT:
                case SDLK_UP:
                    focus_ = (focus_ + count - 1) % count;
                    return -1;
                case SDLK_RIGHT:
                case SDLK_DOWN:
                    focus_ = (focus_ + 1) % count;
                    return -1;
                default:
                    return -1;
            }
        case SDL_MOUSEBUTTONDOWN:
            if (e.button.windowID == windowId && e.button.button == SDL_BUTTON_LEFT) {
                // A press only arms the button; the command waits for the release. A press beside
                // the buttons stores -1 and leaves the focus alone.
                pressed_ = l.buttonAt(e.button.x, e.button.y);
                if (pressed_ >= 0) {
                    focus_ = pressed_;
                }
            }
            return -1;
        case SDL_MOUSEBUTTONUP:
            if (e.button.windowID == windowId && e.button.button == SDL_BUTTON_LEFT) {
                // The command runs only when press and release hit the same button, so dragging
                // off it cancels the click. pressed_ is cleared either way.
                int released = l.buttonAt(e.button.x, e.button.y);
                int was = pressed_;
                pressed_ = -1;
                if (released >= 0 && released == was) {
                    return l.command(buttons()[static_cast<size_t>(released)].id);
                }
            }
            return -1;
        default:
            return -1;
    }
}

void Launcher::draw() {
    // The surface belongs to the window and must not be freed here. It is fetched for each
    // picture, since SDL invalidates it when the window changes size.
    SDL_Surface* s = SDL_GetWindowSurface(sdl_->window);
    if (s == nullptr) {
        return;
    }
    fillRect(s, {0, 0, s->w, s->h}, 0xF0, 0xF0, 0xF0);
    for (size_t i = 0; i < buttons().size(); ++i) {
        const LauncherButton& b = buttons()[i];
        bool focused = static_cast<int>(i) == focus_;
        bool down = static_cast<int>(i) == pressed_;
        const SDL_Rect rect = sdlRect(b.rect);
        fillRect(s, rect, down ? 0xCC : 0xE1, down ? 0xE4 : 0xE1, down ? 0xF7 : 0xE1);
        if (focused) {
            frame(s, rect, 2, 0x00, 0x78, 0xD7);
        } else {
            frame(s, rect, 1, 0xAD, 0xAD, 0xAD);
        }
        if (sdl_->font != nullptr) {
            SDL_Surface* text = TTF_RenderUTF8_Blended(sdl_->font, b.text, SDL_Color{0, 0, 0, 255});
            if (text != nullptr) {
                // Half of the spare room goes on each side: a label 100 pixels wide on the
                // 192-pixel start button begins 46 pixels in.
                SDL_Rect at{b.rect.x + (b.rect.w - text->w) / 2,
                            b.rect.y + (b.rect.h - text->h) / 2, text->w, text->h};
                SDL_BlitSurface(text, nullptr, s, &at);
                SDL_FreeSurface(text);
            }
        }
    }
    SDL_UpdateWindowSurface(sdl_->window);
}

// Reads back the window's surface, so draw has to come first.
void Launcher::saveShot(const std::string& path) {
    SDL_Surface* s = SDL_GetWindowSurface(sdl_->window);
    if (s == nullptr) {
        return;
    }
    // One fixed 32-bit format lets the rows be read as uint32_t whatever format the window uses.
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
    if (argb == nullptr) {
        return;
    }
    Image image{argb->w, argb->h, {}};
    image.pixels.resize(static_cast<size_t>(argb->w) * static_cast<size_t>(argb->h));
    for (int y = 0; y < argb->h; ++y) {
        // pitch counts bytes and may be more than 4 * w, so each row's start is computed from it
        // and only the w pixels are copied.
        const auto* row = reinterpret_cast<const uint32_t*>(
            static_cast<const uint8_t*>(argb->pixels) + static_cast<ptrdiff_t>(y) * argb->pitch);
        std::copy_n(row, argb->w,
                    &image.pixels[static_cast<size_t>(y) * static_cast<size_t>(argb->w)]);
    }
    SDL_FreeSurface(argb);
    writePngRgb(path, image);
}

int Launcher::run(const std::string& screenshotPath) {
    // The dialog is all system drawing: its window surface and fonts.
    SystemAllocScope scope;
    // showLauncher has already opened the window; opening again would overwrite the window and
    // font pointers.
    if (sdl_->window == nullptr && !open()) {
        return 0;
    }
    draw();
    if (!screenshotPath.empty()) {
        saveShot(screenshotPath);
    }
    for (;;) {
        SDL_Event e;
        // A timeout only waits again; the picture is redrawn after an event.
        if (SDL_WaitEventTimeout(&e, 100) == 0) {
            continue;
        }
        int result = Sdl::handle(*this, e);
        if (result >= 0) {
            return result;
        }
        draw();
    }
}

int showLauncher(const LauncherActions& actions, LauncherLook look) {
    Launcher launcher(actions, std::move(look));
    if (!launcher.open()) {
        return 0;  // no dialog, no start
    }
    return launcher.run();
}
