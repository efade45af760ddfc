// Fakes for the frame loop: a scripted window, a hand-driven clock and a recording device.
#pragma once

#include <unistd.h>

#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "app/application.h"
#include "platform/render/recording/recording_device.h"
#include "support/fake_clock.h"

// Tests drive the window through its public fields: queued events go in through push, and the
// setters leave their last value, or for titles the whole history, to be checked.
class FakeWindow : public MainWindow {
public:
    bool pollEvent(WindowEvent& event) override {
        // An empty queue leaves the caller's event untouched.
        if (events.empty()) {
            return false;
        }
        event = events.front();
        events.pop_front();
        return true;
    }
    // Quit joins the back of the queue, so events pushed earlier are still delivered first.
    void postQuit() override { push(WindowEvent::Kind::quit); }
    bool isActive() const override { return active; }
    void setTitle(const char* title) override { titles.emplace_back(title); }
    void setFullscreen(bool on) override { fullscreen = on; }
    void setCaption(bool on) override { caption = on; }
    void setCursorVisible(bool visible) override { cursorVisible = visible; }
    int refreshRate() const override { return 60; }
    void push(WindowEvent::Kind kind) { events.push_back(WindowEvent{kind}); }

    std::deque<WindowEvent> events;
    bool active = true;
    bool fullscreen = false;
    bool caption = true;
    bool cursorVisible = true;
    std::vector<std::string> titles;
};

class FakeProvider : public DeviceProvider {
public:
    bool available() override { return isAvailable; }
    // The mode is filled in even when hasMode is false, so only the return value tells whether
    // there is one.
    bool displayMode(DisplayMode& mode) override {
        mode.width = 1920;
        mode.height = 1080;
        mode.refreshRate = refreshRate;
        return hasMode;
    }
    std::string adapterName() override { return "Fake Adapter"; }
    std::unique_ptr<RenderDevice> createDevice(DeviceKind kind, const PresentParams& p) override {
        // Recorded before the failure check, so refused requests count too: with failHardware set,
        // asking for hardware and then reference leaves both in kinds.
        kinds.push_back(kind);
        if ((kind == DeviceKind::hardware && failHardware) ||
            (kind == DeviceKind::reference && failReference)) {
            return nullptr;
        }
        auto device = std::make_unique<RecordingDevice>();
        device->reset(p);
        // The caller owns the device; last only observes it and dangles once that device is
        // destroyed. A refused request leaves the previous pointer in place.
        last = device.get();
        return device;
    }
    bool vsyncAvailable() override { return vsync; }

    bool isAvailable = true;
    bool hasMode = true;
    int refreshRate = 60;
    bool vsync = true;
    bool failHardware = false;
    bool failReference = false;
    std::vector<DeviceKind> kinds;
    RecordingDevice* last = nullptr;
};

// Counts its calls and asks to quit after a number of updates.
class CountingApp : public Application {
public:
    void update() override {
        ++updates;
        // Counted before the test, so quitAfter 3 quits during the third update, and 0 never
        // matches.
        if (updates == quitAfter) {
            quit();
        }
    }
    void render() override { ++renders; }
    void resetDevice() override {
        ++overrideResets;
        // The base reset still runs, so counting doesn't replace the real work.
        Application::resetDevice();
    }
    using Application::handleEvent;

    int updates = 0;
    int renders = 0;
    int overrideResets = 0;
    int quitAfter = 1;
};

// Runs each test in a folder of its own, so log.txt and screenshots never collide.
class TempFolder {
public:
    TempFolder() {
        // mkdtemp overwrites the X characters in place, so this must be a writable array.
        char pattern[] = "/tmp/velko_app_XXXXXX";
        path = mkdtemp(pattern);
        // Saved before the switch. The working directory belongs to the whole process, so
        // overlapping instances must be destroyed in reverse order.
        old = std::filesystem::current_path();
        std::filesystem::current_path(path);
    }
    ~TempFolder() {
        // Step out first, so the process isn't left in a deleted directory.
        std::filesystem::current_path(old);
        std::filesystem::remove_all(path);
    }
    std::filesystem::path path;
    std::filesystem::path old;
};
