// Render devices over OpenGL on the SDL main window.
#pragma once

#include "platform/render/device_provider.h"
#include "platform/render/gl33/gl_device.h"

// Holds the window as a plain pointer and never destroys it, so the window must stay alive while
// these methods are called.
class GlDeviceProvider : public DeviceProvider {
public:
    explicit GlDeviceProvider(SDL_Window* window) : window_(window) {}

    bool available() override;
    bool displayMode(DisplayMode& mode) override;
    std::string adapterName() override;
    std::unique_ptr<RenderDevice> createDevice(DeviceKind kind,
                                               const PresentParams& params) override;
    bool vsyncAvailable() override { return vsync_; }

private:
    SDL_Window* window_;
    // A copy taken by createDevice, false until a device that could set its swap interval has been
    // made.
    bool vsync_ = false;
};
