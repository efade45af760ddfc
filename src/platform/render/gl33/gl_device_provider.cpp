/*
 * Answers questions about the desktop and the adapter through SDL and GlDevice, and builds the GL
 * device on the window given at construction.
 */
#include "platform/render/gl33/gl_device_provider.h"

bool GlDeviceProvider::available() {
    return window_ != nullptr && (SDL_GetWindowFlags(window_) & SDL_WINDOW_OPENGL) != 0;
}

bool GlDeviceProvider::displayMode(DisplayMode& mode) {
    SDL_DisplayMode desktop{};
    int display = SDL_GetWindowDisplayIndex(window_);
    // A negative index means SDL could not tell the window's display, so the first display answers
    // instead.
    if (SDL_GetDesktopDisplayMode(display < 0 ? 0 : display, &desktop) != 0) {
        return false;
    }
    mode.width = desktop.w;
    mode.height = desktop.h;
    mode.refreshRate = desktop.refresh_rate;
    mode.format = SDL_BITSPERPIXEL(desktop.format) == 16 ? BackBufferFormat::r5g6b5
                                                         : BackBufferFormat::x8r8g8b8;
    return true;
}

std::string GlDeviceProvider::adapterName() { return GlDevice::probeRenderer(window_); }

std::unique_ptr<RenderDevice> GlDeviceProvider::createDevice(DeviceKind kind,
                                                             const PresentParams& params) {
    std::string error;
    std::unique_ptr<GlDevice> device = GlDevice::create(window_, kind, params, error);
    // Set anew on each attempt, so a failed creation also clears the answer left by an earlier
    // device.
    vsync_ = device != nullptr && device->vsyncAvailable();
    return device;
}
