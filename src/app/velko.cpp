/*
 * Ties the scenes to the engine, input, device and saved data, and runs them frame by frame. A
 * scene change only stores a job; the next update runs it on the worker while the loader keeps the
 * window and wipe alive. While loading is set, the worker owns the scene, so drawing and state
 * hashing stay off it and a device reset is put off through resetWanted. The shared textures are
 * rebuilt at every reset, and the remaining methods pass sound, hint and layout requests to the
 * engine.
 */
#include "app/velko.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <span>
#include <utility>
#include <vector>

#include "app/load_task.h"
#include "app/qiv_api.h"
#include "app/scene_factory.h"
#include "core/game_error.h"
#include "platform/render/png_codec.h"
#include "platform/render/render_device.h"
#include "scenes/save_file.h"

namespace {

// The order must match the hint indexes (kTxtHint1 and so on), because init stores the handle of
// name i in hints[i].
constexpr const char* kHintNames[] = {"txtHint1", "txtHint2",  "Hint1",
                                      "Hint2",    "HintBack1", "HintBack2"};
constexpr const char* kMenuLayerNames[] = {"layMenu0", "layMenu1", "layMenu2", "layMenu3",
                                           "layMenu4"};

}  // namespace

Velko::Velko(InputBackend& inputBackend, QivApi& qivApi, SceneFactory& scenes, IFileSource& files)
    : input_(inputBackend),
      qiv(qivApi),
      files_(files),
      sceneFactory(scenes),
      fileBuffer_(std::make_unique<uint8_t[]>(kFileBufferSize)) {
    // Raising it needs rights an ordinary user lacks; the worker then runs at normal priority.
    worker.setPriority(WorkerThread::kPriorityAboveNormal);
}

// The worker comes first, as its job may still be using the scene and the textures. The rest
// covers a run that ended without shutdown; after one it finds nothing left to free.
Velko::~Velko() {
    worker.waitIdle();
    sceneChange.reset();
    scene.reset();
    releaseSharedTextures();
}

void Velko::init(MainWindow& window, DeviceProvider& devices) {
    // With a fixed seed the random sequence repeats from run to run.
    standardRandom.seed(fixedSeed ? *fixedSeed
                                  : static_cast<std::minstd_rand::result_type>(std::time(nullptr)));

    // Defaults go in first, so the fields have values before the file is read over them.
    SaveData save = defaultSaveData();
    readSaveFile(paths().userFile(kSaveFile), &save);
    progress = save.progress;
    scoreTables = save.scoreTables;
    readReplayHeaders(paths().userFolder, &replayHeaders);
    saveRead = true;

    setPacing(config.NoVSync, config.FrameSkip);
    setScreenMode(config.ScreenMode);
    Application::init(window, devices);

    // Set before the call, so that a shutdown after a failed start still releases the devices.
    // qivStarted below works the same way.
    inputStarted = true;
    input_.initInput();
    for (int p = 0; p < GameConfig::kPlayers; ++p) {
        // The span has a fixed extent, so kButtonCount must equal the 8 passed here. The ninth
        // entry of keys is handed over separately.
        input_.player(p).configure(config.Device[p],
                                   std::span<const uint8_t, kButtonCount>(config.keys[p], 8),
                                   config.keys[p][8]);
    }

    qivStarted = true;
    if (!qiv.init(&window, device(), 0, paths().archive.c_str())) {
        throw GameError("QIVの初期化に失敗しました。");
    }
    qiv.change("start");

    int typeBytes = qiv.loadFile(objectTypes.data(), kObjectTypeTableBytes, "bullet.dat");
    if (typeBytes < kObjectTypeTableBytes) {
        // not a fatal error, so not for log.txt
        std::fprintf(stderr, "bullet.dat: %d / %d bytes\n", typeBytes, kObjectTypeTableBytes);
    }

    // Needs both the device and the engine, since the images are read through qiv.loadFile.
    createSharedTextures();
    sceneChange = std::make_unique<SceneChange>();

    for (int i = 0; i < kHints; ++i) {
        hints[static_cast<size_t>(i)] = qiv.getVar(kHintNames[i]);
    }
    bgmHandle = qiv.getVar("BGM");
    qiv.setVolume(bgmHandle, config.BgmVolume);
    qiv.setInt(qiv.getVar("bgmVolume"), config.BgmVolume);

    // Index 0 stays unused so that a sound's number is also its file's: sound 7 is "07.wav".
    sounds[0] = 0;
    for (int n = 1; n < kSounds; ++n) {
        char name[16];
        std::snprintf(name, sizeof name, "%02d.wav", n);
        sounds[static_cast<size_t>(n)] = qiv.createSound(name);
        qiv.setVolume(sounds[static_cast<size_t>(n)], config.SeVolume);
    }
    for (int i = 0; i < kMenuLayers; ++i) {
        menuLayers[static_cast<size_t>(i)] = qiv.getVar(kMenuLayerNames[i]);
    }
    versusCpu = 0;
    replaySlot = -1;

    // The first scene is built directly on this thread, without worker or wipe. onResetDevice
    // follows the construction here as it does in createScene.
    scene = sceneFactory.create(static_cast<int>(SceneId::Opening), *this);
    scene->onResetDevice();
}

