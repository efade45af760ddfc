/*
 * Drives the application through a fake window, clock and render provider, so that pacing shows up
 * as an exact list of sleeps instead of real time. start() joins the fakes to the app and runs
 * init; a test then sets quitAfter, calls run() and compares updates, renders, recorded device
 * calls and clock.sleeps. Screen mode and pacing are mostly set before start(). Other tests cover
 * the start-up log and failures, device resets, mode switches and screenshots with their names.
 */
#include "app/application.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "app_fakes.h"
#include "core/game_error.h"
#include "platform/render/png_codec.h"

namespace {

using Kind = RecordedCall::Kind;

class ApplicationTest : public ::testing::Test {
protected:
    // The clock goes in before init, because init reads the base time that the first frame slot
    // counts from. The device's start-up calls are cleared so that count() sees what the test
    // itself causes.
    void start() {
        app.setClock(clock);
        app.init(window, provider);
        device = provider.last;
        device->clearCalls();
    }
    size_t count(Kind kind) const { return device->callsOf(kind).size(); }

    TempFolder folder;
    FakeWindow window;
    FakeClock clock;
    FakeProvider provider;
    CountingApp app;
    RecordingDevice* device = nullptr;
};

std::vector<std::string> lines(const char* path) {
    std::ifstream in(path);
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);) {
        out.push_back(line);
    }
    return out;
}

TEST_F(ApplicationTest, FrameSkipTwoUpdatesThreeTimesPerDrawnAndPacedFrame) {
    // A skip of 2 leaves two passes undrawn for each drawn one, so 9 updates give 9 / 3 = 3
    // pictures.
    app.setPacing(false, 2);
    start();
    app.quitAfter = 9;
    app.run();
    EXPECT_EQ(app.updates, 9);
    EXPECT_EQ(app.renders, 3);
    EXPECT_EQ(count(Kind::beginScene), 3u);
    EXPECT_EQ(count(Kind::present), 3u);
    // only drawn frames wait for their slot: passes 3, 6 and 9
    EXPECT_EQ(clock.sleeps.size(), 3u);
    EXPECT_FALSE(app.timerPacing());
}

// A scripted session draws only the passes whose hook asked for a picture; updates go on.
TEST_F(ApplicationTest, DrawOnRequestDrawsOnlyThePassesTheHookAskedFor) {
    start();
    app.setDrawOnRequest(true);
    // The hook runs before the pass decides whether to draw, and a request lasts for that pass
    // alone: if it stuck, passes 2 to 9 would give 8 renders instead of 2.
    app.setFrameHook([this](long pass) {
        if (pass == 2 || pass == 6) app.requestDraw();
    });
    app.quitAfter = 9;
    app.run();
    EXPECT_EQ(app.updates, 9);
    EXPECT_EQ(app.renders, 2);
    EXPECT_EQ(count(Kind::beginScene), 2u);
    EXPECT_EQ(count(Kind::present), 2u);
}

TEST_F(ApplicationTest, WithoutSkippingAVsyncedFrameNeverSleeps) {
    start();
    app.quitAfter = 5;
    app.run();
    EXPECT_EQ(app.renders, 5);
    EXPECT_TRUE(clock.sleeps.empty());
}

TEST_F(ApplicationTest, RefreshOtherThanSixtyOrNoSwapIntervalForcesTimerPacing) {
    struct Case {
        int refresh;
        bool vsync;
        bool timer;
    } cases[] = {{75, true, true}, {0, true, true}, {60, false, true}, {60, true, false}};
    // The rows show that pacing is left to present just for 60 Hz together with a swap interval; a
    // refresh rate of 0 counts as a mismatch, like 75.
    for (const Case& c : cases) {
        FakeProvider p;
        p.refreshRate = c.refresh;
        p.vsync = c.vsync;
        CountingApp a;
        a.setClock(clock);
        a.init(window, p);
        EXPECT_EQ(a.timerPacing(), c.timer) << c.refresh << " " << c.vsync;
        a.shutdown();
    }
    provider.refreshRate = 75;
    start();
    clock.sleeps.clear();
    app.quitAfter = 4;
    app.run();
    EXPECT_EQ(clock.sleeps.size(), 4u);  // every frame waits for its 1/60 s
    // 1/60 s is 16.667 ms; less the 1 ms already gone that is 15.667 ms, cut to 15.
    EXPECT_EQ(clock.sleeps[0], 15);      // the first slot counts from init's base, 1 ms back
}

