// Where the application gets its display facts and its render device from.
#pragma once

#include <memory>
#include <string>

#include "platform/render/render_device.h"

class DeviceProvider {
public:
    virtual ~DeviceProvider() = default;
    // Whether a render device can be made here at all.
    virtual bool available() = 0;
    virtual bool displayMode(DisplayMode& mode) = 0;
    virtual std::string adapterName() = 0;
    virtual std::unique_ptr<RenderDevice> createDevice(DeviceKind kind,
                                                       const PresentParams& params) = 0;
    // Whether presenting waits for one retrace on the device made last.
    virtual bool vsyncAvailable() = 0;
};