void Velko::shutdown() {
    // A job still running when the player quit uses the scene, the textures and the buffer.
    worker.waitIdle();
    // A failure that nobody collected is logged rather than thrown, so the rest of the shut-down
    // still runs.
    logJobFailure();
    scene.reset();
    sceneChange.reset();
    if (qivStarted) {
        qiv.uninit();
        qivStarted = false;
    }
    releaseSharedTextures();
    if (inputStarted) {
        input_.releaseInputDevices();
        inputStarted = false;
    }
    Application::shutdown();
    // Written only over what was read, so defaults never replace a save that was not looked at.
    if (saveRead) {
        const std::string path = paths().userFile(kSaveFile);
        if (!writeSaveFile(path, SaveData{progress, scoreTables})) {
            std::fprintf(stderr, "%sの書き込みに失敗しました。\n", path.c_str());
        }
        // Keeps a second shutdown from writing the file again.
        saveRead = false;
    }
}

// Writes the same progress and score tables as shutdown, but leaves the handling of a failure to
// the caller.
bool Velko::saveNow() {
    return writeSaveFile(paths().userFile(kSaveFile), SaveData{progress, scoreTables});
}

void Velko::logJobFailure() {
    if (std::exception_ptr failure = worker.takeFailure()) {
        // An exception_ptr cannot be inspected directly; rethrowing it is the way to reach its
        // type and text.
        try {
            std::rethrow_exception(failure);
        } catch (const GameError& e) {
            log("%s", e.text());
        } catch (const std::exception& e) {
            log("%s", e.what());
        } catch (...) {
            log("unknown failure in a loading job");
        }
    }
}

void Velko::resetDevice() {
    // The worker may be building the scene and filling textures: the reset waits for it.
    if (loading) {
        resetWanted = true;
        return;
    }
    resetDeviceNow();
}

// Everything made on the device is let go before the reset and rebuilt after it, in opposite
// order: engine, scene, shared textures, then shared textures, scene, engine. The scene can
// therefore use the shared textures in onResetDevice.
void Velko::resetDeviceNow() {
    resetWanted = false;
    qiv.reset();
    if (scene) {
        scene->onLostDevice();
    }
    releaseSharedTextures();
    Application::resetDevice();
    createSharedTextures();
    if (scene) {
        scene->onResetDevice();
    }
    qiv.restore();
}

// Refused during loading, when the worker may be replacing the scene, and before the first scene
// exists.
bool Velko::canSwitchMode() { return !loading && scene != nullptr; }

void Velko::onActivate() {
    Application::onActivate();
    // The window can become active before init has started the input, so the devices are touched
    // only after that.
    if (inputStarted) {
        input_.acquireInputDevices();
    }
}

void Velko::onDeactivate() {
    Application::onDeactivate();
    if (inputStarted) {
        input_.unacquireInputDevices();
    }
}