TEST_F(ApplicationTest, APresentThatDoesNotWaitHandsPacingToTheTimer) {
    start();
    // Two reads of 8334 us make a frame of 16668 us, just under 60 fps, so the measurements at
    // frames 60 and 120 leave the pacing with present.
    clock.stepPerRead = 8334;  // two reads a frame: a present that waits for a 60 Hz retrace
    app.quitAfter = 120;
    app.run();
    EXPECT_FALSE(app.timerPacing());
    EXPECT_TRUE(clock.sleeps.empty());
    clock.stepPerRead = 1000;  // a present that returns at once
    // quitAfter counts updates over the app's whole life, not per run(), so this adds 60 frames:
    // one more measurement, now at about 2 ms a frame or 500 fps.
    app.quitAfter = 180;
    app.run();
    EXPECT_GT(app.fps(), 65.0);
    EXPECT_TRUE(app.timerPacing());
    app.quitAfter = 183;
    app.run();
    // The list was not cleared before, so 3 also shows that the fast frames up to 180 did not
    // sleep: the timer takes over after their measurement.
    EXPECT_EQ(clock.sleeps.size(), 3u);
}

// With no present to wait in, the timer has to hold the loop back, or updates would run as fast as
// the machine allows.
TEST_F(ApplicationTest, InactiveFullScreenWindowUpdatesWithoutDrawing) {
    app.setScreenMode(1);
    start();
    window.active = false;
    app.quitAfter = 6;
    app.run();
    EXPECT_EQ(app.updates, 6);
    EXPECT_EQ(app.renders, 0);
    EXPECT_EQ(count(Kind::beginScene), 0u);
    EXPECT_EQ(count(Kind::present), 0u);
    EXPECT_EQ(clock.sleeps.size(), 6u);
}

TEST_F(ApplicationTest, InactiveWindowedWindowStillDraws) {
    start();
    window.active = false;
    app.quitAfter = 3;
    app.run();
    EXPECT_EQ(app.renders, 3);
    EXPECT_EQ(clock.sleeps.size(), 3u);  // but by the timer
}

TEST_F(ApplicationTest, FpsTitleEverySixtyFramesInWindowedModeOnly) {
    app.setPacing(true, 0);
    start();
    app.quitAfter = 119;
    app.run();
    ASSERT_EQ(window.titles.size(), 1u);
    EXPECT_EQ(window.titles[0].rfind("Velko.Kobal4 v1.09 FPS:", 0), 0u);
    // The first window counts from init, including the rest of start-up.
    EXPECT_NEAR(app.fps(), 60.0, 0.1);
    app.quitAfter = 120;
    app.run();
    EXPECT_EQ(window.titles.size(), 2u);
    // The second measurement lies wholly inside the paced loop, hence exactly 60.000 where the
    // first one was merely near 60.
    EXPECT_EQ(window.titles[1], "Velko.Kobal4 v1.09 FPS:60.000");

    CountingApp full;
    FakeWindow other;
    full.setClock(clock);
    full.setScreenMode(1);
    full.setPacing(true, 0);
    full.init(other, provider);
    full.quitAfter = 120;
    full.run();
    EXPECT_TRUE(other.titles.empty());
    EXPECT_GT(full.fps(), 0.0);
}

TEST_F(ApplicationTest, PacingSleepsWholeMillisecondsAgainstTheWindowSchedule) {
    start();
    clock.now = 0;
    // reset the window's base through a full measurement, then time each frame
    app.setPacing(true, 0);
    clock.stepPerRead = 0;
    app.quitAfter = 60;
    app.run();
    clock.sleeps.clear();
    clock.stepPerRead = 2500;  // each clock read costs 2.5 ms
    // Frame 60 closed a measurement window and gave the next one its base, so frames 61 to 63 are
    // due 1/60, 2/60 and 3/60 s after that base.
    app.quitAfter = 63;
    app.run();
    // due 16666.7, read at 2500 -> 14 ms; then due 33333.3, read at 14000+2500*3 -> 11 ms
    ASSERT_EQ(clock.sleeps.size(), 3u);
    EXPECT_EQ(clock.sleeps[0], 14);
    // Waits are cut, not rounded: 16666.7 - 2500 leaves 14166.7 us, so 14, and 33333.3 - 21500
    // leaves 11833.3 us, so 11 where rounding would give 12. The lost fractions do not add up,
    // since due times count from the window's base.
    EXPECT_EQ(clock.sleeps[1], 11);
}

