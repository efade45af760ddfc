/*
 * Checks the error box in three layers: the wrapping and drawing of its text, the box as a modal
 * window, and the way out when no box can be shown. The layout tests work with a real font and
 * draw into a plain surface in memory, then count dark pixels where the text should be. The modal
 * test queues its own quit event beforehand, so nobody has to press the button. The last test
 * needs offscreen video without an X display and is skipped elsewhere.
 */
#include "platform/window/error_box.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/window/message_box.h"

namespace {

class ErrorBoxTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string path = findErrorBoxFont();
        // A missing font fails the test instead of skipping it, as the layout checks mean nothing
        // without Japanese glyphs.
        ASSERT_FALSE(path.empty()) << "scripts/setup.sh installs a Japanese font";
        ASSERT_EQ(TTF_Init(), 0);
        font_ = TTF_OpenFont(path.c_str(), 14);
        ASSERT_NE(font_, nullptr);
    }
    void TearDown() override {
        // TearDown() also runs when SetUp() stopped early, and font_ is still null then. An open
        // font has to be closed before TTF_Quit().
        if (font_ != nullptr) {
            TTF_CloseFont(font_);
        }
        TTF_Quit();
    }
    TTF_Font* font_ = nullptr;
};

// Counts the dark pixels in a rectangle, taking red below 128 as dark. The surface must have
// 32-bit pixels, and rows are found through the pitch, which may be larger than the width times
// four. The rectangle must lie inside the surface.
int inkIn(SDL_Surface* s, const ErrorBoxRect& r) {
    int ink = 0;
    for (int y = r.y; y < r.y + r.h; ++y) {
        const Uint32* row =
            reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) + y * s->pitch);
        for (int x = r.x; x < r.x + r.w; ++x) {
            Uint8 red = 0, green = 0, blue = 0;
            SDL_GetRGB(row[x], s->format, &red, &green, &blue);
            ink += red < 128 ? 1 : 0;
        }
    }
    return ink;
}

TEST_F(ErrorBoxTest, AJapaneseMessageWrapsInsideTheBoxAndEveryLineHasGlyphs) {
    std::string sentence = "QIVの初期化に失敗しました。";
    std::string text = sentence;
    for (int i = 0; i < 5; ++i) {
        text += sentence;
    }
    text += "\nGame Error: data pack stg00.dat could not be opened";
    ErrorBoxLayout l = layoutErrorBox(font_, text);
    ASSERT_GE(l.lines.size(), 3u);  // the long line wraps, then the one after the break
    EXPECT_EQ(l.lines.back(), "Game Error: data pack stg00.dat could not be opened");
    std::string joined;
    // Leaves out the last line, which holds the text after the line break. Wrapping adds no
    // characters, so the other pieces put together must give the first paragraph back.
    for (size_t i = 0; i + 1 < l.lines.size(); ++i) {
        joined += l.lines[i];
    }
    EXPECT_EQ(joined, text.substr(0, text.find('\n')));  // nothing lost, no character split

    SDL_Surface* s =
        SDL_CreateRGBSurfaceWithFormat(0, l.width, l.height, 32, SDL_PIXELFORMAT_ARGB8888);
    ASSERT_NE(s, nullptr);
    drawErrorBox(s, font_, l, false);
    ASSERT_EQ(l.lineAt.size(), l.lines.size());
    for (size_t i = 0; i < l.lines.size(); ++i) {
        const ErrorBoxRect& r = l.lineAt[i];
        SCOPED_TRACE(l.lines[i]);
        EXPECT_GT(r.w, 0);
        EXPECT_GE(r.x, 1);
        EXPECT_LE(r.x + r.w, l.width - 1);  // the wrap keeps every line inside the box
        EXPECT_LE(r.y + r.h, l.button.y);
        // A wrapped line with nothing drawn would leave hardly any dark pixels in its rectangle.
        EXPECT_GT(inkIn(s, r), 20);
    }
    EXPECT_GT(inkIn(s, l.button), 0);
    EXPECT_LE(l.button.x + l.button.w, l.width);
    EXPECT_LE(l.button.y + l.button.h, l.height);
    SDL_FreeSurface(s);
}

TEST_F(ErrorBoxTest, LatinTextBreaksAtSpaces) {
    std::string text;
    for (int i = 0; i < 30; ++i) {
        text += "word ";
    }
    text += "end";
    ErrorBoxLayout l = layoutErrorBox(font_, text);
    ASSERT_GE(l.lines.size(), 2u);
    for (const std::string& line : l.lines) {
        // The space at which a line is broken belongs to neither of the two lines.
        EXPECT_NE(line.front(), ' ');
        EXPECT_NE(line.back(), ' ');
        EXPECT_TRUE(line.size() >= 3 && (line.substr(line.size() - 3) == "end" ||
                                         line.substr(line.size() - 4) == "word"))
            << line;
    }
}

TEST(ErrorBoxFallback, WithoutAFontNothingIsShownSoSdlsBoxTakesOver) {
    // An empty path and a path to no file are both reported as false and not shown as an empty
    // box, which lets the caller turn to another one.
    EXPECT_FALSE(showFontErrorBox("Game Error", "QIVの初期化に失敗しました。", nullptr, ""));
    EXPECT_FALSE(showFontErrorBox("Game Error", "QIVの初期化に失敗しました。", nullptr,
                                  "/no/such/folder/font.ttf"));
}

TEST(ErrorBoxModal, AQuitRequestDismissesTheBoxAndIsLeftForTheGame) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        GTEST_SKIP() << "no video: " << SDL_GetError();
    }
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    // Queued before the box opens, so its event loop ends by itself.
    ASSERT_EQ(SDL_PushEvent(&quit), 1);
    EXPECT_TRUE(
        showFontErrorBox("Game Error", "QIVの初期化に失敗しました。", nullptr, findErrorBoxFont()));
    SDL_PumpEvents();
    // The request must still be in the queue after the box has closed, or the game would go on
    // running. Peeking leaves it there, so the flush below removes it.
    EXPECT_EQ(SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_QUIT, SDL_QUIT), 1);
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

TEST(ErrorBoxModal, WithOffscreenVideoTheErrorGoesToStderrAndNothingWaits) {
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    // The second condition matters as much as the first: with DISPLAY set, a real box could open
    // and wait for someone to close it.
    if (driver == nullptr || std::string(driver) != "offscreen" || std::getenv("DISPLAY")) {
        GTEST_SKIP() << "needs offscreen video and no X display";
    }
    ::testing::internal::CaptureStderr();
    showErrorBox("Game Error", "QIVの初期化に失敗しました。");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "Game Error: QIVの初期化に失敗しました。\n");
}

}  // namespace
