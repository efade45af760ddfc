/*
 * Answers display questions through SDL and makes the OpenGL device for one window. createDevice
 * also records whether that device can wait for the retrace, which is what vsyncAvailable reports
 * afterwards; a failed creation sets it to false.
 */
#include "app/gl_device_provider.h"

#include <epoxy/gl.h>

#include "platform/window/system_alloc_scope.h"
bool GlDeviceProvider::available() {
    return window_ != nullptr && (SDL_GetWindowFlags(window_) & SDL_WINDOW_OPENGL) != 0;
}

bool GlDeviceProvider::displayMode(DisplayMode& mode) {
    SDL_DisplayMode desktop{};
    int display = SDL_GetWindowDisplayIndex(window_);
    // A negative index means SDL could not tell the window's display, so display 0 is asked
    // instead.
    if (SDL_GetDesktopDisplayMode(display < 0 ? 0 : display, &desktop) != 0) {
        return false;
    }
    mode.width = desktop.w;
    mode.height = desktop.h;
    mode.refreshRate = desktop.refresh_rate;
    // Only a depth of exactly 16 bits gives r5g6b5; 24 or 32 bits give x8r8g8b8.
    mode.format = SDL_BITSPERPIXEL(desktop.format) == 16 ? BackBufferFormat::r5g6b5
                                                         : BackBufferFormat::x8r8g8b8;
    return true;
}

std::string GlDeviceProvider::adapterName() {
    // The renderer names itself only inside a context; a short-lived one answers.
    SystemAllocScope scope;
    // Attributes affect only contexts created later, so they come before the probe.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GLContext probe = SDL_GL_CreateContext(window_);
    if (probe == nullptr) {
        return "";
    }
    const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    // Copied now, because the GL string must not be read once its context is deleted.
    std::string name = renderer != nullptr ? renderer : "";
    SDL_GL_DeleteContext(probe);
    return name;
}

std::unique_ptr<RenderDevice> GlDeviceProvider::createDevice(DeviceKind kind,
                                                             const PresentParams& params) {
    std::string error;
    std::unique_ptr<GlDevice> device = GlDevice::create(window_, kind, params, error);
    vsync_ = device != nullptr && device->vsyncAvailable();
    return device;
}
