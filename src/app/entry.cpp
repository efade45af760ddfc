#include "app/entry.h"

#include <utility>

#include "app/application.h"
#include "app/config.h"
#include "core/game_error.h"
#include "platform/window/message_box.h"

void openManual(const std::string& path) { spawnDetached({"xdg-open", path}); }

// The tool beside the game, by its full path: never looked up anywhere else.
void openSettingsTool(const std::string& path) { spawnDetached({path}); }

int runEntry(Application& app, GameConfig& config, EntryOptions& options, EntryPlatform& platform) {
    // with no folder for its files the log, the save and config.ini would each fail later, and
    // less clearly
    if (!options.startupError.empty()) {
        platform.showError("Error", options.startupError.c_str(), nullptr);
        return 1;
    }
    if (!options.skipLauncher) {
        const GamePaths& paths = options.paths;
        const LauncherActions actions{[&paths] { openManual(paths.manual); },
                                      [&paths] { openSettingsTool(paths.settingsTool); }};
        // The font is the dialog's alone (the engine reads its own), so it goes with the
        // dialog rather than staying for the whole game; the icon is the main window's too.
        LauncherLook look{std::move(options.launcherLook.font), options.launcherLook.icon};
        if (showLauncher(actions, std::move(look)) != 1) {
            return 0;
        }
    }
    options.launcherLook.font = {};
    loadConfig(&config, options.paths.userFile("config.ini").c_str());

    std::string error;
    std::unique_ptr<MainWindow> window = platform.createWindow(config.ScreenMode != 0, error);
    if (window == nullptr) {
        platform.showError("Error", "ウインドウの作成に失敗しました。", nullptr);
        return -1;
    }
    std::unique_ptr<DeviceProvider> devices = platform.createDevices(*window);
    int status = 0;
    try {
        app.init(*window, *devices);
        app.run();
    } catch (const GameError& e) {
        app.log("%s", e.text());
        platform.showError("Game Error", e.text(), window.get());
        // the game did not end as asked: whoever started it (a script, a shell) must see that
        status = 1;
    }
    app.shutdown();
    return status;
}
