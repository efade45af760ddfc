/*
 * Drives the game's passes over a window, a render device and a clock. init opens the log, settles
 * screen format and pacing, creates the device and puts it in its fixed states; run then repeats
 * events, update, render, wait and present until a quit is seen. init has to come first, because
 * the loop uses the window and the device without checking them. presentParams, paceByTimer and
 * screenMode link the parts: start-up sets them, a mode switch or a speed measurement changes
 * them, and later resets and passes follow. Start-up, reset and read-back failures leave as
 * GameError.
 */
#include "app/application.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <string>

#include "core/game_error.h"
#include "platform/render/png_codec.h"

namespace {

// One sixtieth of a second in microseconds, so the 60 passes that waitFrame counts per measurement
// add up to one second.
constexpr double kFrameMicros = 16666.666666666668;
// Above this a present did not wait for the retrace (a driver setting can turn that off).
constexpr double kUnpacedFps = 65.0;
constexpr const char* kYes = "○";
constexpr const char* kNo = "×";

const char* mark(bool present) { return present ? kYes : kNo; }

// A float capability past the unsigned 32-bit range is written as that range's top.
unsigned wholePart(float value) {
    // Written as a negation so that a NaN lands here too; converting a NaN or a value of -1 or
    // less to unsigned is undefined.
    if (!(value > 0.0f)) {
        return 0;
    }
    // As a float this limit rounds up to 4294967296, so every value below it fits into 32 bits and
    // the cast stays defined.
    return value >= 4294967295.0f ? 4294967295u : static_cast<unsigned>(value);
}

}  // namespace

Application::Application() = default;

// Closes the log if shutdown did not run; shutdown nulls the pointer, so the file is not closed
// twice.
Application::~Application() {
    if (logFile_ != nullptr) {
        std::fclose(logFile_);
    }
}

// Does nothing until init has opened the file and again after shutdown, so callers need no check
// of their own.
void Application::log(const char* format, ...) {
    if (logFile_ == nullptr) {
        return;
    }
    char line[256];
    va_list args;
    va_start(args, format);
    // Longer lines are cut to 255 bytes and still terminated.
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    std::fputs(line, logFile_);
    std::fputc('\n', logFile_);
    // Flushed per line, so the lines written so far survive a crash and show how far start-up
    // came.
    std::fflush(logFile_);
}

void Application::init(MainWindow& window, DeviceProvider& devices) {
    window_ = &window;
    measuredFps = 0;
    frameCount = 0;
    // Starting the base 1 ms in the past makes the first paced pass due about 15.7 ms from here
    // instead of 16.7.
    clockBase = clock_->microClock() - 1000;
    skipCounter = 0;

    logFile_ = std::fopen(paths_.userFile("log.txt").c_str(), "w");
    if (logFile_ == nullptr) {
        throw GameError("ログファイルの出力に失敗しました。");
    }
    log("GameTitle = %s", kGameTitle);
    log("Version = %s", kGameVersion);
    if (!devices.available()) {
        throw GameError("Direct3D9の作成に失敗しました。");
    }
    if (!devices.displayMode(displayMode)) {
        throw GameError("画面モードの取得に失敗しました。");
    }
    log("Adapter = %s", devices.adapterName().c_str());
    // Mode 0 keeps the desktop's own format; 2 takes 16-bit colour, any other value 32-bit. Only
    // the format changes, so the refresh rate tested below is still the reported one.
    if (screenMode != 0) {
        displayMode.format =
            screenMode == 2 ? BackBufferFormat::r5g6b5 : BackBufferFormat::x8r8g8b8;
    }
    // Only a 60 Hz retrace paces the game right; anything else (or unknown) goes by the timer.
    if (displayMode.refreshRate != 60) {
        // The checks here only switch the timer on; pacing asked for through setPacing is kept.
        paceByTimer = true;
    }
    presentParams = PresentParams{};
    presentParams.backBufferFormat = displayMode.format;
    presentParams.windowed = screenMode == 0;
    presentParams.intervalOne = true;

    // The reference device is tried only when no hardware device could be made, and start-up fails
    // when neither can.
    device_ = devices.createDevice(DeviceKind::hardware, presentParams);
    if (device_ != nullptr) {
        log("Device = Software HAL");
    } else {
        device_ = devices.createDevice(DeviceKind::reference, presentParams);
        if (device_ == nullptr) {
            throw GameError("Direct3Dデバイスの生成に失敗しました。");
        }
        log("Device = Software REF");
    }
    if (!devices.vsyncAvailable()) {
        paceByTimer = true;
    }
    logCaps(device_->caps());
    // Calls the base reset and not the virtual resetDevice, so an override that rebuilds device
    // objects does not run during init.
    resetDeviceBase();
}

