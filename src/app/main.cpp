// Program entry: the game's application object over the real engine, input and scenes, run by
// the entry (launcher, settings, main window, the one handler for GameError).
//
// Developer options for headless runs, besides the entry's own:
//   --frames=N          closes the window at frame N, as the player would
//   --shot=N:FILE.png   saves the picture drawn after update N (repeatable)
#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/config.h"
#include "app/entry.h"
#include "app/qiv_api.h"
#include "app/scene_factory.h"
#include "app/velko.h"
#include "platform/input/sdl/sdl_input_backend.h"
#include "platform/window/sdl_window.h"

namespace {

struct Shot {
    long frame;
    std::string path;
};

struct DeveloperOptions {
    long closeAt = -1;
    std::vector<Shot> shots;
};

bool wholeNumber(const char* text, const char* end, long& out) {
    char* stop = nullptr;
    long value = std::strtol(text, &stop, 10);
    if (stop == text || stop != end || value < 0) {
        return false;
    }
    out = value;
    return true;
}

DeveloperOptions parseDeveloperOptions(int argc, char** argv) {
    DeveloperOptions options;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (std::strncmp(arg, "--frames=", 9) == 0) {
            wholeNumber(arg + 9, arg + std::strlen(arg), options.closeAt);
        } else if (std::strncmp(arg, "--shot=", 7) == 0) {
            const char* colon = std::strchr(arg + 7, ':');
            long frame = 0;
            if (colon != nullptr && colon[1] != '\0' && wholeNumber(arg + 7, colon, frame)) {
                options.shots.push_back({frame, colon + 1});
            }
        }
    }
    return options;
}

void closeWindow(MainWindow* window) {
    auto* sdl = dynamic_cast<SdlWindow*>(window);
    if (sdl == nullptr) {
        return;
    }
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_CLOSE;
    e.window.windowID = SDL_GetWindowID(sdl->handle());
    SDL_PushEvent(&e);
}

}  // namespace

int main(int argc, char** argv) {
    EntryOptions options = parseEntryOptions(argc, argv);
    std::unique_ptr<InputBackend> inputBackend = makeSdlInputBackend();
    SceneFactory scenes;
    Velko velko(*inputBackend, qivLibrary(), scenes);

    DeveloperOptions dev = parseDeveloperOptions(argc, argv);
    if (options.screenshotAt >= 0) {
        dev.shots.push_back({options.screenshotAt, ""});
    }
    if (dev.closeAt < 0) {
        dev.closeAt = options.closeAt;
    }
    options.screenshotAt = -1;
    options.closeAt = -1;
    if (!dev.shots.empty() || dev.closeAt >= 0) {
        // Pass N runs update N + 1; before it is drawn, the back buffer holds update N's picture.
        velko.setFrameHook([dev, &velko](long pass) {
            for (const Shot& shot : dev.shots) {
                if (pass == shot.frame) {
                    if (shot.path.empty()) {
                        SdlWindow::injectKey(SDLK_F12);
                    } else {
                        velko.saveScreenshot(shot.path.c_str());
                    }
                }
            }
            if (pass == dev.closeAt) {
                closeWindow(velko.window());
            }
        });
    }
    return runEntry(velko, velko.config, options);
}
