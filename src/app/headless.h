// The backends of a run without a display: a window that exists only as an event queue, render
// devices that need no GL context, and a clock that only counts, so that a run takes as long as
// its work and two runs see the same times.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "app/command_line.h"
#include "app/frame_clock.h"
#include "platform/render/device_provider.h"
#include "platform/window/main_window.h"

class HeadlessWindow final : public MainWindow {
public:
    bool pollEvent(WindowEvent& event) override;
    void postQuit() override;
    bool isActive() const override { return true; }
    void setTitle(const char* text) override { title = text; }
    void setFullscreen(bool) override {}
    void setCaption(bool) override {}
    void setCursorVisible(bool) override {}
    int refreshRate() const override { return 60; }

    // Queued behind the events already waiting (the screenshot key of a scripted run).
    void inject(WindowEvent::Kind kind);

    std::string title;

private:
    std::deque<WindowEvent> events;
};

// Null or recording devices of the 640 x 480 back buffer, on a 60 Hz display that paces itself.
class HeadlessDeviceProvider final : public DeviceProvider {
public:
    explicit HeadlessDeviceProvider(RenderBackend backend) : backend_(backend) {}

    bool available() override { return true; }
    bool displayMode(DisplayMode& mode) override;
    std::string adapterName() override;
    std::unique_ptr<RenderDevice> createDevice(DeviceKind kind,
                                               const PresentParams& params) override;
    bool vsyncAvailable() override { return true; }

private:
    RenderBackend backend_;
};

// Time passes only by sleeping: every paced frame lasts exactly its 16.67 ms.
class VirtualFrameClock final : public FrameClock {
public:
    int64_t microClock() override { return now; }
    void sleepMs(int ms) override { now += static_cast<int64_t>(ms) * 1000; }

private:
    int64_t now = 1'000'000;
};