void Application::logCaps(const DeviceCaps& c) {
    log("Caps = 0x%08X", c.caps);
    log("Caps2 = 0x%08X", c.caps2);
    log("Caps3 = 0x%08X", c.caps3);
    log("PresentationIntervals = 0x%08X", c.presentationIntervals);
    log("DevCaps = 0x%08X", c.devCaps);
    log("%s ハードウェアラスタライズ", mark(c.devCaps & kDevCapsHwRasterization));
    log("%s ハードウェア T&L", mark(c.devCaps & kDevCapsHwTransformAndLight));
    log("CursorCaps = 0x%08X", c.cursorCaps);
    log("RasterCaps = 0x%08X", c.rasterCaps);
    log("%s 異方性フィルタリング", mark(c.rasterCaps & kRasterAnisotropy));
    log("%s 範囲フォグ", mark(c.rasterCaps & kRasterFogRange));
    log("%s ピクセルフォグ", mark(c.rasterCaps & kRasterFogTable));
    log("%s 頂点フォグ", mark(c.rasterCaps & kRasterFogVertex));
    log("%s シザーテスト", mark(c.rasterCaps & kRasterScissorTest));
    log("%s Wフォグ", mark(c.rasterCaps & kRasterWFog));
    log("%s Zフォグ", mark(c.rasterCaps & kRasterZFog));
    log("%s Zテスト", mark(c.rasterCaps & kRasterZTest));
    log("ShadeCaps = 0x%08X", c.shadeCaps);
    log("TextureCaps = 0x%08X", c.textureCaps);
    log("%s アルファ値付きテクスチャ", mark(c.textureCaps & kTextureCapsAlpha));
    // This bit and the next state restrictions, so they are negated: a set bit means that only
    // such sizes work, and the log then shows the cross.
    log("%s 2の累乗以外のテクスチャ", mark(!(c.textureCaps & kTextureCapsPow2)));
    log("%s 正方形以外のテクスチャ", mark(!(c.textureCaps & kTextureCapsSquareOnly)));
    log("TextureAddressCaps = 0x%08X", c.textureAddressCaps);
    log("LineCaps = 0x%08X", c.lineCaps);
    log("VertexTextureFilterCaps = 0x%08X", c.vertexTextureFilterCaps);
    log("MaxTextureWidth = %u", c.maxTextureWidth);
    log("MaxTextureHeight = %u", c.maxTextureHeight);
    log("MaxVolumeExtent = %u", c.maxVolumeExtent);
    log("MaxTextureAspectRatio = %u", c.maxTextureAspectRatio);
    // wholePart turns the float into the unsigned value that %u expects.
    log("MaxVertexW = %u", wholePart(c.maxVertexW));
    log("MaxSimultaneousTextures = %u", c.maxSimultaneousTextures);
    log("MaxActiveLights = %u", c.maxActiveLights);
    log("MaxVertexBlendMatrices = %u", c.maxVertexBlendMatrices);
    log("MaxPointSize = %u", wholePart(c.maxPointSize));
    log("MaxPrimitiveCount = %u", c.maxPrimitiveCount);
    log("MaxVertexIndex = %u", c.maxVertexIndex);
    log("MaxStreams = %u", c.maxStreams);
    log("MaxStreamStride = %u", c.maxStreamStride);
    log("MaxVertexShaderConst = %u", c.maxVertexShaderConst);
    log("NumSimultaneousRTs = %u", c.numSimultaneousRTs);
    log("MaxTextureBlendStages = %u", c.maxTextureBlendStages);
    // Major version in bits 8 to 15, minor in the low byte, the upper half ignored: 0xFFFE0300 is
    // logged as 3.0.
    log("VertexShaderVersion = %d.%d", static_cast<int>((c.vertexShaderVersion >> 8) & 0xFF),
        static_cast<int>(c.vertexShaderVersion & 0xFF));
    log("PixelShaderVersion = %d.%d", static_cast<int>((c.pixelShaderVersion >> 8) & 0xFF),
        static_cast<int>(c.pixelShaderVersion & 0xFF));
}

// Clearing both members lets this run again, or before the destructor, without releasing anything
// twice.
void Application::shutdown() {
    device_.reset();
    if (logFile_ != nullptr) {
        std::fclose(logFile_);
        logFile_ = nullptr;
    }
}

void Application::resetDevice() { resetDeviceBase(); }