void Velko::update() {
    // Cleared on every pass, so a screen that stops taking keys does not stay reported.
    screen_ = "";
    screenCursor_ = -1;
    if (pendingTask) {
        runLoadTask();
        if (loading) {
            // A quit came while the job runs: nothing more this pass; shut-down waits for it.
            return;
        }
    }
    // The order matters: the wipe moves on first, then fresh input is read, then the scene acts on
    // it. A scene that has just been loaded gets its first update in this same pass.
    sceneChange->resume();
    input_.pollInput();
    if (scene) {
        scene->update();
    }
}

void Velko::hashState(StateHash& hash) const {
    // A quit came while the job runs: the worker is deleting or building the scene, and the
    // scenes' teardown and stage set-up reset the players' inputs, so neither is read until
    // the job has ended.
    if (!loading) {
        // what the players hold decides the next frames as much as the scene does
        for (int p = 0; p < GameConfig::kPlayers; ++p) {
            for (int b = 0; b < kButtonCount; ++b) {
                hash.addInt(static_cast<int>(input_.player(p).state(b)));
            }
        }
    }
    hash.addInt(requestedSceneId);
    hash.addBool(static_cast<bool>(pendingTask));
    hash.addBool(loading);
    // sceneChange does not exist before init, hence the null check.
    hash.addBool(sceneChange && sceneChange->isRunning());
    if (loading) {
        return;
    }
    hash.addBool(scene != nullptr);
    // the backgrounds' scenery draws from it as their cameras move
    hash.addInt(sceneryRandom.current());
    if (scene) {
        scene->hashState(hash);
    }
}

void Velko::render() {
    // After a quit during loading the scene may still be in the worker's hands, so nothing is
    // drawn.
    if (loading) {
        return;
    }
    if (scene) {
        scene->draw();
    }
    sceneChange->draw(*device(), sharedTexture(kLoadingTexture));
}

// Only notes the request. The calling scene can finish its update, since it is not destroyed until
// the next Velko::update. A second request before then replaces the first.
void Velko::changeScene(int sceneId, bool wipeWanted) {
    requestedSceneId = sceneId;
    setLoadTask([this] { createScene(); }, wipeWanted);
}

void Velko::setLoadTask(Job job, bool wipeWanted) {
    pendingTask = std::move(job);
    showWipe = wipeWanted;
}

void Velko::runLoadTask() {
    Job job = std::move(pendingTask);
    // A moved-from std::function has an unspecified state, so it is emptied explicitly; otherwise
    // update might see a task again.
    pendingTask = nullptr;
    loading = true;
    LoadResult result = LoadResult::Done;
    try {
        // The leading :: picks the free function; without it the name would mean this member.
        result = ::runLoadTask(worker, std::move(job), showWipe, loader);
    } catch (...) {
        // the job's error: the worker is idle again
        loading = false;
        throw;
    }
    if (result == LoadResult::Quit) {
        // The job is still running, so loading stays true and keeps update, render and resetDevice
        // off the scene until shutdown has waited for the worker.
        if (!worker.isIdle()) {
            return;
        }
        // The job ended despite the quit, so its error surfaces here like any other loading error.
        if (std::exception_ptr failure = worker.takeFailure()) {
            loading = false;
            std::rethrow_exception(failure);
        }
    }
    loading = false;
    // Carries out a reset that was asked for, or a device loss that was noted, while the worker
    // was busy.
    if (resetWanted) {
        resetDeviceNow();
    }
}

// Runs on the worker. The old scene is freed first, so the two never exist together. If create
// throws, scene stays null, which is why other methods test it.
void Velko::createScene() {
    scene.reset();
    scene = sceneFactory.create(requestedSceneId, *this);
    scene->onResetDevice();
}

