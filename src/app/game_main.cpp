#include "app/game_main.h"

#include <SDL.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/command_line.h"
#include "app/entry.h"
#include "app/game_paths.h"
#include "app/headless.h"
#include "app/input_script.h"
#include "app/qiv_api.h"
#include "app/scene_factory.h"
#include "app/velko.h"
#include "platform/input/scripted/scripted_input_backend.h"
#include "platform/input/sdl/sdl_input_backend.h"
#include "platform/render/gl33/gl_device_provider.h"
#include "platform/render/png_codec.h"
#include "platform/window/message_box.h"
#include "platform/window/sdl_window.h"
#include "qiv/archive.h"
#include "scenes/replay_file.h"
#include "scenes/scene_ending.h"
#include "scenes/scene_engine.h"
#include "scenes/scene_game.h"
#include "scenes/scene_opening.h"
#include "scenes/scene_title.h"

namespace {

// Set before any thread starts. glibc gives every thread that allocates an arena of its own
// and keeps what is freed there; the GL driver runs a rasteriser thread per core beside our
// worker, so the arenas, not the data, grew the process. And with a fixed mmap threshold a
// freed picture, sound or texture block of megabytes goes back to the system at once (glibc
// would otherwise raise the threshold at the first such free and keep later ones in its heaps).
void tuneHeap() {
#if defined(__GLIBC__)
    mallopt(M_ARENA_MAX, 2);
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
#endif
}

constexpr const char* kLauncherFont = "gothic.ttf";
constexpr const char* kIcon = "icon.png";

// The pack's icon, and its font when the launcher is shown, read before the engine mounts the
// pack itself.
LauncherLook readLook(const GamePaths& paths, bool withFont) {
    LauncherLook look;
    qiv::Archive pack;
    if (!pack.open(qivArchivePath(paths.archive.c_str()))) {
        return look;
    }
    if (withFont) {
        pack.readAll(kLauncherFont, look.font);
    }
    std::vector<uint8_t> icon;
    if (pack.readAll(kIcon, icon)) {
        decodePng(icon.data(), icon.size(), look.icon, 256);
    }
    return look;
}

class SdlPlatform final : public EntryPlatform {
public:
    explicit SdlPlatform(const Image& icon) : icon_(icon) {}

    std::unique_ptr<MainWindow> createWindow(bool fullscreen, std::string& error) override {
        std::unique_ptr<SdlWindow> window = SdlWindow::create(kGameTitle, fullscreen, error);
        if (window != nullptr) {
            window->setIcon(icon_);
        }
        return window;
    }
    std::unique_ptr<DeviceProvider> createDevices(MainWindow& window) override {
        return std::make_unique<GlDeviceProvider>(static_cast<SdlWindow&>(window).handle());
    }
    void showError(const char* title, const char* text, MainWindow* owner) override {
        showErrorBox(title, text,
                     owner != nullptr ? static_cast<SdlWindow*>(owner)->handle() : nullptr);
    }

private:
    const Image& icon_;
};

class HeadlessPlatform final : public EntryPlatform {
public:
    explicit HeadlessPlatform(RenderBackend render) : render_(render) {}

