// The launcher: a small dialog of our own with four buttons that must be confirmed before the
// game starts. Start gives 1; quit, Escape and the close box give 0; the manual and settings
// buttons run their action and leave the dialog open.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/render/image.h"

struct LauncherActions {
    std::function<void()> openManual;
    std::function<void()> openSettings;
};

// What the dialog shows besides its labels: the game's font (TrueType bytes) and icon, both
// from the data pack; an empty font falls back to the system's, an empty icon to none.
struct LauncherLook {
    std::vector<uint8_t> font;
    Image icon;
};

struct LauncherRect {
    int x, y, w, h;
};

struct LauncherButton {
    int id;
    const char* text;
    LauncherRect rect;  // in window pixels
};

class Launcher {
public:
    static constexpr int kStart = 1;
    static constexpr int kQuit = 2;
    static constexpr int kSettings = 1001;
    static constexpr int kManual = 1002;

    explicit Launcher(LauncherActions actions, LauncherLook look = {});
    ~Launcher();
    Launcher(const Launcher&) = delete;
    Launcher& operator=(const Launcher&) = delete;

    // Makes the dialog's window; false when there is no display for it.
    bool open();
    uint32_t windowId() const;
    // Runs until the dialog ends; its first picture is saved when a path is given.
    int run(const std::string& screenshotPath = "");
    // What a command does: the dialog's result, or -1 while it stays open.
    int command(int id);
    int focus() const { return focus_; }

    static const std::array<LauncherButton, 4>& buttons();
    // The first Japanese-capable font in the system's standard places; empty when none.
    static std::string findFont();

private:
    struct Sdl;  // the dialog's window, font and event handling

    void draw();
    void saveShot(const std::string& path);
    int buttonAt(int x, int y) const;

    LauncherActions actions_;
    LauncherLook look_;
    std::unique_ptr<Sdl> sdl_;
    bool videoUp_ = false;
    int focus_ = 0;
    int pressed_ = -1;
};

// Shows the launcher; 1 only when the game is to start.
int showLauncher(const LauncherActions& actions, LauncherLook look = {});
