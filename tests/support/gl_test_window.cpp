/*
 * Brings up SDL video, a hidden OpenGL window and a device on it, each needing the one before;
 * opening again closes the earlier set first.
 */
#include "support/gl_test_window.h"

#include "platform/window/system_alloc_scope.h"

bool GlTestWindow::open(const char* title, std::string& error, int width, int height) {
    close();
    SystemAllocScope scope;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = SDL_GetError();
        return false;
    }
    // Set before the window is tried, so that close balances this init even when the window fails.
    videoUp_ = true;
    window_ = SDL_CreateWindow(title, 0, 0, width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (window_ == nullptr) {
        // Read before close, whose own SDL calls could replace the message.
        error = SDL_GetError();
        close();
        return false;
    }
    device_ = GlDevice::create(window_, DeviceKind::hardware, PresentParams{}, error);
    if (device_ == nullptr) {
        close();
        return false;
    }
    return true;
}

void GlTestWindow::close() {
    SystemAllocScope scope;
    device_.reset();
    if (window_ != nullptr) {
        SDL_DestroyWindow(window_);
        window_ = nullptr;
    }
    if (videoUp_) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        videoUp_ = false;
    }
}