    std::unique_ptr<MainWindow> createWindow(bool, std::string&) override {
        return std::make_unique<HeadlessWindow>();
    }
    std::unique_ptr<DeviceProvider> createDevices(MainWindow&) override {
        return std::make_unique<HeadlessDeviceProvider>(render_);
    }
    void showError(const char* title, const char* text, MainWindow*) override {
        std::fprintf(stderr, "%s: %s\n", title, text);  // nobody to click a box away
    }

private:
    RenderBackend render_;
};

// The digests of an earlier run, as --state-hash printed them ("frame N HASH" a line).
bool readHashes(const std::string& path, std::vector<uint64_t>& out) {
    std::ifstream in(path);
    if (!in) {
        return false;
    }
    std::string line;
    while (std::getline(in, line)) {
        long frame = 0;
        uint64_t hash = 0;
        if (std::sscanf(line.c_str(), "frame %ld %" SCNx64, &frame, &hash) != 2 ||
            frame != static_cast<long>(out.size())) {
            return false;
        }
        out.push_back(hash);
    }
    // an empty list would verify nothing and pass
    return !out.empty();
}

void pressScreenshotKey(MainWindow* window) {
    if (auto* headless = dynamic_cast<HeadlessWindow*>(window)) {
        headless->inject(WindowEvent::Kind::screenshot);
    } else if (dynamic_cast<SdlWindow*>(window) != nullptr) {
        SdlWindow::injectKey(SDLK_F12);
    }
}

// As the player would: the close box of the real window, a quit for the headless one.
void closeWindow(MainWindow* window) {
    auto* sdl = dynamic_cast<SdlWindow*>(window);
    if (sdl == nullptr) {
        if (window != nullptr) {
            window->postQuit();
        }
        return;
    }
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_CLOSE;
    e.window.windowID = SDL_GetWindowID(sdl->handle());
    SDL_PushEvent(&e);
}

// As the title's replay list does: the slot's header is the game to play, a story from its
// first stage; an empty slot plays nothing.
bool startReplay(Velko& velko, int slot) {
    const PlayRecord& header = velko.replayHeaders[static_cast<size_t>(slot)];
    if (header.stage == 0) {
        return false;
    }
    velko.replaySlot = slot;
    velko.currentRecord = header;
    if (header.mode == 0) {
        velko.currentRecord.stage = 1;
    }
    velko.changeScene(static_cast<int>(SceneId::Game), false);
    return true;
}

// The running game as an input script sees it.
class VelkoProbe final : public ScriptProbe {
public:
    VelkoProbe(const Velko& v, const GamePaths& p) : velko(v), paths(p) {}

    std::string scene() const override {
        const Scene* s = velko.currentScene();
        // the wipe's second half uncovers the new scene: it counts as loading until it is gone
        if (s == nullptr || velko.loadPending() || (velko.wipe() && velko.wipe()->isRunning()))
            return "loading";
        if (dynamic_cast<const SceneGame*>(s) != nullptr) return "game";
        if (dynamic_cast<const SceneTitle*>(s) != nullptr) return "title";
        if (dynamic_cast<const SceneEnding*>(s) != nullptr) return "ending";
        if (dynamic_cast<const SceneOpening*>(s) != nullptr) return "opening";
        return "loading";
    }
    std::string screen() const override { return velko.inputScreen(); }
    int cursor() const override { return velko.inputScreenCursor(); }
    int stage() const override { return scene() == "game" ? velko.currentRecord.stage : 0; }
    int phase() const override {
        const SceneGame* g = game();
        return g != nullptr && scene() == "game" ? g->phase() : -1;
    }
    bool fileExists(const std::string& path) const override {
        std::error_code ec;
        return std::filesystem::exists(paths.userFile(path.c_str()), ec);
    }
    bool heroUnlocked() const override { return velko.progress.heroUnlocked != 0; }
    bool rankingHas(int character, const std::string& name) const override {
        for (const PlayRecord& r : velko.scoreTables[static_cast<size_t>(character)]) {
            std::string stored(r.name, strnlen(r.name, sizeof r.name));
            stored.erase(stored.find_last_not_of(' ') + 1);
            if (stored == name) return true;
        }
        return false;
    }
    long long score() const override {
        const SceneGame* g = game();
        return g != nullptr ? static_cast<long long>(g->gameScore()) : 0;
    }
    bool replayKept(int slot) const override {
        return velko.replayHeaders[static_cast<size_t>(slot - 1)].stage != 0;
    }

private:
    const SceneGame* game() const {
        return velko.loadPending() ? nullptr : dynamic_cast<const SceneGame*>(velko.currentScene());
    }
    const Velko& velko;
    const GamePaths& paths;
};

bool readScript(const std::string& path, InputScript& script) {
    // a folder opens as a stream that reads nothing: it would pass as an empty script
    std::error_code ec;
    std::ifstream in;
    if (std::filesystem::is_regular_file(path, ec)) in.open(path, std::ios::binary);
    std::string text;
    if (in) text.assign(std::istreambuf_iterator<char>(in), {});
    if (!in.is_open() || in.bad()) {
        std::fprintf(stderr, "velko: cannot read the input script %s\n", path.c_str());
        return false;
    }
    std::string error;
    if (!script.parse(text, error)) {
        std::fprintf(stderr, "velko: input script %s, %s\n", path.c_str(), error.c_str());
        return false;
    }
    return true;
}

// As the title's set-up would leave the record, a game against the computer; the companions
// come from the standard generator as there.
void startGame(Velko& velko, const StartGame& start) {
    constexpr int kVersusLevel = 5;
    constexpr int kStoryLives = 7;
    constexpr int kSecondColours = 10;
    PlayRecord r{};
    r.mode = static_cast<uint8_t>(start.mode);
    r.stage = static_cast<int8_t>(start.stage);
    r.character[0] = static_cast<int8_t>(start.character[0]);
    auto mates = [&velko](int8_t* row) {
        row[0] = static_cast<int8_t>(velko.standardRand() % 4);
        row[1] = static_cast<int8_t>(velko.standardRand() % 4);
        row[2] = -1;
        row[3] = -1;
    };
    if (start.mode == 1) {
        r.character[1] = static_cast<int8_t>(start.character[1] == start.character[0]
                                                 ? start.character[1] + kSecondColours
                                                 : start.character[1]);
        r.level = kVersusLevel;
        r.difficulty = kVersusLevel;
        r.lives[0] = static_cast<int8_t>(start.lives);
        r.lives[1] = static_cast<int8_t>(start.lives);
        mates(r.mates[0]);
        mates(r.mates[1]);
        velko.versusCpu = 1;
    } else {
        r.character[1] = 1;
        r.difficulty = static_cast<int8_t>(start.difficulty);
        r.lives[start.stage - 1] = kStoryLives;
        mates(r.mates[start.stage - 1]);
    }
    velko.replaySlot = -1;
    velko.currentRecord = r;
    velko.changeScene(static_cast<int>(SceneId::Game), false);
}

// The ended game's running record as replay slot, as the record dialog keeps it.
bool keepReplay(Velko& velko, int slot) {
    PlayRecord r = velko.currentRecord;
    std::fill(std::begin(r.name), std::end(r.name), '\0');
    std::snprintf(r.name, sizeof r.name, "%s", "CPU");
    r.time = 0;  // the same run keeps the same file
    const std::string& folder = velko.userFolder();
    return saveReplay(folder, folder + "/temp.dat", slot, r, &velko.replayHeaders);
}

}  // namespace

