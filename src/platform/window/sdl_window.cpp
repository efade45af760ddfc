/*
 * Wraps one SDL2 window and turns SDL's event queue into WindowEvent values. SdlWindow::create
 * takes a reference on SDL's video subsystem and the destructor gives it back, so SDL calls on the
 * window belong between the two. Focus is remembered while events are polled, which makes isActive
 * depend on pollEvent being called regularly. Synthetic quits and key presses go into the same
 * queue as real input and come out through the same translation.
 */
#include "platform/window/sdl_window.h"

#include <cstdlib>
#include <cstring>

#include "platform/render/image.h"
#include "platform/window/system_alloc_scope.h"

namespace {

// A variable set to an empty string counts as unset.
bool named(const char* variable) {
    const char* value = std::getenv(variable);
    return value != nullptr && *value != '\0';
}

}  // namespace

void setWindowClass(const char* windowClass) {
    // The last argument 0 means "do not overwrite", which is what lets a value already in the
    // environment stand.
    setenv("SDL_VIDEO_X11_WMCLASS", windowClass, 0);
    setenv("SDL_VIDEO_WAYLAND_WMCLASS", windowClass, 0);
    SDL_SetHint(SDL_HINT_APP_NAME, windowClass);
}

bool displayAvailable() {
    // A driver named here is taken at its word, without starting it, even when it is the offscreen
    // or dummy one.
    if (named("SDL_VIDEODRIVER")) {
        return true;
    }
    // A named display may not answer, and Wayland's default socket needs no name: only SDL's
    // own choice of driver tells whether a window would be seen.
    SystemAllocScope scope;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        return false;
    }
    // The name has to be read and compared before the quit below, since SDL has no current driver
    // once video stops.
    const char* driver = SDL_GetCurrentVideoDriver();
    const bool seen = driver != nullptr && std::strcmp(driver, "offscreen") != 0 &&
                      std::strcmp(driver, "dummy") != 0;
    // SDL counts references to a subsystem: this drops the one taken above, so a window that is
    // already open keeps its video.
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return seen;
}

void setWindowIcon(SDL_Window* window, const Image& icon) {
    // The product is taken in size_t, so large sides cannot overflow int. A 32x32 icon must hold
    // exactly 1024 texels, or SDL would read past the end of the vector.
    if (window == nullptr || icon.width <= 0 || icon.height <= 0 ||
        icon.pixels.size() != static_cast<size_t>(icon.width) * static_cast<size_t>(icon.height)) {
        return;
    }
    SystemAllocScope scope;
    // SDL copies the pixels; the surface only borrows them for the call
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<uint32_t*>(icon.pixels.data()), icon.width, icon.height, 32, icon.width * 4,
        SDL_PIXELFORMAT_ARGB8888);
    if (surface == nullptr) {
        return;
    }
    SDL_SetWindowIcon(window, surface);
    // Frees the surface alone; the texels still belong to the icon.
    SDL_FreeSurface(surface);
}

std::unique_ptr<SdlWindow> SdlWindow::create(const char* title, bool fullscreen,
                                             std::string& error) {
    SystemAllocScope scope;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = SDL_GetError();
        return nullptr;
    }
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN;
    if (fullscreen) {
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_BORDERLESS;
    }
    SDL_Window* window = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                          kClientWidth, kClientHeight, flags);
    if (window == nullptr) {
        error = SDL_GetError();
        // Balances the successful init above; the earlier failure path took no reference and so
        // returns none.
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    // The constructor is private, out of reach for std::make_unique.
    return std::unique_ptr<SdlWindow>(new SdlWindow(window));
}

SdlWindow::~SdlWindow() {
    SystemAllocScope scope;
    // The window goes first, while the video subsystem that made it is still up.
    SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool SdlWindow::pollEvent(WindowEvent& event) {
    SDL_Event e;
    // Events without a meaning here are dropped and the loop goes on, so false means the queue is
    // empty, not that an event was ignored. Callers repeat the call until it returns false.
    while (SDL_PollEvent(&e) != 0) {
        event.kind = WindowEvent::Kind::none;
        switch (e.type) {
            case SDL_QUIT:
                event.kind = WindowEvent::Kind::quit;
                break;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
                    focused_ = true;
                    event.kind = WindowEvent::Kind::activate;
                } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                    focused_ = false;
                    event.kind = WindowEvent::Kind::deactivate;
                } else if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
                    // SDL also sends SDL_QUIT when the last window closes, so one click can yield
                    // two quit events.
                    event.kind = WindowEvent::Kind::quit;
                }
                break;
            case SDL_KEYDOWN:
                if (e.key.keysym.sym == SDLK_F12) {
                    // A held key repeats its key-down event; the repeat test in the next branch
                    // keeps a held Alt+Return from flipping the mode back and forth.
                    event.kind = WindowEvent::Kind::screenshot;
                } else if (e.key.keysym.sym == SDLK_RETURN && (e.key.keysym.mod & KMOD_ALT) != 0 &&
                           e.key.repeat == 0) {
                    event.kind = WindowEvent::Kind::toggleMode;
                }
                break;
            default:
                break;
        }
        if (event.kind != WindowEvent::Kind::none) {
            return true;
        }
    }
    return false;
}

void SdlWindow::postQuit() {
    SDL_Event e{};
    e.type = SDL_QUIT;
    SDL_PushEvent(&e);
}

bool SdlWindow::isActive() const {
    // Headless drivers never hand out focus; a window that never lost it counts as active.
    Uint32 flags = SDL_GetWindowFlags(window_);
    // focused_ starts true and changes when pollEvent reads a focus event, so a loss shows here
    // once that event has been polled.
    return (flags & SDL_WINDOW_INPUT_FOCUS) != 0 || focused_;
}

void SdlWindow::setTitle(const char* title) { SDL_SetWindowTitle(window_, title); }

void SdlWindow::setFullscreen(bool fullscreen) {
    SDL_SetWindowFullscreen(window_, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    if (!fullscreen) {
        // Size and position come after leaving fullscreen, so that they apply to the windowed
        // state.
        SDL_SetWindowSize(window_, kClientWidth, kClientHeight);
        SDL_SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
        SDL_ShowWindow(window_);
    }
}

void SdlWindow::setCaption(bool caption) {
    SDL_SetWindowBordered(window_, caption ? SDL_TRUE : SDL_FALSE);
}

void SdlWindow::setCursorVisible(bool visible) {
    SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
}

int SdlWindow::refreshRate() const {
    SDL_DisplayMode mode{};
    int display = SDL_GetWindowDisplayIndex(window_);
    // A negative display index is SDL's failure value; the first display then stands in. A result
    // of 0 means the rate is unknown, so callers must not divide by it.
    if (SDL_GetDesktopDisplayMode(display < 0 ? 0 : display, &mode) != 0) {
        return 0;
    }
    return mode.refresh_rate;
}

void SdlWindow::injectKey(SDL_Keycode key, Uint16 mod) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.state = SDL_PRESSED;
    e.key.keysym.sym = key;
    e.key.keysym.scancode = SDL_GetScancodeFromKey(key);
    // The repeat field stays 0 from the initialiser, so Return with KMOD_LALT passes pollEvent's
    // test and becomes toggleMode.
    e.key.keysym.mod = mod;
    SDL_PushEvent(&e);
}
