// The application object: the settings, the shared textures, the sounds, the object types, the
// save data, the current scene with the loading wipe and the worker that builds the next one.
// It fixes the start-up and shut-down order of the whole game and offers the scenes' services.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <random>

#include "app/application.h"
#include "app/config.h"
#include "app/load_screen.h"
#include "app/worker_thread.h"
#include "core/play_record.h"
#include "core/random.h"
#include "core/state_hash.h"
#include "field/object_type.h"
#include "input/input_system.h"
#include "scenes/play_state.h"
#include "scenes/replay_file.h"
#include "scenes/scene.h"
#include "scenes/scene_change.h"
#include "scenes/scene_host.h"

class IFileSource;
class InputBackend;
class QivApi;
class SceneFactory;

class Velko : public Application, public SceneHost, public StateHashSource {
public:
    static constexpr int kFileBufferSize = 819200;
    static constexpr int kSounds = 70;  // 0 holds 0; 1..69 are "%02d.wav"
    static constexpr int kMenuLayers = 5;
    static constexpr const char* kSaveFile = "Velko.dat";

    // The four must outlive the object; files is where the scenes' loaders read the archive.
    Velko(InputBackend& inputBackend, QivApi& qiv, SceneFactory& scenes, IFileSource& files);
    ~Velko() override;

    // The configuration has been read already. Throws GameError; shutdown copes with any step.
    void init(MainWindow& window, DeviceProvider& devices) override;
    void shutdown() override;
    void resetDevice() override;
    void update() override;
    void render() override;
    void onActivate() override;
    void onDeactivate() override;

    // The frame's digest: the players' inputs, the scene change in progress and the current
    // scene's own state; while a job still runs on the worker (after a quit), the scene
    // change only.
    void hashState(StateHash& hash) const override;

    // SceneHost
    void changeScene(int sceneId, bool showWipe) override;
    void setLoadTask(Job job, bool showWipe) override;
    // Null while a job runs: the worker may be replacing the scene or setting up its stage.
    Scene* currentScene() const override { return loading ? nullptr : scene.get(); }
    RenderDevice& renderDevice() override { return *device(); }
    Texture* sharedTexture(int index) const override {
        return sharedTextures[static_cast<size_t>(index)].get();
    }
    int loadFile(const char* name) override;
    const unsigned char* fileBuffer() const override { return fileBuffer_.get(); }
    void loadImageInto(Texture* texture, const Rect& rect, const char* name) override;
    InputSystem& input() override { return input_; }
    void playSound(int index, int pan) override;
    void loadBgm(const char* name) override;
    void playBgm() override;
    void stopBgm() override;
    void putHintText(int line, const char* text) override;
    void setHintVisible(int line, bool visible) override;
    void setHintAlpha(int line, int alpha) override;
    void updateHintTexts() override;
    bool updateQiv() override;
    bool updateQivWithoutInput() override;
    void changeLayout(const char* name) override;
    void drawQiv() override;
    IFileSource& files() override { return files_; }
    void loadTexture(const char* name, std::unique_ptr<Texture>& out) override;
    void createTexture(int width, int height, std::unique_ptr<Texture>& out) override;
    PlayState& playState() override { return play; }
    bool saveNow() override;
    const std::string& userFolder() const override { return paths().userFolder; }
    const ObjectTypeTable& objectTypeTable() const override { return objectTypes; }
    Random& sceneryRandomSource() override { return sceneryRandom; }
    const GameConfig& settings() const override { return config; }
    double frameRate() const override { return fps(); }
    int menuLayer(int index) const override { return menuLayers[static_cast<size_t>(index)]; }
    int standardRand() override;
    // The scenes' way out is the framework's.
    void quit() override { Application::quit(); }
    void noteScreen(const char* name, int cursor) override {
        screen_ = name != nullptr ? name : "";
        screenCursor_ = cursor;
    }
    // The screen noted during the last update, "" when none took keys, and its cursor.
    const char* inputScreen() const { return screen_; }
    int inputScreenCursor() const { return screenCursor_; }

    TextureFormat textureFormat() const;
    // Before init: the standard generator starts from seed instead of the time, so that two
    // scripted runs pick alike.
    void setStandardSeed(uint32_t seed) { fixedSeed = seed; }

    const SceneChange* wipe() const { return sceneChange.get(); }
    bool loadPending() const { return static_cast<bool>(pendingTask); }
    int requestedScene() const { return requestedSceneId; }
    int soundHandle(int index) const { return sounds[static_cast<size_t>(index)]; }

    GameConfig config;
    ObjectTypeTable objectTypes{};
    // The save and replay data live in the play state the scenes reach; these name its parts.
    PlayState play;
    ProgressRecord& progress = play.progress;
    ScoreTables& scoreTables = play.scoreTables;
    ReplayHeaders& replayHeaders = play.replayHeaders;
    int& versusCpu = play.versusCpu;    // 0 a second player, 1 the computer
    int& replaySlot = play.replaySlot;  // -1 live play, else the replay's slot
    PlayRecord& currentRecord = play.currentRecord;
    Random sceneryRandom;
    // The standard generator, seeded from the time at start-up, for what may differ between
    // runs (the menus); play and replays never draw from it.
    std::minstd_rand standardRandom;
    std::optional<uint32_t> fixedSeed;

protected:
    // No window-mode switch while the worker builds a scene.
    bool canSwitchMode() override;

private:
    enum Hint : int { kTxtHint1, kTxtHint2, kHint1, kHint2, kHintBack1, kHintBack2, kHints };

    // The main thread's side of the loading step.
    class Loader : public LoadScreen {
    public:
        explicit Loader(Velko& owner) : app(owner) {}
        Message pumpMessage() override;
        void startWipe(bool covering) override;
        bool isWipeFinished() override;
        void drawWipe() override;
        void waitFrame() override;
        void present() override;

    private:
        Velko& app;
    };

    void runLoadTask();
    void createScene();
    void createSharedTextures();
    void releaseSharedTextures();
    void resetDeviceNow();
    void logJobFailure();

    InputSystem input_;
    QivApi& qiv;
    IFileSource& files_;
    SceneFactory& sceneFactory;
    std::array<std::unique_ptr<Texture>, kSharedTextureCount> sharedTextures;
    std::unique_ptr<uint8_t[]> fileBuffer_;
    std::array<int, kMenuLayers> menuLayers{};
    std::unique_ptr<Scene> scene;
    std::unique_ptr<SceneChange> sceneChange;
    std::array<int, kHints> hints{};
    int bgmHandle = 0;
    std::array<int, kSounds> sounds{};
    Job pendingTask;
    int requestedSceneId = 0;
    bool showWipe = false;
    Loader loader{*this};

    const char* screen_ = "";
    int screenCursor_ = -1;
    bool saveRead = false;
    bool inputStarted = false;
    bool qivStarted = false;
    bool loading = false;      // a job may be running: leave the scene and the device alone
    bool resetWanted = false;  // a lost device seen while loading
    // Last: destroyed first, so no job outlives what it uses.
    WorkerThread worker;
};
