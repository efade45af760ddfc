// The real game, started headless over the built data pack: it plays the opening, its pictures
// at named frames are kept in the build folder and checked region by region against backOP.png,
// and closing the window writes the save file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/render/png_codec.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

const fs::path kBuild = VELKO_BUILD_DIR;

std::string slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

Image readPng(const fs::path& path) {
    std::string bytes = slurp(path);
    Image image;
    decodePng(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), image);
    return image;
}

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
    std::vector<std::string> argvStore = {(kBuild / "velko").string()};
    argvStore.insert(argvStore.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : argvStore) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    std::string err = (folder / "stderr.txt").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        return -1000;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -2000;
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

TEST_F(OpeningRun, TheTitleNotYetBuiltEndsTheGameThroughTheErrorPath) {
    fs::path dir = artefactFolder("opening_to_title");
    int rc = runGame(dir, {"--skip-launcher", "--frames=1400"});
    EXPECT_EQ(rc, 0);
    std::string log = slurp(dir / "log.txt");
    EXPECT_NE(log.find("\nシーン1（タイトル）はまだ作られていません。\n"), std::string::npos)
        << log;
    EXPECT_NE(slurp(dir / "stderr.txt").find("Game Error"), std::string::npos);
    EXPECT_TRUE(fs::exists(dir / "Velko.dat"));
}

}  // namespace
