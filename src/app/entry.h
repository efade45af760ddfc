// The program entry: launcher, main window, the application's init and frame loop inside the
// one handler for GameError, then shut-down.
#pragma once

#include <string>

class Application;
struct GameConfig;

struct EntryOptions {
    // Developer options for headless runs: --skip-launcher, --screenshot-at-frame=N,
    // --exit-after-frames=N (closes the window at frame N).
    bool skipLauncher = false;
    long screenshotAt = -1;
    long closeAt = -1;
};

EntryOptions parseEntryOptions(int argc, char** argv);

// Runs the program; 0 in every case but a main window that cannot be made (-1).
// The configuration is read into config once the launcher was confirmed.
int runEntry(Application& app, GameConfig& config, const EntryOptions& options);

// The manual and the settings tool, started with an argument list; a failure is ignored.
void openManual();
void openSettingsTool();
