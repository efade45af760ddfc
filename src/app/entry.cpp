#include "app/entry.h"

#include <SDL.h>

#include "app/application.h"
#include "app/config.h"
#include "core/game_error.h"
#include "platform/window/message_box.h"

void openManual() { spawnDetached({"xdg-open", "マニュアル/index.html"}); }

void openSettingsTool() {
    // The tool beside the game, by its full path: never looked up anywhere else.
    char* base = SDL_GetBasePath();
    std::string path = base != nullptr ? std::string(base) + "Config" : "./Config";
    SDL_free(base);
    spawnDetached({path});
}

int runEntry(Application& app, GameConfig& config, const EntryOptions& options,
             EntryPlatform& platform) {
    if (!options.skipLauncher) {
        if (showLauncher({openManual, openSettingsTool}, options.launcherLook) != 1) {
            return 0;
        }
    }
    loadConfig(&config);

    std::string error;
    std::unique_ptr<MainWindow> window = platform.createWindow(config.ScreenMode != 0, error);
    if (window == nullptr) {
        platform.showError("Error", "ウインドウの作成に失敗しました。", nullptr);
        return -1;
    }
    std::unique_ptr<DeviceProvider> devices = platform.createDevices(*window);
    try {
        app.init(*window, *devices);
        app.run();
    } catch (const GameError& e) {
        app.log("%s", e.text());
        platform.showError("Game Error", e.text(), window.get());
    }
    app.shutdown();
    return 0;
}