// Each reset is followed by the full list of states, so drawing code can count on them whatever
// the reset left behind. init, a lost device and a mode switch all come through here.
void Application::resetDeviceBase() {
    if (failed(device_->reset(presentParams))) {
        // One failure is given 200 ms to pass; the second ends in GameError.
        clock_->sleepMs(200);
        if (failed(device_->reset(presentParams))) {
            throw GameError("デバイスのリセットに失敗しました。");
        }
    }
    RenderDevice& d = *device_;
    setModulateStage(d);
    d.setSamplerState(SamplerState::minFilter, kFilterLinear);
    d.setSamplerState(SamplerState::magFilter, kFilterLinear);
    d.setRenderState(RenderState::alphaBlendEnable, 1);
    d.setRenderState(RenderState::srcBlend, kBlendSrcAlpha);
    d.setRenderState(RenderState::destBlend, kBlendInvSrcAlpha);
    // With reference 1 and greater-or-equal, code that turns the alpha test on drops just the
    // pixels of alpha 0. The test itself starts off.
    d.setRenderState(RenderState::alphaRef, 1);
    d.setRenderState(RenderState::alphaTestEnable, 0);
    d.setRenderState(RenderState::alphaFunc, kCmpGreaterEqual);
    d.setRenderState(RenderState::cullMode, kCullNone);
    d.setRenderState(RenderState::clipping, 1);
    // Without depth test or depth writes, whatever is drawn later lies on top.
    d.setRenderState(RenderState::zEnable, 0);
    d.setRenderState(RenderState::zWriteEnable, 0);
    d.setRenderState(RenderState::lighting, 0);
    d.setRenderState(RenderState::ambient, 0x00808080u);
    applyCursorRule();
}

void Application::applyCursorRule() {
    if (window_ != nullptr) {
        // The cursor is hidden in one case only: full screen with the window active. Call this
        // again whenever either of the two changes.
        window_->setCursorVisible(screenMode == 0 || !window_->isActive());
    }
}

void Application::onActivate() { applyCursorRule(); }
void Application::onDeactivate() { applyCursorRule(); }

void Application::quit() {
    if (window_ != nullptr) {
        // Nothing stops at once: the loop ends when it polls the quit event.
        window_->postQuit();
    }
}

void Application::handleEvent(const WindowEvent& event) {
    // Quit does not come here; run and pumpMessage each take it out first, as it has to end their
    // loop.
    switch (event.kind) {
        case WindowEvent::Kind::activate:
            onActivate();
            break;
        case WindowEvent::Kind::deactivate:
            onDeactivate();
            break;
        case WindowEvent::Kind::screenshot:
            saveScreenshot(freeScreenshotPath(paths_, std::time(nullptr)).c_str());
            break;
        case WindowEvent::Kind::toggleMode:
            if (canSwitchMode()) {
                setWindowed(-1);
            }
            break;
        default:
            break;
    }
}

bool Application::pumpMessage() {
    // Once a quit was taken from the queue it exists only in this flag. Further calls keep
    // returning false without polling, until run sees the flag.
    if (quitPending_) {
        return false;
    }
    WindowEvent event;
    if (window_->pollEvent(event)) {
        if (event.kind == WindowEvent::Kind::quit) {
            quitPending_ = true;
            return false;
        }
        handleEvent(event);
    }
    return true;
}

void Application::presentFrame() {
    if (device_->present() == RenderResult::deviceLost) {
        // Goes through the virtual call, so an override can rebuild its device objects. Other
        // present failures are ignored.
        resetDevice();
    }
}

void Application::run() {
    for (;;) {
        if (quitPending_) {
            // Cleared so that run could be entered again afterwards.
            quitPending_ = false;
            return;
        }
        // Every waiting event is handled before the next frame.
        WindowEvent event;
        while (window_->pollEvent(event)) {
            if (event.kind == WindowEvent::Kind::quit) {
                return;
            }
            handleEvent(event);
        }
        bool active = window_->isActive();
        // With frameSkip 1 the counter goes 0, 1, 0, 1: the first pass is skipped, the second
        // drawn, and so on. With 2, every third pass is drawn. update still runs on all of them.
        bool skip = frameSkip > skipCounter;
        skipCounter += 1;
        if (!skip) {
            skipCounter = 0;
        }
        // In full screen nothing is drawn while the window is inactive; a windowed game goes on
        // drawing.
        bool draw = !skip && (active || screenMode == 0);
        update();
        if (frameHook_) {
            // Runs before the draw decision, so a requestDraw made in the hook counts for this
            // same pass. The first pass is number 0.
            frameHook_(passes_);
        }
        ++passes_;
        if (drawOnRequest_) {
            draw = draw && drawRequested_;
            // A request lasts one pass, even if that pass was skipped.
            drawRequested_ = false;
        }
        // If the scene cannot begin, only the rendering is left out; the present below still runs
        // and is where a lost device is noticed.
        if (draw && !failed(device_->beginScene())) {
            render();
            device_->endScene();
        }
        // The timer also steps in where present cannot set the pace: while inactive, and on drawn
        // passes under frame skip. Skipped passes then run straight through, and the drawn one
        // waits for all of them, as waitFrame counts every pass.
        bool pace = paceByTimer || !active || (frameSkip != 0 && draw);
        waitFrame(pace);
        if (draw) {
            presentFrame();
        }
    }
}