TEST_F(ApplicationTest, LogHoldsTitleVersionAdapterDeviceAndCapabilities) {
    provider.failHardware = true;
    start();
    app.shutdown();
    std::vector<std::string> log = lines("log.txt");
    // Four heading lines plus 43 capability lines; the assert protects the fixed indexes below, of
    // which 46 is the last.
    ASSERT_EQ(log.size(), 4u + 43u);
    EXPECT_EQ(log[0], "GameTitle = Velko.Kobal4");
    EXPECT_EQ(log[1], "Version = v1.09");
    EXPECT_EQ(log[2], "Adapter = Fake Adapter");
    EXPECT_EQ(log[3], "Device = Software REF");
    EXPECT_EQ(log[4], "Caps = 0x00000000");
    EXPECT_EQ(log[7], "PresentationIntervals = 0x00000001");
    EXPECT_EQ(log[9], "× ハードウェアラスタライズ");
    EXPECT_EQ(log[24], "○ 2の累乗以外のテクスチャ");
    EXPECT_EQ(log[29], "MaxTextureWidth = 8192");
    EXPECT_EQ(log[46], "PixelShaderVersion = 0.0");
    EXPECT_EQ(provider.kinds,
              (std::vector<DeviceKind>{DeviceKind::hardware, DeviceKind::reference}));
}

TEST_F(ApplicationTest, StartUpFailuresCarryTheirMessages) {
    struct Case {
        bool available, mode, hardware, reference;
        const char* message;
    } cases[] = {
        {false, true, true, true, "Direct3D9の作成に失敗しました。"},
        {true, false, true, true, "画面モードの取得に失敗しました。"},
        {true, true, false, false, "Direct3Dデバイスの生成に失敗しました。"},
    };
    // A refused hardware device is no failure by itself, since the reference device is tried next;
    // the last row therefore refuses both. The app is declared outside the try so that shutdown()
    // can follow a start-up that threw halfway.
    for (const Case& c : cases) {
        FakeProvider p;
        p.isAvailable = c.available;
        p.hasMode = c.mode;
        p.failHardware = !c.hardware;
        p.failReference = !c.reference;
        CountingApp a;
        try {
            a.init(window, p);
            ADD_FAILURE() << c.message;
        } catch (const GameError& e) {
            EXPECT_STREQ(e.text(), c.message);
        }
        a.shutdown();  // copes with what was never made
    }
}

TEST_F(ApplicationTest, ResetAppliesTheFixedStatesAndRetriesOnce) {
    start();
    // Fog is switched on by hand so that the 0 found later must come from the reset, not from an
    // untouched default.
    device->setRenderState(RenderState::fogEnable, 1);
    device->resetResult = RenderResult::deviceLost;
    EXPECT_THROW(app.resetDevice(), GameError);
    EXPECT_EQ(count(Kind::reset), 2u);
    // One wait of 200 ms lies between the two attempts; the second failure throws without waiting
    // again.
    EXPECT_EQ(clock.sleeps, std::vector<int>{200});
    device->resetResult = RenderResult::ok;
    app.resetDevice();
    EXPECT_EQ(device->renderState(RenderState::fogEnable), 0u);
    EXPECT_EQ(device->renderState(RenderState::alphaBlendEnable), 1u);
    EXPECT_EQ(device->renderState(RenderState::destBlend), kBlendInvSrcAlpha);
    EXPECT_EQ(device->renderState(RenderState::alphaFunc), kCmpGreaterEqual);
    EXPECT_EQ(device->renderState(RenderState::ambient), 0x00808080u);
    EXPECT_EQ(device->renderState(RenderState::zEnable), 0u);
    EXPECT_EQ(device->samplerState(SamplerState::minFilter), kFilterLinear);
    EXPECT_EQ(device->textureStageState(TextureStageState::alphaOp), kTopModulate);
    EXPECT_EQ(device->textureStageState(TextureStageState::colorArg2), kTaDiffuse);
}

TEST_F(ApplicationTest, LostDeviceAtPresentRunsTheOverride) {
    start();
    device->presentResult = RenderResult::deviceLost;
    app.quitAfter = 2;
    app.run();
    EXPECT_EQ(app.overrideResets, 2);
}

TEST_F(ApplicationTest, WindowModeSwitchTogglesAndKeepsTheFormat) {
    app.setScreenMode(2);
    start();
    EXPECT_EQ(device->presentParams().backBufferFormat, BackBufferFormat::r5g6b5);
    EXPECT_FALSE(device->presentParams().windowed);
    EXPECT_FALSE(window.cursorVisible);  // full screen and active
    app.setWindowed(0);                  // already full screen: nothing
    EXPECT_EQ(app.overrideResets, 0);
    app.setWindowed(-1);
    EXPECT_EQ(app.currentScreenMode(), 0);
    EXPECT_TRUE(device->presentParams().windowed);
    EXPECT_TRUE(window.caption);
    EXPECT_FALSE(window.fullscreen);
    EXPECT_TRUE(window.cursorVisible);
    app.handleEvent(WindowEvent{WindowEvent::Kind::toggleMode});
    EXPECT_EQ(app.currentScreenMode(), 1);  // back to full screen, 32-bit kind
    EXPECT_FALSE(window.caption);
    EXPECT_TRUE(window.fullscreen);
    EXPECT_FALSE(window.cursorVisible);
    // Mode 2 started with this 16-bit format; it survives both switches although the screen mode
    // now reads 1 and not 2.
    EXPECT_EQ(device->presentParams().backBufferFormat, BackBufferFormat::r5g6b5);
    EXPECT_EQ(app.overrideResets, 2);
    app.handleEvent(WindowEvent{WindowEvent::Kind::deactivate});
    window.active = false;
    app.onDeactivate();
    EXPECT_TRUE(window.cursorVisible);
}