Velko::Loader::Message Velko::Loader::pumpMessage() {
    WindowEvent event;
    if (!app.window()->pollEvent(event)) {
        return Message::None;
    }
    if (event.kind == WindowEvent::Kind::quit) {
        // left for the frame loop, which ends on it
        app.window()->postQuit();
        return Message::Quit;
    }
    // A device reset triggered by this event is only noted, as loading is set.
    app.handleEvent(event);
    return Message::Handled;
}

void Velko::Loader::startWipe(bool covering) { app.sceneChange->start(covering); }

bool Velko::Loader::isWipeFinished() { return app.sceneChange->isFinished(); }

void Velko::Loader::drawWipe() {
    // The wipe advances even when beginScene fails, so a lost device cannot keep it from closing
    // and hold up the loading loop.
    app.sceneChange->resume();
    RenderDevice& d = *app.device();
    if (!failed(d.beginScene())) {
        app.sceneChange->draw(d, app.sharedTexture(kLoadingTexture));
        d.endScene();
    }
}

void Velko::Loader::waitFrame() { app.waitFrame(true); }

void Velko::Loader::present() {
    if (app.device()->present() == RenderResult::deviceLost) {
        app.resetWanted = true;
    }
}

// The low setting takes 16 bits a texel instead of 32: a 1024 x 1024 texture needs 2 MB rather
// than 4 MB.
TextureFormat Velko::textureFormat() const {
    return config.LowTex ? TextureFormat::a4r4g4b4 : TextureFormat::a8r8g8b8;
}

// There is one buffer for all files, so the bytes must be used before the next call overwrites
// them.
int Velko::loadFile(const char* name) {
    return qiv.loadFile(fileBuffer_.get(), kFileBufferSize, name);
}

void Velko::loadTexture(const char* name, std::unique_ptr<Texture>& out) {
    int n = loadFile(name);
    RenderResult r =
        textureFromPng(*device(), fileBuffer_.get(), static_cast<size_t>(n), textureFormat(), out);
    if (failed(r) || out == nullptr) {
        throw GameError("%sからのテクスチャ作成に失敗しました\n%s", name, resultName(r));
    }
}

void Velko::createTexture(int width, int height, std::unique_ptr<Texture>& out) {
    RenderResult r = RenderResult::ok;
    out = device()->createTexture(width, height, textureFormat(), &r);
    if (out == nullptr) {
        // A null texture with no error code is reported as a plain failure, so the message never
        // says ok.
        throw GameError("テクスチャ作成に失敗しました\n%s",
                        resultName(failed(r) ? r : RenderResult::fail));
    }
}

// Decodes a PNG into part of an existing texture, throwing a GameError on failure. Rectangles of
// at least 1024 x 1024 take a direct path; smaller ones go through a temporary texture.
void Velko::loadImageInto(Texture* texture, const Rect& rect, const char* name) {
    int n = loadFile(name);
    const auto size = static_cast<size_t>(n);
    if (texture == nullptr) {
        throw GameError("%sのロードに失敗しました\n%s", name,
                        resultName(RenderResult::invalidCall));
    }
    // Here the image goes over the whole texture from (0, 0), and the rectangle's corner is not
    // used.
    if (rect.width() >= 1024 && rect.height() >= 1024) {
        RenderResult r = loadPngInto(*texture, 0, 0, texture->width(), texture->height(),
                                     fileBuffer_.get(), size);
        if (failed(r)) {
            throw GameError("%sのロードに失敗しました\n%s", name, resultName(r));
        }
        return;
    }
    int w = rect.width();
    int h = rect.height();
    if (w <= 0 || h <= 0) {
        throw GameError("イメージバッファの作成に失敗しました\n%s",
                        resultName(RenderResult::invalidCall));
    }
    // Decoded into a buffer of the rectangle's size, then copied to its corner.
    Texture buffer(w, h, texture->format());
    RenderResult r = loadPngInto(buffer, 0, 0, w, h, fileBuffer_.get(), size);
    // A rectangle reaching outside the texture is turned into an error before anything is written.
    if (!failed(r) && (rect.left < 0 || rect.top < 0 || rect.right > texture->width() ||
                       rect.bottom > texture->height())) {
        r = RenderResult::invalidCall;
    }
    if (failed(r)) {
        throw GameError("%sのロードに失敗しました\n%s", name, resultName(r));
    }
    std::vector<uint32_t> texels(static_cast<size_t>(w) * static_cast<size_t>(h));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            texels[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)] =
                buffer.texel(x, y);
        }
    }
    // The texels are packed without gaps, so the row length passed last is w.
    texture->writeRect(rect.left, rect.top, w, h, texels.data(), w);
}

