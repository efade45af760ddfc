// The real game, started headless over the built data pack: it plays the opening, its pictures
// at named frames are kept in the build folder and checked region by region against backOP.png,
// and closing the window writes the save file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/render/png_codec.h"
#include "support/child_process.h"
#include "support/read_file.h"

namespace {

namespace fs = std::filesystem;

const fs::path kBuild = VELKO_BUILD_DIR;

using test_support::readPng;
using test_support::slurp;

// A fresh folder for one run's artefacts, kept after the test.
fs::path artefactFolder(const std::string& name) {
    fs::path dir = kBuild / "test_artefacts" / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// The game in folder with the test's environment (offscreen video, dummy audio, the pack's
// folder); stderr to a file there. The exit status, or a negative number when it did not exit.
int runGame(const fs::path& folder, const std::vector<std::string>& args) {
    testsupport::ChildRun run;
    run.argv = {(kBuild / "velko").string()};
    run.argv.insert(run.argv.end(), args.begin(), args.end());
    run.folder = folder.string();
    run.stderrPath = (folder / "stderr.txt").string();
    return testsupport::runChild(run);
}

struct Rgb {
    double r, g, b;
};

Rgb rgbOf(uint32_t argb) {
    return {static_cast<double>((argb >> 16) & 0xFF), static_cast<double>((argb >> 8) & 0xFF),
            static_cast<double>(argb & 0xFF)};
}

double alphaOf(uint32_t argb) { return static_cast<double>(argb >> 24) / 255.0; }

// Mean absolute difference per channel between the shot and what a region should show.
double meanDifference(const Image& shot, int left, int top, int w, int h,
                      const std::function<Rgb(int x, int y)>& expected) {
    double sum = 0;
    for (int y = top; y < top + h; ++y) {
        for (int x = left; x < left + w; ++x) {
            Rgb got = rgbOf(shot.at(x, y));
            Rgb want = expected(x, y);
            sum += std::abs(got.r - want.r) + std::abs(got.g - want.g) + std::abs(got.b - want.b);
        }
    }
    return sum / (3.0 * w * h);
}

Rgb over(uint32_t src, Rgb dst) {
    double a = alphaOf(src);
    Rgb s = rgbOf(src);
    return {s.r * a + dst.r * (1 - a), s.g * a + dst.g * (1 - a), s.b * a + dst.b * (1 - a)};
}

const Rgb kBlack{0, 0, 0};

class OpeningRun : public testing::Test {
protected:
    void SetUp() override {
        if (!fs::exists(kBuild / "data" / "stg00.dat") || !fs::exists(kBuild / "velko")) {
            GTEST_SKIP() << "needs the velko binary and the built data pack";
        }
        picture = readPng(kBuild / "data" / "textures" / "backOP.png");
        ASSERT_EQ(picture.width, 1024);
    }
    Image picture;
};

// Update numbers of the opening: the logo is full from update 32 to 121, the backdrop is lit
// from update 272 (its scroll restarted after update 211), line 0 is full from update 362, the
// screen is black again from update 1201; the title would be asked for at update 1262.
TEST_F(OpeningRun, PlaysTheOpeningAndClosingTheWindowWritesTheSave) {
    fs::path dir = artefactFolder("opening");
    int rc = runGame(
        dir, {"--skip-launcher", "--shot=80:opening_logo.png", "--shot=422:opening_text.png",
              "--shot=1212:opening_dark.png", "--frames=1230"});
    ASSERT_EQ(rc, 0) << slurp(dir / "stderr.txt");
    std::string log = slurp(dir / "log.txt");
    EXPECT_EQ(log.find("失敗"), std::string::npos) << log;
    EXPECT_EQ(log.find("シーン"), std::string::npos) << log;
    ASSERT_TRUE(fs::exists(dir / "Velko.dat"));
    EXPECT_EQ(fs::file_size(dir / "Velko.dat"), 8998u);

    // the logo on black
    Image logo = readPng(dir / "opening_logo.png");
    ASSERT_EQ(logo.width, 640);
    EXPECT_LT(meanDifference(
                  logo, 176, 208, 320, 80,
                  [&](int x, int y) { return over(picture.at(x - 176, 512 + y - 208), kBlack); }),
              3.0);
    EXPECT_LT(meanDifference(logo, 0, 0, 640, 200, [](int, int) { return kBlack; }), 0.5);
    EXPECT_LT(meanDifference(logo, 0, 300, 640, 180, [](int, int) { return kBlack; }), 0.5);

    // line 0 over the lit backdrop, scrolled (422 - 212) / 4 = 52 pixels on
    Image text = readPng(dir / "opening_text.png");
    auto backdrop = [&](int x, int y) { return over(picture.at(x + 52, y), kBlack); };
    auto line = [&](int k) {
        return [&, k](int x, int y) {
            return over(picture.at(x, 604 + 48 * k + y - 216), backdrop(x, y));
        };
    };
    EXPECT_LT(meanDifference(text, 0, 0, 640, 200, backdrop), 3.0);
    EXPECT_LT(meanDifference(text, 0, 280, 640, 200, backdrop), 3.0);
    double line0 = meanDifference(text, 0, 216, 640, 48, line(0));
    EXPECT_LT(line0, 3.0);
    EXPECT_GT(meanDifference(text, 0, 216, 640, 48, line(1)), line0 + 10.0);
    EXPECT_GT(meanDifference(text, 0, 0, 640, 200, [](int, int) { return kBlack; }), 20.0);

    // the backdrop darkened, every line gone
    Image dark = readPng(dir / "opening_dark.png");
    EXPECT_LT(meanDifference(dark, 0, 0, 640, 480, [](int, int) { return kBlack; }), 0.5);
}

// Headless: no window, no sound card, a virtual clock. The opening prints one state digest a
// frame, the same in every run; a recorded list verifies, and one changed digest stops the run
// at its frame with status 1.
TEST_F(OpeningRun, HeadlessRunsPrintTheSameStateHashesAndVerifyThem) {
    fs::path dir = artefactFolder("opening_headless");
    auto headless = [&](const std::vector<std::string>& args, const std::string& out) {
        testsupport::ChildRun run;
        run.argv = {(kBuild / "velko").string(), "--headless"};
        run.argv.insert(run.argv.end(), args.begin(), args.end());
        // not even a display to fall back on
        run.env =
            testsupport::environmentWithout({"SDL_VIDEODRIVER", "DISPLAY", "WAYLAND_DISPLAY"});
        run.folder = dir.string();
        run.stdoutPath = (dir / out).string();
        run.stderrPath = (dir / (out + ".err")).string();
        return testsupport::runChild(run);
    };
    ASSERT_EQ(headless({"--state-hash", "--frames=400"}, "first.txt"), 0)
        << slurp(dir / "first.txt.err");
    ASSERT_EQ(headless({"--state-hash", "--frames=400"}, "second.txt"), 0);
    const std::string first = slurp(dir / "first.txt");
    EXPECT_EQ(std::count(first.begin(), first.end(), '\n'), 401);
    EXPECT_EQ(first.rfind("frame 0 ", 0), 0u);
    EXPECT_NE(first.find("\nframe 400 "), std::string::npos);
    EXPECT_EQ(first, slurp(dir / "second.txt"));
    // the opening moves: its digests are not one value over and over
    EXPECT_NE(first.substr(8, 16), first.substr(first.find("\nframe 200 ") + 12, 16));
    EXPECT_NE(slurp(dir / "log.txt").find("\nDevice = Software HAL\n"), std::string::npos);

    EXPECT_EQ(headless({"--verify-replay=first.txt"}, "verify.txt"), 0);
    EXPECT_NE(slurp(dir / "verify.txt.err").find("401 frames match"), std::string::npos);

    std::string changed = first;
    const size_t at = changed.find("\nframe 123 ") + 11;
    changed[at] = changed[at] == '0' ? '1' : '0';
    std::ofstream(dir / "changed.txt") << changed;
    EXPECT_EQ(headless({"--verify-replay=changed.txt"}, "changed_run.txt"), 1);
    EXPECT_NE(slurp(dir / "changed_run.txt.err").find("frame 123 differs"), std::string::npos);

    // a recorded run longer than this one fails too: SHOT skips the opening, and the title's
    // exit entry (BOMB, then SHOT) ends the game by itself
    const std::vector<std::string> quitting = {"--press=100:z", "--press=260:x", "--press=280:z"};
    auto with = [&quitting](std::vector<std::string> args) {
        args.insert(args.end(), quitting.begin(), quitting.end());
        return args;
    };
    ASSERT_EQ(headless(with({"--state-hash", "--frames=2000"}), "whole.txt"), 0);
    std::ofstream(dir / "whole.txt", std::ios::app) << "frame 1999 0123456789abcdef\n";
    EXPECT_EQ(headless(with({"--verify-replay=whole.txt"}), "whole_run.txt"), 2);  // not in order
    const std::string whole = slurp(dir / "whole.txt");
    const size_t frames = static_cast<size_t>(std::count(whole.begin(), whole.end(), '\n')) - 1;
    std::ofstream(dir / "longer.txt")
        << whole.substr(0, whole.rfind("frame 1999")) << "frame " << frames << " 0\n";
    EXPECT_LT(frames, 400u);
    EXPECT_EQ(headless(with({"--verify-replay=longer.txt"}), "longer_run.txt"), 1);
    EXPECT_NE(slurp(dir / "longer_run.txt.err").find("the run ended after"), std::string::npos);
}

// Without a display and without --headless there is no window to show: the launcher's "no
// dialog" path, status 0 and the reason on stderr, instead of an invisible wait.
TEST_F(OpeningRun, NoDisplayAtAllEndsAtOnceSayingWhy) {
    fs::path dir = artefactFolder("no_display");
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{}, std::vector<std::string>{"--skip-launcher"}}) {
        testsupport::ChildRun run;
        run.argv = {(kBuild / "velko").string()};
        run.argv.insert(run.argv.end(), args.begin(), args.end());
        run.env =
            testsupport::environmentWithout({"SDL_VIDEODRIVER", "DISPLAY", "WAYLAND_DISPLAY"});
        run.folder = dir.string();
        run.stderrPath = (dir / "stderr.txt").string();
        EXPECT_EQ(testsupport::runChild(run), 0);
        EXPECT_NE(slurp(dir / "stderr.txt").find("no display"), std::string::npos);
        EXPECT_FALSE(fs::exists(dir / "log.txt"));
    }
}

}  // namespace
