// The program entry: launcher, main window, the application's init and frame loop inside the
// one handler for GameError, then shut-down.
#pragma once

#include <memory>
#include <string>

#include "app/game_paths.h"
#include "app/launcher.h"

class Application;
class DeviceProvider;
class MainWindow;
struct GameConfig;

// Where the entry gets its main window, its render devices and its error report from: the
// SDL window over GL, or the headless backends. The composition root chooses.
class EntryPlatform {
public:
    virtual ~EntryPlatform() = default;
    // Null with the reason in error when no window can be made.
    virtual std::unique_ptr<MainWindow> createWindow(bool fullscreen, std::string& error) = 0;
    virtual std::unique_ptr<DeviceProvider> createDevices(MainWindow& window) = 0;
    // An error box owned by the window when given (a line on stderr in any case).
    virtual void showError(const char* title, const char* text, MainWindow* owner) = 0;
};

struct EntryOptions {
    bool skipLauncher = false;
    LauncherLook launcherLook;
    // config.ini, the manual and the settings tool are found through it.
    GamePaths paths;
    // Set when the game has nowhere to keep its files (the user folder cannot be made): shown
    // in an error box before anything else, and the program ends.
    std::string startupError;
};

// Runs the program; 0 in every case but a main window that cannot be made (-1), a start-up
// error (1) and a game that ended on a GameError (1, after its error box and the shut-down).
// The configuration is read into config once the launcher was confirmed; the application
// applies it in its init. The launcher's font is handed to the dialog and gone after it.
int runEntry(Application& app, GameConfig& config, EntryOptions& options, EntryPlatform& platform);

// The manual and the settings tool, started with an argument list; a failure is ignored.
void openManual(const std::string& path);
void openSettingsTool(const std::string& path);
