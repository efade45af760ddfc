/*
 * These tests follow the application object through its life: start-up, shutdown, device reset,
 * scene changes and an installed game's files. A scene asks for a change in its own update; the
 * next app.update() deletes the old scene, lets a worker build the new one and draws loading
 * frames until the job ends or a quit arrives. The tests hold the worker in the factory's
 * beforeCreate or the scene's duringReset hook and let it go through atomics. The log shared by
 * all the fakes shows the order across both threads and is mostly cleared before the step under
 * test.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <iterator>
#include <set>
#include <string>
#include <thread>

#include "core/my_file.h"
#include "scenes/save_file.h"
#include "velko_fakes.h"

namespace {

namespace fs = std::filesystem;

// The start-up as the log must show it. expectInOrder() allows other lines in between, so a new
// step does not break the test unless it moves one of these. The order in the list is part of what
// is checked, so it must follow the application's own.
std::vector<std::string> startUpOrder() {
    std::vector<std::string> order = {"device created",        "device reset",
                                      "input context",         "qiv init stg00.dat",
                                      "qiv change start",      "loadFile bullet.dat",
                                      "loadFile sprite.png",   "loadFile font.png",
                                      "loadFile tachigra.png", "loadFile backLoading.png"};
    for (const char* name :
         {"txtHint1", "txtHint2", "Hint1", "Hint2", "HintBack1", "HintBack2", "BGM"}) {
        order.push_back(std::string("getVar ") + name);
    }
    // 33 and 44 are the volumes that the start-up test puts into the configuration.
    order.insert(order.end(), {"volume BGM 33", "getVar bgmVolume", "setInt bgmVolume 33",
                               "volume 01.wav 44", "volume 69.wav 44"});
    for (int i = 0; i < 5; ++i) {
        order.push_back("getVar layMenu" + std::to_string(i));
    }
    // The first scene is built on the main thread; the worker is for later changes.
    order.insert(order.end(), {"create scene 0 on main", "scene 0 reset"});
    return order;
}

TEST(Velko, StartsUpInItsOrderFromTheSaveFileToTheOpening) {
    VelkoRig rig;
    // A save from an earlier session, written before init() so that the 7 can only get into the
    // progress by loading the file.
    SaveData save = defaultSaveData();
    save.progress.clearCount[2][1] = 7;
    ASSERT_TRUE(writeSaveFile(Velko::kSaveFile, save));
    rig.app.config.BgmVolume = 33;
    rig.app.config.SeVolume = 44;
    rig.app.config.NoVSync = true;
    rig.app.config.ScreenMode = 0;
    // Values left by a game before; init() must set both back, to 0 and -1.
    rig.app.versusCpu = 1;
    rig.app.replaySlot = 9;

    rig.init();
    expectInOrder(rig.log, startUpOrder());
    EXPECT_EQ(rig.qiv.soundsMade, 69);
    // Sounds are numbered from 1, so slot 0 has no handle.
    EXPECT_EQ(rig.app.soundHandle(0), 0);
    EXPECT_EQ(rig.qiv.names[rig.app.soundHandle(1)], "01.wav");
    EXPECT_EQ(rig.qiv.names[rig.app.soundHandle(69)], "69.wav");
    EXPECT_EQ(rig.qiv.names[rig.app.menuLayer(4)], "layMenu4");
    EXPECT_EQ(rig.app.progress.clearCount[2][1], 7);
    EXPECT_TRUE(rig.app.timerPacing());
    EXPECT_EQ(rig.app.versusCpu, 0);
    EXPECT_EQ(rig.app.replaySlot, -1);
    // The wipe exists from the start but is already finished, so the opening is not covered.
    ASSERT_NE(rig.app.wipe(), nullptr);
    EXPECT_TRUE(rig.app.wipe()->isFinished());
    EXPECT_NE(rig.app.currentScene(), nullptr);
    for (int i = 0; i < kSharedTextureCount; ++i) {
        EXPECT_NE(rig.app.sharedTexture(i), nullptr) << i;
    }
    // sprite.png at 300 x 200 gives a texture rounded up to powers of two
    EXPECT_EQ(rig.app.sharedTexture(kSpriteTexture)->width(), 512);
    EXPECT_EQ(rig.app.sharedTexture(kSpriteTexture)->height(), 256);
    // The font's width does not come from its picture: 600 rounded up would be 1024.
    EXPECT_EQ(rig.app.sharedTexture(kFontTexture)->width(), 512);
    rig.app.shutdown();
}

TEST(Velko, ShutsDownInItsOrderAndWritesTheSaveFileLast) {
    VelkoRig rig;
    rig.init();
    // Changed after the start, so finding it in the file proves that shutdown() wrote the current
    // progress.
    rig.app.progress.heroUnlocked = 1;
    rig.log.clear();
    rig.app.shutdown();
    // The scene goes first, while the engine and the device it may use still exist, and the device
    // goes last.
    expectInOrder(rig.log, {"scene 0 deleted", "qiv uninit", "input released", "device released"});
    SaveData back;
    EXPECT_EQ(readSaveFile(Velko::kSaveFile, &back), SaveRead::Loaded);
    EXPECT_EQ(back.progress.heroUnlocked, 1u);
    // a second shutdown (the destructor after it) touches nothing again
    rig.log.clear();
    rig.app.shutdown();
    EXPECT_TRUE(rig.log.snapshot().empty());
}

TEST(Velko, AFailedStartUpShutsDownOnlyWhatWasMadeAndStillWritesTheSave) {
    enum class Fail { Device, Input, Qiv, Texture, Scene };
    // One failing start-up step, the start of the error text, and which releases the shutdown has
    // to make. A step that failed at the input context leaves no input to release, but the device
    // was there before it. The engine is told to uninit even when its own init failed.
    struct Case {
        Fail fail;
        const char* message;
        bool inputReleased;
        bool qivUninit;
        bool deviceReleased;
    };
    const Case cases[] = {
        {Fail::Device, "Direct3D9の作成に失敗しました。", false, false, false},
        {Fail::Input, "DirectInputの初期化に失敗しました。", false, false, true},
        {Fail::Qiv, "QIVの初期化に失敗しました。", true, true, true},
        {Fail::Texture, "sprite.pngからのテクスチャ作成に失敗しました\n", true, true, true},
        {Fail::Scene, "no scene 0", true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        VelkoRig rig;
        switch (c.fail) {
            case Fail::Device:
                rig.provider.isAvailable = false;
                break;
            case Fail::Input:
                rig.input.inner.failStep = ScriptedInputBackend::Step::Context;
                break;
            case Fail::Qiv:
                rig.qiv.initResult = false;
                break;
            case Fail::Texture:
                // Without its entry the fake engine's loadFile gives 0 for this name.
                rig.qiv.files.erase("sprite.png");
                break;
            case Fail::Scene:
                rig.scenes.failOn = 0;
                break;
        }
        try {
            rig.init();
            ADD_FAILURE() << "start-up went through";
        } catch (const GameError& e) {
            EXPECT_EQ(std::string(e.text()).rfind(c.message, 0), 0u) << e.text();
        }
        // From here the log holds just what shutdown() does after the failed start.
        rig.log.clear();
        rig.app.shutdown();
        EXPECT_EQ(rig.log.has("input released"), c.inputReleased);
        EXPECT_EQ(rig.log.has("qiv uninit"), c.qivUninit);
        EXPECT_EQ(rig.log.has("device released"), c.deviceReleased);
        // In none of the cases did scene 0 come into being, so none may be deleted.
        EXPECT_FALSE(rig.log.has("scene 0 deleted"));
        EXPECT_TRUE(fs::exists(Velko::kSaveFile));
        // Even a start that broke off early must leave a save file of full length.
        EXPECT_EQ(fs::file_size(Velko::kSaveFile), static_cast<uintmax_t>(kSaveFileSize));
    }
}

TEST(Velko, ADeviceResetReleasesAndRemakesInItsOrder) {
    VelkoRig rig;
    rig.init();
    rig.log.clear();
    rig.app.resetDevice();
    // What hangs on the device lets go before the reset and is remade after it: the textures
    // first, then the scene, and the engine's restore at the end.
    expectInOrder(rig.log, {"qiv reset", "scene 0 lost", "device reset", "loadFile sprite.png",
                            "loadFile font.png", "loadFile tachigra.png",
                            "loadFile backLoading.png", "scene 0 reset", "qiv restore"});
    // The texture was filled again from its picture, not just created anew.
    EXPECT_EQ(rig.app.sharedTexture(kLoadingTexture)->texel(0, 0), fakeTexel(0, 0));
    rig.app.shutdown();
}

TEST(Velko, ASceneChangeHappensAtTheNextUpdateNeverInsideTheScenesOwn) {
    VelkoRig rig;
    Velko& app = rig.app;
    // The function gets the number of the update, counted from 1, so the change is asked for in
    // the third.
    rig.scenes.behaviour[0] = [&app](int update) {
        if (update == 3) {
            app.changeScene(1, false);
        }
    };
    rig.init();
    Scene* opening = app.currentScene();
    for (int i = 0; i < 3; ++i) {
        app.update();
        app.render();
    }
    // Asking has marked the load as pending and nothing more: the scene whose update is running
    // must not be deleted under its own feet.
    EXPECT_EQ(app.currentScene(), opening);
    EXPECT_TRUE(app.loadPending());
    EXPECT_EQ(rig.log.index("create scene 1 on worker"), -1);
    // the scene that asked is still drawn in that frame
    auto events = rig.log.snapshot();
    EXPECT_EQ(events.back(), "scene 0 draw");

    rig.log.clear();
    auto* device = rig.provider.last;
    size_t drawsBefore = device->callsOf(RecordedCall::Kind::drawIndexedPrimitiveUp).size() +
                         device->callsOf(RecordedCall::Kind::drawPrimitiveUp).size();
    // This one call does it all: it deletes the old scene, waits for the worker and gives the new
    // scene its first update.
    app.update();
    // without the wipe the loading frames draw nothing: the old picture stays
    EXPECT_EQ(device->callsOf(RecordedCall::Kind::drawIndexedPrimitiveUp).size() +
                  device->callsOf(RecordedCall::Kind::drawPrimitiveUp).size(),
              drawsBefore);
    expectInOrder(rig.log, {"scene 0 deleted", "create scene 1 on worker", "scene 1 reset",
                            "scene 1 update"});
    EXPECT_FALSE(app.loadPending());
    // The log was cleared before this update, so the old scene got no further one.
    EXPECT_EQ(rig.log.index("scene 0 update"), -1);
    app.shutdown();
}

// Runs update and render until the wipe is idle again; the number of updates it was drawn in.
int updatesWithWipe(Velko& app) {
    int drawn = 0;
    for (int guard = 0; guard < 500; ++guard) {
        app.update();
        app.render();
        if (!app.wipe()->isRunning()) {
            return drawn;
        }
        ++drawn;
    }
    return -1;
}

TEST(Velko, AFastJobStillWaitsForTheCoverThenTheNewSceneIsUncovered) {
    VelkoRig rig;
    Velko& app = rig.app;
    rig.scenes.behaviour[0] = [&app](int update) {
        if (update == 1) {
            app.changeScene(2, true);
        }
    };
    rig.init();
    app.update();
    // the job is over long before the wipe, however busy the machine is
    EventLog& log = rig.log;
    // The number of the next sleep, which is the first one of the loading loop.
    int first = rig.clock.slept + 1;
    rig.clock.onSleep = [&log, first](int n) {
        // Holds the main thread in that one sleep until the worker has logged the reset, for five
        // seconds or so at most. At other sleeps the condition is false at once and the hook does
        // nothing.
        for (int i = 0; n == first && i < 5000 && !log.has("scene 2 reset"); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (n == first) {
            // The log line comes from inside the job; this leaves the worker time to return and be
            // seen as done.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    };
    auto* device = rig.provider.last;
    size_t before = device->callsOf(RecordedCall::Kind::present).size();
    app.update();  // the loading step: 62 covering frames and the one that finds it done
    size_t during = device->callsOf(RecordedCall::Kind::present).size() - before;
    EXPECT_EQ(during, 63u);
    // The new scene is updated in the same call that ended the load, while the uncovering has just
    // begun.
    EXPECT_TRUE(rig.log.has("scene 2 update"));
    EXPECT_TRUE(app.wipe()->isRunning());
    EXPECT_EQ(updatesWithWipe(app) + 1, 62);  // this update's step was the first of 62
    app.shutdown();
}

TEST(Velko, ASlowJobKeepsTheScreenCoveredUntilItEnds) {
    VelkoRig rig;
    Velko& app = rig.app;
    rig.scenes.behaviour[0] = [&app](int update) {
        if (update == 1) {
            app.changeScene(4, true);
        }
    };
    FakeClock& clock = rig.clock;
    rig.scenes.beforeCreate = [&clock](int id) {
        // 150 frames of the loading loop, with a time limit should the loop never draw
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // The check for id 4 lets scene 0 pass: init() builds it on the main thread, and waiting
        // there would stop the very loop that advances the clock.
        while (id == 4 && clock.slept < 150 && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
    };
    rig.init();
    app.update();
    auto* device = rig.provider.last;
    size_t before = device->callsOf(RecordedCall::Kind::present).size();
    app.update();
    size_t during = device->callsOf(RecordedCall::Kind::present).size() - before;
    // At least, because the loop may draw some more frames before it sees that the job has ended.
    EXPECT_GE(during, 150u);
    EXPECT_TRUE(rig.log.has("scene 4 update"));
    // every frame after the covering half still drew all 192 tiles
    auto draws = device->callsOf(RecordedCall::Kind::drawIndexedPrimitiveUp);
    ASSERT_GE(draws.size(), 100u);
    // 192 tiles of two triangles make 1152 indices in one call, so the cover was complete so late
    // in the load.
    EXPECT_EQ(draws[draws.size() - 2]->indices.size(), 192u * 6u);
    app.shutdown();
}

TEST(Velko, ARefusedSceneReachesTheErrorPathAndTheShutdownStillSaves) {
    VelkoRig rig;
    Velko& app = rig.app;
    rig.scenes.behaviour[0] = [&app](int update) {
        if (update == 1) {
            app.changeScene(4, false);
        }
    };
    rig.init();
    // Set after init(): the opening had to be a fake to ask for the change, and now the game's
    // factory refuses scene 4, as it has no engine here.
    rig.scenes.real = true;
    app.update();
    try {
        // The error is thrown while the worker builds the scene and has to come out of update() on
        // the main thread.
        app.update();
        ADD_FAILURE() << "the ending was built";
    } catch (const GameError& e) {
        EXPECT_STREQ(e.text(), "シーン4（エンディング）はまだ作られていません。");
    }
    // The old scene was deleted before the build began, so after the refusal there is none, and
    // render() below must manage without.
    EXPECT_EQ(app.currentScene(), nullptr);
    app.render();  // nothing to draw but the wipe
    app.shutdown();
    EXPECT_TRUE(fs::exists(Velko::kSaveFile));
}

TEST(Velko, AQuitDuringABuildLeavesTheSceneAloneUntilTheJobEnds) {
    VelkoRig rig;
    Velko& app = rig.app;
    rig.scenes.behaviour[0] = [&app](int update) {
        if (update == 1) {
            app.changeScene(1, true);
        }
    };
    // Keeps the worker inside create() until the test has looked. It must be set before
    // shutdown(), which waits for the job to end.
    std::atomic<bool> release{false};
    rig.scenes.beforeCreate = [&release](int id) {
        while (id == 1 && !release) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    };
    rig.init();
    app.update();
    // Queued before the update, so the loading loop finds it while the worker is held.
    rig.window.push(WindowEvent::Kind::quit);
    rig.log.clear();
    app.update();  // returns on the quit with the job still waiting
    app.render();
    // The worker may start late on a busy machine; the exact comparison below needs its line to be
    // there.
    for (int i = 0; i < 5000 && !rig.log.has("create scene 1 on worker"); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // neither drawn nor updated nor reset while the worker holds it
    auto events = rig.log.snapshot();
    EXPECT_EQ(events, (std::vector<std::string>{"scene 0 deleted", "create scene 1 on worker"}));
    // the quit stays for the frame loop
    WindowEvent e;
    // The loading loop saw the quit but must not use it up, otherwise the program would go on
    // running.
    ASSERT_TRUE(rig.window.pollEvent(e));
    EXPECT_EQ(e.kind, WindowEvent::Kind::quit);
    release = true;
    app.shutdown();
    // The job is finished first, reset included; after that the finished scene is deleted like any
    // other, before the engine and the device.
    expectInOrder(rig.log, {"scene 1 reset", "scene 1 deleted", "qiv uninit", "device released"});
}

// A frame hook may take the state hash after a quit that came while the worker still builds
// the new scene: the hash leaves the scene out until the job has ended.
TEST(VelkoLoad, AQuitDuringABuildHashesNoSceneTheWorkerHolds) {
    VelkoRig rig;
    Velko& app = rig.app;
    rig.scenes.behaviour[0] = [&app](int update) {
        if (update == 1) {
            app.changeScene(1, true);
        }
    };
    // building tells the test that the worker has reached the reset, and release lets it leave.
    std::atomic<bool> building{false};
    std::atomic<bool> release{false};
    // the new scene is in place but not done: its device objects are being made
    rig.scenes.duringReset = [&building, &release](int id) {
        // The opening's reset runs on the main thread during init() and must not wait, as nobody
        // could release it.
        if (id != 1) {
            return;
        }
        building = true;
        while (!release) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    };
    rig.init();
    app.update();
    // Taken with the opening in place, whose id goes into it. It serves as the counterpart to the
    // hashes taken during the build.
    StateHash before;
    app.hashState(before);
    EXPECT_TRUE(rig.log.has("scene 0 hashed")) << "a finished scene is hashed";
    rig.window.push(WindowEvent::Kind::quit);
    app.update();  // returns on the quit with the job still running
    for (int i = 0; i < 5000 && !building; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(building);
    rig.log.clear();
    StateHash first;
    StateHash second;
    app.hashState(first);
    app.hashState(second);
    // A scene logs a line when it is hashed, so an empty log shows that neither call touched the
    // worker's scene.
    EXPECT_EQ(rig.log.snapshot(), std::vector<std::string>{}) << "the worker's scene was read";
    EXPECT_EQ(first.value(), second.value());
    // The opening was part of the earlier hash, and no scene is part of this one.
    EXPECT_NE(first.value(), before.value());
    release = true;
    app.shutdown();
    expectInOrder(rig.log, {"scene 1 reset", "scene 1 deleted"});
}

// The players' inputs and the scene pointer are the worker's too while a job runs: a game
// scene's teardown and a replay's stage set-up reset the inputs there. After a quit the frame
// hook's state hash and play hash must read neither.
TEST(VelkoLoad, AQuitDuringABuildReadsNeitherTheInputsNorTheSceneTheWorkerChanges) {
    VelkoRig rig;
    Velko& app = rig.app;
    rig.scenes.behaviour[0] = [&app](int update) {
        if (update == 2) {
            app.changeScene(1, true);
        }
    };
    std::atomic<int> step{0};  // 1 building, 2 inputs may change, 3 changed, 4 may end
    // Used by both threads to pass the turn to each other. It gives up after 5000 waits of a
    // millisecond, so a mistake in the steps ends in a failed check and not in a test that hangs.
    auto waitFor = [&step](int wanted) {
        for (int i = 0; i < 5000 && step < wanted; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return step >= wanted;
    };
    rig.scenes.duringReset = [&app, &step, &waitFor](int id) {
        if (id != 1) {
            return;
        }
        step = 1;
        // The worker stops here until the test has its first hash. The inputs then change between
        // the two hashes, and any reading of them would make the values differ.
        waitFor(2);
        app.input().player(0).reset(PlayerInput::kReplayed);
        step = 3;
        waitFor(4);
    };
    rig.init();
    rig.input.inner.keyboard[44] = 0x80;  // Z: SHOT, held into the change
    app.update();  // the keyboard is taken up here; the key is read from the next poll
    app.update();
    // The shot must be down at this point; if it were up, the worker's reset might change nothing
    // and the comparison would prove nothing.
    ASSERT_NE(app.input().player(0).state(kButtonShot), InputState::Up);
    rig.window.push(WindowEvent::Kind::quit);
    app.update();
    ASSERT_TRUE(waitFor(1));
    // Null although the worker has a scene in hand, so no caller on the main thread can get at it.
    EXPECT_EQ(app.currentScene(), nullptr) << "the scene the worker is building";
    StateHash first;
    app.hashState(first);
    step = 2;
    ASSERT_TRUE(waitFor(3));
    StateHash second;
    app.hashState(second);
    EXPECT_EQ(first.value(), second.value()) << "the inputs the worker resets were hashed";
    // Lets the worker finish before shutdown() waits for it.
    step = 4;
    app.shutdown();
    EXPECT_EQ(app.currentScene(), nullptr);
}

TEST(Velko, ALostDeviceWhileLoadingIsResetOnceTheJobHasEnded) {
    VelkoRig rig;
    Velko& app = rig.app;
    rig.scenes.behaviour[0] = [&app](int update) {
        if (update == 1) {
            app.changeScene(1, true);
        }
    };
    rig.init();
    app.update();
    // From now on each present in the loading loop reports a lost device. The worker is using that
    // device, so the reset has to wait for the job.
    rig.provider.last->presentResult = RenderResult::deviceLost;
    rig.log.clear();
    app.update();
    // The reset kept the same device object, so the pointer is still good.
    rig.provider.last->presentResult = RenderResult::ok;
    // index() gives the first "scene 1 reset", the one made by the worker. The second one, after
    // "device reset", belongs to the new scene's share in the device reset.
    EXPECT_LT(rig.log.index("scene 1 reset"), rig.log.index("qiv reset"));
    expectInOrder(rig.log, {"create scene 1 on worker", "scene 1 reset", "qiv reset",
                            "scene 1 lost", "device reset", "scene 1 reset", "qiv restore"});
    app.shutdown();
}

// An installed game: the pack by its path under the prefix; the save, the replays, the log and
// F12's screenshots in the user's folder, nothing in the working folder.
TEST(Velko, AnInstalledGameKeepsItsFilesInTheUserFolder) {
    VelkoRig rig;
    GamePaths paths;
    paths.installed = true;
    paths.archive = "/opt/v/share/velko/stg00.dat";
    paths.userFolder = (rig.folder.path / "user").string();
    ASSERT_TRUE(fs::create_directory(paths.userFolder));
    SaveData save = defaultSaveData();
    save.progress.clearCount[1][2] = 5;
    ASSERT_TRUE(writeSaveFile(paths.userFile(Velko::kSaveFile), save));
    MyFile temp;
    // Makes a running record to save a replay from. It is closed before saveReplay() gets its
    // path.
    ASSERT_TRUE(startRunningRecord(&temp, paths.userFile("temp.dat")));
    temp.close();
    PlayRecord record;
    record.stage = 2;
    ReplayHeaders headers{};
    // Slot 3 with stage 2: init() must find this replay in the user's folder and fill its header.
    ASSERT_TRUE(saveReplay(paths.userFolder, paths.userFile("temp.dat"), 3, record, &headers));

    // Before init(), which opens the pack and reads the save and the replay headers from these
    // paths.
    rig.app.setPaths(paths);
    rig.init();
    EXPECT_GE(rig.log.index("qiv init /opt/v/share/velko/stg00.dat"), 0);
    EXPECT_EQ(rig.app.progress.clearCount[1][2], 5);
    EXPECT_EQ(rig.app.replayHeaders[3].stage, 2);
    EXPECT_EQ(rig.app.userFolder(), paths.userFolder);
    // Both wait in the queue before run(): the screenshot is taken first, then the quit ends the
    // loop.
    rig.window.push(WindowEvent::Kind::screenshot);
    rig.window.push(WindowEvent::Kind::quit);
    rig.app.run();
    // Differs from the 5 that was loaded, so the file read below must have been written by
    // shutdown().
    rig.app.progress.clearCount[1][2] = 6;
    rig.app.shutdown();

    SaveData back;
    ASSERT_EQ(readSaveFile(paths.userFile(Velko::kSaveFile), &back), SaveRead::Loaded);
    EXPECT_EQ(back.progress.clearCount[1][2], 6);
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(paths.userFolder)) {
        const std::string name = entry.path().filename().string();
        // The rest of a screenshot's name is not fixed, so such names are folded into one. The
        // save file Velko.dat has no underscore there and keeps its name.
        names.insert(name.rfind("Velko_", 0) == 0 ? "Velko_*" : name);
    }
    EXPECT_EQ(names,
              (std::set<std::string>{"Velko.dat", "Velko_*", "log.txt", "replay", "temp.dat"}));
    // The one entry is the user folder itself, which was made inside the working folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(rig.folder.path), fs::directory_iterator()), 1);
}

}  // namespace
