// One hidden window (640 x 480 unless asked otherwise) with the GL device and its 640 x 480 back
// buffer on it, for the tests and benchmarks that draw for real (SDL_VIDEODRIVER=offscreen where
// there is no display).
#pragma once

#include <memory>
#include <string>

#include "platform/render/gl33/gl_device.h"

class GlTestWindow {
public:
    GlTestWindow() = default;
    ~GlTestWindow() { close(); }
    GlTestWindow(const GlTestWindow&) = delete;
    GlTestWindow& operator=(const GlTestWindow&) = delete;

    // False with the reason in error when the video system, the window or the device cannot be
    // made; whatever was made is closed again.
    bool open(const char* title, std::string& error, int width = 640, int height = 480);
    // The device first, then the window, then the video system; safe twice.
    void close();

    GlDevice* device() const { return device_.get(); }
    SDL_Window* window() const { return window_; }

private:
    SDL_Window* window_ = nullptr;
    std::unique_ptr<GlDevice> device_;
    bool videoUp_ = false;
};