TEST_F(ApplicationTest, ScreenshotWritesTheBackBufferAsPng) {
    start();
    app.saveScreenshot("shot.png");
    std::ifstream in("shot.png", std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    Image img;
    ASSERT_EQ(decodePng(bytes.data(), bytes.size(), img), RenderResult::ok);
    EXPECT_EQ(img.width, 640);
    EXPECT_EQ(img.height, 480);
}

// F12 twice within one second: both pictures are kept, the second under "_2".
TEST_F(ApplicationTest, TwoScreenshotsInOneSecondKeepBothPictures) {
    start();
    app.handleEvent(WindowEvent{WindowEvent::Kind::screenshot});
    app.handleEvent(WindowEvent{WindowEvent::Kind::screenshot});
    int shots = 0;
    // If the clock's second turns between the two events, the stamps differ and the count is still
    // 2, so timing cannot upset the test.
    for (const auto& entry : std::filesystem::directory_iterator(".")) {
        if (entry.path().filename().string().rfind("Velko_", 0) == 0) ++shots;
    }
    EXPECT_EQ(shots, 2);
}

TEST(ScreenshotName, AShotOfTheSameSecondIsNeverWrittenOver) {
    TempFolder folder;
    GamePaths paths;
    const std::string first = freeScreenshotPath(paths, 0);
    EXPECT_EQ(first.rfind("Velko_", 0), 0u);
    std::ofstream(first) << "kept";
    const std::string second = freeScreenshotPath(paths, 0);
    EXPECT_EQ(second, first.substr(0, first.size() - 4) + "_2.png");
    std::ofstream(second) << "kept";
    EXPECT_EQ(freeScreenshotPath(paths, 0), first.substr(0, first.size() - 4) + "_3.png");
}

// Two games sharing the user's folder press F12 in the same second: the name one of them took
// is not handed to the other before its picture is written.
TEST(ScreenshotName, ANameTakenIsNotHandedOutAgainBeforeItsPictureIsWritten) {
    TempFolder folder;
    GamePaths paths;
    const std::string first = freeScreenshotPath(paths, 0);
    // The test writes no file between the calls, so the first call itself has to leave the name
    // marked as taken.
    const std::string second = freeScreenshotPath(paths, 0);
    EXPECT_EQ(second, first.substr(0, first.size() - 4) + "_2.png");
}

TEST(ScreenshotName, LocalTimeStamp) {
    const char* was = std::getenv("TZ");
    // Copied because setenv may invalidate the text getenv returned. Later the pointer just tells
    // whether TZ existed, so that a variable that was unset is unset again, not left empty.
    const std::string saved = was != nullptr ? was : "";
    setenv("TZ", "UTC", 1);
    tzset();
    EXPECT_EQ(screenshotName(0), "Velko_700101000000.png");
    EXPECT_EQ(screenshotName(1766102400 + 3723), "Velko_251219010203.png");
    // nine hours east of UTC: the local clock, not UTC's, and the day turns with it
    setenv("TZ", "JST-9", 1);
    tzset();
    EXPECT_EQ(screenshotName(0), "Velko_700101090000.png");
    // A POSIX TZ value counts hours west of UTC, so -9 lies east: 15 h + 9 h = 24 h, midnight of
    // the next day.
    EXPECT_EQ(screenshotName(1766102400 + 15 * 3600), "Velko_251220000000.png");
    if (was != nullptr) {
        setenv("TZ", saved.c_str(), 1);
    } else {
        unsetenv("TZ");
    }
    tzset();
}

TEST_F(ApplicationTest, QuitSeenByTheLoadingPumpStaysForTheFrameLoop) {
    start();
    window.push(WindowEvent::Kind::activate);
    window.push(WindowEvent::Kind::quit);
    EXPECT_TRUE(app.pumpMessage());  // one event per call
    EXPECT_FALSE(app.pumpMessage());
    // The queue is empty by now and the answer is still false: the quit is remembered, not just
    // reported once, and so run() below ends before its first update.
    EXPECT_FALSE(app.pumpMessage());
    app.run();
    EXPECT_EQ(app.updates, 0);
}

}  // namespace
