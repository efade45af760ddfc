// The framework base of the application object: the start-up log, the render device, the paced
// frame loop, the window-mode switch, screenshots and device resets.
#pragma once

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "app/frame_clock.h"
#include "app/game_paths.h"
#include "platform/render/device_provider.h"
#include "platform/window/main_window.h"

inline constexpr const char* kGameTitle = "Velko.Kobal4";
inline constexpr const char* kGameVersion = "v1.09";

class Application {
public:
    Application();
    virtual ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // Opens the log, creates the device and applies the fixed states. Throws GameError.
    virtual void init(MainWindow& window, DeviceProvider& devices);
    // Releases the device, then closes the log; safe after a failed or missing init.
    virtual void shutdown();
    // The frame loop; returns once a quit arrives.
    virtual void run();
    // Resets the device and re-applies the fixed states; overrides rebuild device objects.
    virtual void resetDevice();
    virtual void quit();
    virtual void update() = 0;
    virtual void render() = 0;

    void setScreenMode(int mode) { screenMode = mode; }
    void setPacing(bool noVSync, int skip) {
        paceByTimer = noVSync;
        frameSkip = skip;
    }
    double fps() const { return measuredFps; }
    void log(const char* format, ...) __attribute__((format(printf, 2, 3)));

    virtual void onActivate();
    virtual void onDeactivate();
    // 1 windowed, 0 full screen, -1 the other one.
    void setWindowed(int windowed);
    // The back buffer as a PNG; false, said on stderr, when the file could not be written.
    bool saveScreenshot(const char* path);
    void waitFrame(bool pace);

    // For the loading loop: handles at most one waiting event. False while a quit is waiting;
    // the quit stays for run() to see.
    bool pumpMessage();
    // Presents the back buffer and resets a lost device.
    void presentFrame();

    RenderDevice* device() const { return device_.get(); }
    MainWindow* window() const { return window_; }
    int currentScreenMode() const { return screenMode; }
    bool timerPacing() const { return paceByTimer; }
    // Replaces the clock (tests); the clock must outlive the application.
    void setClock(FrameClock& clock) { clock_ = &clock; }
    // Called once a pass after update (developer runs: scripted keys, frame limits).
    void setFrameHook(std::function<void(long frame)> hook) { frameHook_ = std::move(hook); }
    // Developer runs: from now on a pass draws only when its hook asked for it (requestDraw),
    // so that a long scripted session pays for the pictures it keeps only.
    void setDrawOnRequest(bool on) { drawOnRequest_ = on; }
    void requestDraw() { drawRequested_ = true; }
    // Before init: where the log, the screenshots and the derived object's files go.
    void setPaths(GamePaths paths) { paths_ = std::move(paths); }
    const GamePaths& paths() const { return paths_; }

protected:
    // Where the Alt+Enter switch is allowed (the application object refuses mid scene change).
    virtual bool canSwitchMode() { return true; }
    virtual void handleEvent(const WindowEvent& event);
    void applyCursorRule();

    DisplayMode displayMode;
    PresentParams presentParams;
    bool paceByTimer = false;
    int screenMode = 0;
    int frameSkip = 0;
    int skipCounter = 0;
    int frameCount = 0;
    int64_t clockBase = 0;
    double measuredFps = 0;

private:
    void logCaps(const DeviceCaps& caps);
    void resetDeviceBase();

    GamePaths paths_;
    std::FILE* logFile_ = nullptr;
    MainWindow* window_ = nullptr;
    std::unique_ptr<RenderDevice> device_;
    SteadyFrameClock steadyClock_;
    FrameClock* clock_ = &steadyClock_;
    std::function<void(long)> frameHook_;
    long passes_ = 0;
    bool quitPending_ = false;
    bool drawOnRequest_ = false;
    bool drawRequested_ = false;
};

// The screenshot name for a local time: "Velko_" + "%y%m%d%H%M%S" + ".png".
std::string screenshotName(std::time_t now);
// Where F12 writes in the user's folder: that name, or "_2", "_3" ... before ".png" while a
// shot of the same second is there, so a second press within one second keeps both pictures.
// The name is taken at once: the file is made, empty, for the picture to be written into.
std::string freeScreenshotPath(const GamePaths& paths, std::time_t now);