// Starts from new textures each time: whatever a scene wrote into them before a reset is gone and
// has to be put back by that scene.
void Velko::createSharedTextures() {
    loadTexture("sprite.png", sharedTextures[kSpriteTexture]);
    createTexture(1024, 1024, sharedTextures[kSceneTexture]);
    createTexture(512, 512, sharedTextures[kFontTexture]);
    createTexture(1024, 1024, sharedTextures[kPortraitTexture]);
    createTexture(1024, 1024, sharedTextures[kLoadingTexture]);
    // The font image takes rows 384 to 511, the bottom quarter of this texture.
    loadImageInto(sharedTextures[kFontTexture].get(), Rect(0, 384, 512, 128), "font.png");
    loadImageInto(sharedTextures[kPortraitTexture].get(), Rect(0, 0, 1024, 1024), "tachigra.png");
    loadImageInto(sharedTextures[kLoadingTexture].get(), Rect(0, 0, 640, 480), "backLoading.png");
}

void Velko::releaseSharedTextures() {
    for (auto& t : sharedTextures) {
        t.reset();
    }
}

void Velko::playSound(int index, int pan) {
    // numbers come from bullet.dat rows too: one outside 1..69 plays nothing
    if (index < 1 || index >= kSounds) {
        return;
    }
    int handle = sounds[static_cast<size_t>(index)];
    if (pan != 0) {
        qiv.setPan(handle, pan);
    }
    qiv.play(handle);
}

void Velko::loadBgm(const char* name) { qiv.load(bgmHandle, name); }
void Velko::playBgm() { qiv.play(bgmHandle); }
void Velko::stopBgm() { qiv.stop(bgmHandle); }

void Velko::putHintText(int line, const char* text) {
    int handle = hints[line == 0 ? kTxtHint1 : kTxtHint2];
    qiv.clearText(handle);
    qiv.putText(handle, text);
}

void Velko::setHintVisible(int line, bool visible) {
    qiv.setVisible(hints[line == 0 ? kHint1 : kHint2], visible);
    qiv.setVisible(hints[line == 0 ? kHintBack1 : kHintBack2], visible);
}

void Velko::setHintAlpha(int line, int alpha) {
    qiv.setAlpha(hints[line == 0 ? kHint1 : kHint2], alpha);
    // The background reaches at most 96 of 255, so it stays more see-through than the hint.
    // Multiplying first keeps the integer division useful: alpha 128 gives 12288 / 255 = 48, while
    // 128 / 255 would give 0.
    qiv.setAlpha(hints[line == 0 ? kHintBack1 : kHintBack2], alpha * 96 / 255);
}

void Velko::updateHintTexts() {
    qiv.updateObject(hints[kTxtHint1]);
    qiv.updateObject(hints[kTxtHint2]);
}

bool Velko::updateQivWithoutInput() { return qiv.update(nullptr); }

void Velko::changeLayout(const char* name) { qiv.change(name); }

void Velko::drawQiv() { qiv.draw(); }

// minstd_rand starts at 1, so taking off its minimum makes the range 0 to 2147483645, which fits
// an int.
int Velko::standardRand() { return static_cast<int>(standardRandom() - std::minstd_rand::min()); }

// Only player 0 drives the engine: shot goes into word 0 and bomb into word 2, each as 1 or 0.
bool Velko::updateQiv() {
    QivInput in;
    in.words[0] = input_.player(0).isDown(kButtonShot) ? 1 : 0;
    in.words[2] = input_.player(0).isDown(kButtonBomb) ? 1 : 0;
    return qiv.update(&in);
}
