/*
 * Supplies the window events and render devices of a run without a display. Events put in by
 * inject or postQuit wait in one queue until pollEvent hands them out, oldest first. The provider
 * picks the device class from the backend it was built with.
 */
#include "app/headless.h"

#include "platform/render/null/null_device.h"
#include "platform/render/recording/recording_device.h"

namespace {

// Keeps the calls of the frame being drawn only: a long run must not grow without end.
class FrameRecordingDevice final : public RecordingDevice {
public:
    RenderResult present() override {
        // The result is taken first, and the calls are cleared only after the base class has
        // presented the frame.
        const RenderResult r = RecordingDevice::present();
        clearCalls();
        return r;
    }
};

}  // namespace

bool HeadlessWindow::pollEvent(WindowEvent& event) {
    if (events.empty()) {
        return false;
    }
    event = events.front();
    events.pop_front();
    return true;
}

// Quit takes its turn in the queue, so events already waiting are still delivered before it.
void HeadlessWindow::postQuit() { inject(WindowEvent::Kind::quit); }

void HeadlessWindow::inject(WindowEvent::Kind kind) {
    WindowEvent e;
    e.kind = kind;
    events.push_back(e);
}

bool HeadlessDeviceProvider::displayMode(DisplayMode& mode) {
    mode.width = 640;
    mode.height = 480;
    mode.refreshRate = 60;
    mode.format = BackBufferFormat::x8r8g8b8;
    return true;
}

std::string HeadlessDeviceProvider::adapterName() {
    return backend_ == RenderBackend::recording ? "recording device" : "null device";
}

std::unique_ptr<RenderDevice> HeadlessDeviceProvider::createDevice(DeviceKind,
                                                                   const PresentParams& params) {
    std::unique_ptr<RenderDevice> device;
    if (backend_ == RenderBackend::recording) {
        device = std::make_unique<FrameRecordingDevice>();
    } else {
        device = std::make_unique<NullDevice>();
    }
    // A device leaves here only after a successful reset with params; otherwise it is destroyed
    // and the caller gets null.
    if (failed(device->reset(params))) {
        return nullptr;
    }
    return device;
}
