// The main window over SDL2: a 640x480 client area centred on the desktop, OpenGL-capable.
#pragma once

#include <SDL.h>

#include <memory>
#include <string>

#include "platform/window/main_window.h"

struct Image;

// Names every window of the program for the desktop (the X11 WM_CLASS, Wayland's app id) before
// SDL's video starts; a class given in the environment wins.
void setWindowClass(const char* windowClass);
// Whether a real window can be shown: a video driver was chosen on purpose (SDL_VIDEODRIVER), or
// SDL's video starts on a display that answers. Without, SDL would fall back to an invisible
// offscreen window. Starts and stops SDL's video once.
bool displayAvailable();
// The window's icon from 0xAARRGGBB texels; an empty image leaves the icon alone.
void setWindowIcon(SDL_Window* window, const Image& icon);

class SdlWindow : public MainWindow {
public:
    static constexpr int kClientWidth = 640;
    static constexpr int kClientHeight = 480;

    // Null when the video system or the window cannot be made (error says why).
    static std::unique_ptr<SdlWindow> create(const char* title, bool fullscreen,
                                             std::string& error);
    ~SdlWindow() override;

    bool pollEvent(WindowEvent& event) override;
    void postQuit() override;
    bool isActive() const override;
    void setTitle(const char* title) override;
    void setFullscreen(bool fullscreen) override;
    void setCaption(bool caption) override;
    void setCursorVisible(bool visible) override;
    int refreshRate() const override;

    SDL_Window* handle() const { return window_; }
    void setIcon(const Image& icon) { setWindowIcon(window_, icon); }
    // Pushes a key press as if typed (F12 for a screenshot in headless runs).
    static void injectKey(SDL_Keycode key, Uint16 mod = KMOD_NONE);

private:
    explicit SdlWindow(SDL_Window* window) : window_(window) {}

    SDL_Window* window_;
    bool focused_ = true;
};
