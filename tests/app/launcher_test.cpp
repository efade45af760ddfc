/*
 * These tests drive a launcher window through SDL's event queue. The fixture opens the window,
 * empties the queue and keeps counters that the launcher's two actions raise. A test pushes its
 * key, mouse and window events first and then calls run(), which works them off and returns 1 for
 * start or 0 for quit, so the queue has to hold something that ends the dialog. The picture tests
 * let run() write a PNG, decode it and count dark pixels to see that the labels were drawn.
 */
#include "app/launcher.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/render/png_codec.h"
#include "qiv/archive.h"

namespace {

// Raised by the launcher's actions, so a test can tell how often each one ran.
struct Counts {
    int manual = 0;
    int settings = 0;
};

class LauncherTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The actions reach counts through the captured fixture. counts is declared before
        // launcher and so is destroyed after it.
        launcher = std::make_unique<Launcher>(
            LauncherActions{[this] { ++counts.manual; }, [this] { ++counts.settings; }});
        ASSERT_TRUE(launcher->open()) << SDL_GetError();
        // Opening a window makes events of its own. They are pumped into the queue and dropped
        // here, so run() starts with just what the test pushes.
        SDL_PumpEvents();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
    void key(SDL_Keycode sym, Uint16 mod = KMOD_NONE) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.windowID = launcher->windowId();
        e.key.keysym.sym = sym;
        e.key.keysym.mod = mod;
        SDL_PushEvent(&e);
    }
    // Presses and releases the left button at the middle of the named button. The place comes from
    // the launcher's own table, so a changed layout needs no change here; an id that is not in the
    // table pushes nothing.
    void click(int buttonId) {
        for (const LauncherButton& b : Launcher::buttons()) {
            if (b.id == buttonId) {
                for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
                    SDL_Event e{};
                    e.type = type;
                    e.button.windowID = launcher->windowId();
                    e.button.button = SDL_BUTTON_LEFT;
                    e.button.x = b.rect.x + b.rect.w / 2;
                    e.button.y = b.rect.y + b.rect.h / 2;
                    SDL_PushEvent(&e);
                }
            }
        }
    }
    void closeBox() {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = SDL_WINDOWEVENT_CLOSE;
        e.window.windowID = launcher->windowId();
        SDL_PushEvent(&e);
    }

    Counts counts;
    std::unique_ptr<Launcher> launcher;
};

TEST_F(LauncherTest, StartButtonGivesOne) {
    click(Launcher::kStart);
    EXPECT_EQ(launcher->run(), 1);
}

TEST_F(LauncherTest, EnterPressesTheDefaultButton) {
    key(SDLK_RETURN);
    EXPECT_EQ(launcher->run(), 1);
}

// run() is called three times on one open launcher: ending the dialog must leave it fit to run
// again.
TEST_F(LauncherTest, QuitEscapeAndCloseGiveZero) {
    click(Launcher::kQuit);
    EXPECT_EQ(launcher->run(), 0);
    key(SDLK_ESCAPE);
    EXPECT_EQ(launcher->run(), 0);
    closeBox();
    EXPECT_EQ(launcher->run(), 0);
}

TEST_F(LauncherTest, ManualAndSettingsRunTheirActionAndStayOpen) {
    // All four clicks are queued before run(). If an action ended the dialog, run() would return
    // before the start click and not give 1.
    click(Launcher::kManual);
    click(Launcher::kSettings);
    click(Launcher::kSettings);
    click(Launcher::kStart);
    EXPECT_EQ(launcher->run(), 1);
    EXPECT_EQ(counts.manual, 1);
    EXPECT_EQ(counts.settings, 2);
}

TEST_F(LauncherTest, TabMovesTheFocusAndEnterFollowsIt) {
    key(SDLK_TAB);  // to the manual button
    key(SDLK_RETURN);
    key(SDLK_TAB, KMOD_LSHIFT);  // back to start
    key(SDLK_TAB, KMOD_LSHIFT);  // around to quit
    key(SDLK_SPACE);
    EXPECT_EQ(launcher->run(), 0);
    EXPECT_EQ(counts.manual, 1);
    // The focus goes 0, 1, 0 and then backwards past the first button to 3, the last one.
    EXPECT_EQ(launcher->focus(), 3);
}