void Application::waitFrame(bool pace) {
    int64_t now = clock_->microClock();
    frameCount += 1;
    if (pace) {
        // Due times are counted from the base and not from the previous pass, so rounding does not
        // add up. The wait is cut to whole milliseconds: 11666 microseconds left sleep 11 ms. A
        // late pass gets zero or less and goes on at once.
        double due = static_cast<double>(clockBase) + frameCount * kFrameMicros;
        int64_t ms = static_cast<int64_t>(due - static_cast<double>(now)) / 1000;
        if (ms > 0) {
            clock_->sleepMs(static_cast<int>(ms));
        }
    }
    now = clock_->microClock();
    if (frameCount >= 60) {
        if (now > clockBase) {
            // 60 passes in 1000000 microseconds give 60.0; in 800000 they give 75.0, which is
            // above the limit and turns the timer on for good.
            measuredFps = 60000000.0 / static_cast<double>(now - clockBase);
        }
        // The game runs by frames: without a waiting present the timer has to pace them.
        if (!paceByTimer && measuredFps > kUnpacedFps) {
            paceByTimer = true;
        }
        frameCount = 0;
        // A new base every 60 passes also drops any delay left over, so a long stall is not caught
        // up beyond this block.
        clockBase = now;
        if (screenMode == 0 && window_ != nullptr) {
            char title[256];
            std::snprintf(title, sizeof title, "%s %s FPS:%.3f", kGameTitle, kGameVersion,
                          measuredFps);
            window_->setTitle(title);
        }
    }
}

void Application::setWindowed(int windowed) {
    bool current = presentParams.windowed;
    bool wanted = windowed < 0 ? !current : windowed != 0;
    // Also keeps a repeated request from resetting the device for nothing.
    if (wanted == current) {
        return;
    }
    presentParams.windowed = wanted;
    // The device is reset with the new setting before the window changes its shape. The back
    // buffer format stays the one init chose.
    resetDevice();
    if (!wanted) {
        window_->setCaption(false);
        window_->setFullscreen(true);
        screenMode = 1;
    } else {
        window_->setFullscreen(false);
        window_->setCaption(true);
        screenMode = 0;
    }
    // The reset ran with the old mode; the cursor follows the new one.
    applyCursorRule();
}

bool Application::saveScreenshot(const char* path) {
    Image image;
    RenderResult r = device_->readBackBuffer(image);
    if (failed(r)) {
        // A failed read-back throws, while a failed write only returns false, so a full disk does
        // not end the game.
        throw GameError("バックバッファの取得に失敗しました\n%s", resultName(r));
    }
    if (failed(writePngRgb(path, image))) {
        std::fprintf(stderr, "%s: the screenshot could not be written\n", path);
        return false;
    }
    return true;
}

std::string screenshotName(std::time_t now) {
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    // Six two-digit fields, twelve digits in all, from the year down to the second.
    std::strftime(stamp, sizeof stamp, "%y%m%d%H%M%S", &local);
    return std::string("Velko_") + stamp + ".png";
}

std::string freeScreenshotPath(const GamePaths& paths, std::time_t now) {
    const std::string name = screenshotName(now);
    std::string path = paths.userFile(name.c_str());
    // Relies on the path ending in the name just built, whose last four characters are the
    // extension.
    const std::string stem = path.substr(0, path.size() - 4);  // without ".png"
    // The file is made here, in one step with the look, so that another game sharing the folder
    // cannot take the same name before the picture is written; a link there counts as taken.
    for (int n = 2;; ++n) {
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            close(fd);
            return path;
        }
        if (errno != EEXIST) return path;  // the write fails too, and says so
        // Rebuilt from the stem each time, so the suffixes run "_2", "_3" and do not pile up.
        path = stem;
        path += '_';
        path += std::to_string(n);
        path += ".png";
    }
}
