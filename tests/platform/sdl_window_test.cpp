/*
 * Opens real SDL windows and checks their flags, title and size, then feeds in key presses and a
 * quit and reads back the events that the window makes of them.
 */
#include "platform/window/sdl_window.h"

#include <gtest/gtest.h>

namespace {

TEST(SdlWindow, FullScreenWindowsHaveNoCaptionFromTheStart) {
    for (bool fullscreen : {false, true}) {
        std::string error;
        std::unique_ptr<SdlWindow> window = SdlWindow::create("Velko.Kobal4", fullscreen, error);
        ASSERT_NE(window, nullptr) << error;
        Uint32 flags = SDL_GetWindowFlags(window->handle());
        EXPECT_EQ((flags & SDL_WINDOW_BORDERLESS) != 0, fullscreen);
        // The desktop mode is a mask of more than one bit that includes the plain full-screen bit,
        // so a test against zero would accept the wrong mode.
        EXPECT_EQ((flags & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP,
                  fullscreen);
        EXPECT_STREQ(SDL_GetWindowTitle(window->handle()), "Velko.Kobal4");
        if (!fullscreen) {
            int w = 0;
            int h = 0;
            SDL_GetWindowSize(window->handle(), &w, &h);
            EXPECT_EQ(w, 640);
            EXPECT_EQ(h, 480);
        }
    }
}

TEST(SdlWindow, KeysAndCloseBecomeWindowEvents) {
    std::string error;
    std::unique_ptr<SdlWindow> window = SdlWindow::create("t", false, error);
    ASSERT_NE(window, nullptr) << error;
    WindowEvent event;
    // Empties the queue first, since events from creating the window would otherwise mix with the
    // expected list.
    while (window->pollEvent(event)) {
    }
    SdlWindow::injectKey(SDLK_F12);
    SdlWindow::injectKey(SDLK_a);  // not the framework's: dropped
    SdlWindow::injectKey(SDLK_RETURN, KMOD_LALT);
    // Return without Alt gives no event, so five inputs leave three events, in the order they were
    // sent.
    SdlWindow::injectKey(SDLK_RETURN);
    window->postQuit();
    std::vector<WindowEvent::Kind> kinds;
    while (window->pollEvent(event)) {
        kinds.push_back(event.kind);
    }
    EXPECT_EQ(kinds, (std::vector<WindowEvent::Kind>{WindowEvent::Kind::screenshot,
                                                     WindowEvent::Kind::toggleMode,
                                                     WindowEvent::Kind::quit}));
}

}  // namespace