TEST_F(LauncherTest, PressAndReleaseMustHitTheSameButton) {
    const auto& b = Launcher::buttons();
    SDL_Event down{};
    down.type = SDL_MOUSEBUTTONDOWN;
    down.button.windowID = launcher->windowId();
    down.button.button = SDL_BUTTON_LEFT;
    down.button.x = b[0].rect.x + 2;
    down.button.y = b[0].rect.y + 2;
    // The copy keeps the window and the mouse button, so the release differs from the press just
    // in type and place.
    SDL_Event up = down;
    up.type = SDL_MOUSEBUTTONUP;
    up.button.x = b[3].rect.x + 2;
    up.button.y = b[3].rect.y + 2;
    SDL_PushEvent(&down);
    SDL_PushEvent(&up);
    // Without this key nothing would end run(), as the press and release belong to different
    // buttons. Had the press on the first button counted, the result would be 1.
    key(SDLK_ESCAPE);
    EXPECT_EQ(launcher->run(), 0);  // nothing was pressed; Escape ended it
}

TEST_F(LauncherTest, ScreenshotIsKeptAsATestArtefact) {
    ASSERT_FALSE(Launcher::findFont().empty()) << "a Japanese font is needed for the labels";
    std::filesystem::path dir = std::filesystem::path(VELKO_BUILD_DIR) / "artifacts";
    std::filesystem::create_directories(dir);
    std::string path = (dir / "launcher.png").string();
    // A picture left by an earlier run would let the test pass without a new one being written.
    std::filesystem::remove(path);
    key(SDLK_ESCAPE);
    EXPECT_EQ(launcher->run(path), 0);
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    Image img;
    ASSERT_EQ(decodePng(bytes.data(), bytes.size(), img), RenderResult::ok);
    EXPECT_EQ(img.width, 215);
    EXPECT_EQ(img.height, 125);
    // labels drawn: dark pixels inside the start button, none in the dialog's margin
    const auto& r = Launcher::buttons()[0].rect;
    int dark = 0;
    // The three pixels left out on each side keep the button's frame from being counted as text.
    for (int y = r.y + 3; y < r.y + r.h - 3; ++y) {
        for (int x = r.x + 3; x < r.x + r.w - 3; ++x) {
            // The low byte stands for the pixel's brightness: the dialog's grey has 0xF0 there,
            // and dark means below 0x60.
            dark += (img.at(x, y) & 0xFF) < 0x60 ? 1 : 0;
        }
    }
    EXPECT_GT(dark, 40);
    EXPECT_EQ(img.at(2, 2), 0xFFF0F0F0u);
}

}  // namespace

namespace {

// Dark pixels inside the start button of the dialog's first picture, drawn with look.
int darkPixelsOfTheStartLabel(LauncherLook look, const std::string& shot) {
    Launcher launcher(LauncherActions{}, std::move(look));
    // The negative results tell the failed step: -1 opening, -2 running, -3 decoding. They all
    // fail the callers' check for more than 40 dark pixels.
    if (!launcher.open()) return -1;
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.windowID = launcher.windowId();
    e.key.keysym.sym = SDLK_ESCAPE;
    SDL_PushEvent(&e);
    if (launcher.run(shot) != 0) return -2;
    std::ifstream in(shot, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    Image img;
    if (decodePng(bytes.data(), bytes.size(), img) != RenderResult::ok) return -3;
    const auto& r = Launcher::buttons()[0].rect;
    int dark = 0;
    for (int y = r.y + 3; y < r.y + r.h - 3; ++y) {
        for (int x = r.x + 3; x < r.x + r.w - 3; ++x) dark += (img.at(x, y) & 0xFF) < 0x60;
    }
    return dark;
}

// The labels come from the pack's font like the game's text; bytes that are no font fall back to
// the system's, so the buttons are never blank while either exists.
TEST(LauncherLook, ThePacksFontDrawsTheLabelsAndABrokenOneFallsBack) {
    qiv::Archive pack;
    if (!pack.open(std::string(VELKO_BUILD_DIR) + "/data/stg00.dat")) {
        GTEST_SKIP() << "needs the built data pack";
    }
    LauncherLook look;
    ASSERT_TRUE(pack.readAll("gothic.ttf", look.font));
    std::vector<uint8_t> icon;
    ASSERT_TRUE(pack.readAll("icon.png", icon));
    ASSERT_EQ(decodePng(icon.data(), icon.size(), look.icon), RenderResult::ok);
    // The font bytes and the decoded icon are in look by now, so the pack can be closed before the
    // launcher runs.
    pack.close();
    const std::string dir = std::string(VELKO_BUILD_DIR) + "/artifacts";
    std::filesystem::create_directories(dir);
    EXPECT_GT(darkPixelsOfTheStartLabel(look, dir + "/launcher_pack_font.png"), 40);

    LauncherLook broken;
    // The icon stays empty in this look, so the dialog has to open without one too.
    broken.font = {1, 2, 3, 4};
    EXPECT_GT(darkPixelsOfTheStartLabel(broken, dir + "/launcher_broken_font.png"), 40);
}

}  // namespace