int runGame(int argc, char** argv) {
    tuneHeap();
    const CommandLine cl = parseCommandLine(argc, argv);
    for (const std::string& arg : cl.ignored) {
        std::fprintf(stderr, "velko: ignoring the option %s\n", arg.c_str());
    }
    if (!cl.headless) {
        setWindowClass(kGameTitle);
        if (!displayAvailable()) {
            // SDL would fall back to an invisible window and the launcher would wait for ever
            std::fprintf(stderr,
                         "velko: no display to show a window on (none is named, or the one "
                         "named does not answer); --headless runs the game without one\n");
            // a replay check that never ran has not passed
            return cl.verifyReplay.empty() ? 0 : 2;
        }
    }
    std::vector<uint64_t> expected;
    if (!cl.verifyReplay.empty() && !readHashes(cl.verifyReplay, expected)) {
        std::fprintf(stderr, "velko: cannot read the state hashes of %s\n",
                     cl.verifyReplay.c_str());
        return 2;
    }
    if (cl.headless) {
        setenv("SDL_AUDIODRIVER", "dummy", 1);  // the engine's sound goes to no card
    }
    InputScript script;
    const bool scriptRun = !cl.inputScript.empty();
    if (scriptRun && !readScript(cl.inputScript, script)) {
        return 2;
    }

    // Installed or in the build folder: decided once, before anything reads or writes a file.
    GamePaths paths = decideGamePaths(currentPathsInput(), [](const std::string& path) {
        std::error_code ec;
        return std::filesystem::is_regular_file(path, ec);
    });
    EntryOptions options;
    if (paths.installed && !makeUserFolder(paths.userFolder)) {
        options.startupError = userFolderError(paths.userFolder, errno);
    }
    options.skipLauncher = cl.skipLauncher;
    options.paths = paths;
    if (!cl.headless) {
        options.launcherLook = readLook(paths, !cl.skipLauncher);
    }
    std::unique_ptr<InputBackend> inputBackend;
    ScriptedInputBackend* scripted = nullptr;
    if (cl.input == InputKind::scripted) {
        auto backend = std::make_unique<ScriptedInputBackend>();  // only the --press keys
        scripted = backend.get();
        inputBackend = std::move(backend);
    } else {
        inputBackend = makeSdlInputBackend();
    }
    QivEngine engine;  // the engine layer, owned here and reached only through the application
    QivLibrary qiv(engine);
    QivSceneEngine sceneEngine(engine);  // and through the scenes that play its layouts
    SceneFactory scenes(&qiv, &sceneEngine);
    scenes.setGameSwitches(cl.gameSwitches);
    scenes.setCpuPlayer(cl.cpuPlayer);
    Velko velko(*inputBackend, qiv, scenes, qiv.files());
    velko.setPaths(paths);
    if (cl.seed >= 0) {
        velko.setStandardSeed(static_cast<uint32_t>(cl.seed));
    }
    VirtualFrameClock virtualClock;
    if (cl.virtualClock) {
        velko.setClock(virtualClock);
    }

    velko.setDrawOnRequest(cl.drawOnlyShots);
    long closeAt = cl.closeAt;
    if (!expected.empty() && (closeAt < 0 || closeAt >= static_cast<long>(expected.size()))) {
        closeAt = static_cast<long>(expected.size()) - 1;  // up to the last frame known
    }
    long mismatchAt = -1;
    size_t compared = 0;
    bool replayMissing = false;
    bool replayFailed = false;
    bool shotFailed = false;  // a --shot picture that could not be written
    if (!cl.presses.empty() && scripted == nullptr) {
        std::fprintf(stderr, "velko: --press needs the scripted input (--input=scripted)\n");
    }
    std::vector<int> held;
    long lastPlayStep = -1;
    VelkoProbe probe(velko, paths);
    bool scriptFailed = false;
    bool scriptQuit = false;
    bool liveGameSeen = false;
    bool replayKept = false;
    if (cl.start.mode >= 0 && cl.replay > 0) {
        std::fprintf(stderr, "velko: --replay plays the replay; --start is not used\n");
    }
    if (!cl.shots.empty() || closeAt >= 0 || cl.printHashes || cl.printPlayHashes ||
        !expected.empty() || cl.replay > 0 || scripted != nullptr || cl.start.mode >= 0 ||
        cl.recordReplay > 0) {
        // Pass N runs update N + 1 and then calls the hook; before it is drawn, the back buffer
        // holds update N's picture. Keys set here are read by update N + 2.
        velko.setFrameHook([&](long pass) {
            if (pass == 0 && cl.replay > 0 && !startReplay(velko, cl.replay - 1)) {
                replayMissing = true;
                closeWindow(velko.window());
            } else if (pass == 0 && cl.start.mode >= 0 && cl.replay == 0) {
                startGame(velko, cl.start);
            }
            if (cl.recordReplay > 0 && !replayKept) {
                // no scene while a job still runs after a quit: the worker may be closing
                // temp.dat with the game scene then
                const Scene* current = velko.currentScene();
                const auto* game = dynamic_cast<const SceneGame*>(current);
                if (game != nullptr && game->recording()) {
                    liveGameSeen = true;
                } else if (current != nullptr && game == nullptr && liveGameSeen) {
                    // the game has written its last stage block and closed temp.dat
                    replayKept = true;
                    if (!keepReplay(velko, cl.recordReplay - 1)) {
                        std::fprintf(stderr, "velko: replay %02d could not be written\n",
                                     cl.recordReplay);
                        replayFailed = true;
                    }
                    closeWindow(velko.window());
                }
            }
            if (scripted != nullptr) {
                for (int code : held) scripted->keyboard[code] = 0;
                held = keysDownAt(cl.presses, pass + 2);
                if (scriptRun && !scriptQuit) {
                    ScriptFrame f = script.advance(probe);
                    for (const std::string& line : f.log) {
                        std::fprintf(stderr, "velko: script: %s (update %ld)\n", line.c_str(),
                                     pass + 1);
                    }
                    for (const std::string& path : f.shots) {
                        if (!velko.saveScreenshot(path.c_str()) && !scriptFailed) {
                            scriptFailed = true;
                            std::fprintf(stderr, "velko: script %s: the picture %s was not kept\n",
                                         cl.inputScript.c_str(), path.c_str());
                            closeWindow(velko.window());
                        }
                    }
                    if (f.drawNext) velko.requestDraw();
                    held.insert(held.end(), f.keys.begin(), f.keys.end());
                    if (f.failed) {
                        scriptFailed = true;
                        std::fprintf(stderr, "velko: script %s, %s (update %ld)\n",
                                     cl.inputScript.c_str(), f.message.c_str(), pass + 1);
                    }
                    if (f.quit) {
                        scriptQuit = true;
                        closeWindow(velko.window());
                    }
                }
                for (int code : held) scripted->keyboard[code] = 0x80;
            }
            for (const Screenshot& shot : cl.shots) {
                if (pass + 1 == shot.frame) velko.requestDraw();
                if (pass == shot.frame) {
                    if (shot.path.empty()) {
                        pressScreenshotKey(velko.window());
                    } else if (!velko.saveScreenshot(shot.path.c_str())) {
                        shotFailed = true;
                    }
                }
            }
            if (cl.printHashes || !expected.empty()) {
                StateHash hash;
                velko.hashState(hash);
                if (cl.printHashes) {
                    std::printf("frame %ld %016" PRIx64 "\n", pass, hash.value());
                }
                const auto at = static_cast<size_t>(pass);
                if (mismatchAt < 0 && at < expected.size()) {
                    ++compared;
                }
                if (mismatchAt < 0 && at < expected.size() && expected[at] != hash.value()) {
                    mismatchAt = pass;
                    std::fprintf(stderr,
                                 "velko: frame %ld differs: %016" PRIx64 " expected, %016" PRIx64
                                 " now\n",
                                 pass, expected[at], hash.value());
                    closeWindow(velko.window());
                }
            }
            if (cl.printPlayHashes) {
                const auto* game = dynamic_cast<const SceneGame*>(velko.currentScene());
                if (game == nullptr) {
                    lastPlayStep = -1;
                } else if (game->playSteps() != lastPlayStep) {
                    lastPlayStep = game->playSteps();
                    StateHash hash;
                    game->hashState(hash);
                    std::printf("play %ld %016" PRIx64 "\n", lastPlayStep, hash.value());
                }
            }
            if (pass == closeAt) {
                closeWindow(velko.window());
            }
        });
    }

    int status = 0;
    if (cl.headless) {
        HeadlessPlatform platform(cl.render);
        status = runEntry(velko, velko.config, options, platform);
    } else {
        SdlPlatform platform(options.launcherLook.icon);
        status = runEntry(velko, velko.config, options, platform);
    }
    std::fflush(stdout);
    if (scriptFailed) {
        return 3;
    }
    if (scriptRun && !scriptQuit) {
        // the game ended before the script did
        std::fprintf(stderr, "velko: the game ended before the input script %s did\n",
                     cl.inputScript.c_str());
        return 3;
    }
    if (replayMissing) {
        std::fprintf(stderr, "velko: replay %02d is empty or damaged\n", cl.replay);
        return 2;
    }
    if (replayFailed || shotFailed) return 2;
    if (cl.recordReplay > 0 && !replayKept) {
        std::fprintf(stderr, "velko: no live game ended, so there is no replay %02d\n",
                     cl.recordReplay);
        return 2;
    }
    if (!expected.empty()) {
        if (mismatchAt >= 0) {
            return 1;
        }
        // every frame up to the last one asked for (--frames) or known must have been compared
        const size_t wanted = cl.closeAt < 0
                                  ? expected.size()
                                  : std::min(expected.size(), static_cast<size_t>(cl.closeAt) + 1);
        if (compared < wanted) {
            // the game ended by itself before the recorded run did
            std::fprintf(stderr, "velko: the run ended after %zu of the %zu frames of %s\n",
                         compared, wanted, cl.verifyReplay.c_str());
            return 1;
        }
        std::fprintf(stderr, "velko: %zu frames match %s\n", compared, cl.verifyReplay.c_str());
    }
    return status;
}
