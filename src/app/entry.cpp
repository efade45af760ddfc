/*
 * Takes the program from its arguments through the launcher, the settings and the main window to
 * the application's init, run and shutdown. The settings are read after the launcher has closed,
 * so changes saved while it was open still count, and they reach the application before init. A
 * GameError from init or run is logged and shown, and shutdown follows either way.
 */
#include "app/entry.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>

#include "app/application.h"
#include "app/config.h"
#include "app/gl_device_provider.h"
#include "app/launcher.h"
#include "core/game_error.h"
#include "platform/window/message_box.h"
#include "platform/window/sdl_window.h"

namespace {

// Writes out only on success, so a malformed option leaves the caller's default in place. After
// the name the whole rest must be a number: "--exit-after-frames=60" gives 60, while "60x", "-5"
// or nothing after the equals sign is refused.
bool numberOption(const char* arg, const char* name, long& out) {
    size_t n = std::strlen(name);
    if (std::strncmp(arg, name, n) != 0) {
        return false;
    }
    char* end = nullptr;
    long value = std::strtol(arg + n, &end, 10);
    if (end == arg + n || *end != '\0' || value < 0) {
        return false;
    }
    out = value;
    return true;
}

// Queues a close event for this window, as if its close box had been clicked.
void pushClose(SDL_Window* window) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_CLOSE;
    e.window.windowID = SDL_GetWindowID(window);
    SDL_PushEvent(&e);
}

}  // namespace

EntryOptions parseEntryOptions(int argc, char** argv) {
    EntryOptions options;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (std::strcmp(arg, "--skip-launcher") == 0) {
            options.skipLauncher = true;
        } else if (!numberOption(arg, "--screenshot-at-frame=", options.screenshotAt)) {
            numberOption(arg, "--exit-after-frames=", options.closeAt);
        }
    }
    return options;
}

void openManual() { spawnDetached({"xdg-open", "マニュアル/index.html"}); }

void openSettingsTool() {
    // The tool beside the game, by its full path: never looked up anywhere else.
    char* base = SDL_GetBasePath();
    std::string path = base != nullptr ? std::string(base) + "Config" : "./Config";
    // The string above already holds its own copy, and SDL_free accepts the null of a failed
    // lookup.
    SDL_free(base);
    spawnDetached({path});
}

int runEntry(Application& app, GameConfig& config, const EntryOptions& options) {
    if (!options.skipLauncher) {
        if (showLauncher({openManual, openSettingsTool}) != 1) {
            return 0;
        }
    }
    loadConfig(&config);
    app.setScreenMode(config.ScreenMode);
    app.setPacing(config.NoVSync, config.FrameSkip);

    std::string error;
    std::unique_ptr<SdlWindow> window =
        SdlWindow::create(kGameTitle, config.ScreenMode != 0, error);
    if (window == nullptr) {
        showErrorBox("Error", "ウインドウの作成に失敗しました。");
        return -1;
    }
    SDL_Window* handle = window->handle();
    // Both options stay at -1 unless given, and then no hook is installed at all.
    if (options.screenshotAt >= 0 || options.closeAt >= 0) {
        app.setFrameHook([options, handle](long frame) {
            if (frame == options.screenshotAt) {
                SdlWindow::injectKey(SDLK_F12);
            }
            if (frame == options.closeAt) {
                pushClose(handle);
            }
        });
    }
    GlDeviceProvider devices(handle);
    try {
        app.init(*window, devices);
        app.run();
    } catch (const GameError& e) {
        app.log("%s", e.text());
        showErrorBox("Game Error", e.text(), handle);
    }
    // Releases the device while the window and the provider, both locals here, still exist.
    app.shutdown();
    return 0;
}
