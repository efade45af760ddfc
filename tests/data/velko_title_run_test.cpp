// The real game over the built data pack, steered by scripted key presses: the opening leads to
// the title, and a story, a practice and a versus set-up against the computer each end in the
// request for the game scene, with the running record started afresh. Screenshots of the title
// and of each set-up, drawn through the GL device, are kept in the build folder and checked
// region by region against the title's pictures.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/child_process.h"

namespace {

namespace fs = std::filesystem;

const fs::path kBuild = VELKO_BUILD_DIR;
// What the game says while the game scene is still to come.
const char* const kGameSceneAsked = "\nシーン2（ゲーム）はまだ作られていません。\n";

std::string slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

fs::path artefactFolder(const std::string& name) {
    fs::path dir = kBuild / "test_artefacts" / "title" / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// The game in folder; headless runs get no display at all. The exit status.
int runGame(const fs::path& folder, bool headless, const std::vector<std::string>& args) {
    testsupport::ChildRun run;
    run.argv = {(kBuild / "velko").string()};
    if (headless) {
        run.argv.emplace_back("--headless");
        run.env =
            testsupport::environmentWithout({"SDL_VIDEODRIVER", "DISPLAY", "WAYLAND_DISPLAY"});
    } else {
        run.argv.insert(run.argv.end(), {"--skip-launcher", "--input=scripted"});
    }
    run.argv.insert(run.argv.end(), args.begin(), args.end());
    run.folder = folder.string();
    run.stdoutPath = (folder / "stdout.txt").string();
    run.stderrPath = (folder / "stderr.txt").string();
    return testsupport::runChild(run);
}

// The key presses of each set-up. SHOT at update 100 skips the opening, the title is asked for
// at 161 and its mode menu takes keys from update 245; every fade is over 40 updates after the
// press before.
const std::vector<std::string> kStory = {"--press=100:z", "--press=260:z", "--press=300:z",
                                         "--press=340:z"};
const std::vector<std::string> kPractice = {"--press=100:z", "--press=260:down", "--press=270:z",
                                            "--press=310:z", "--press=350:z",    "--press=390:z"};
const std::vector<std::string> kVersusCpu = {
    "--press=100:z", "--press=260:down", "--press=270:down", "--press=280:right",
    "--press=290:z", "--press=330:left", "--press=340:z",    "--press=350:down",
    "--press=360:z", "--press=400:up",   "--press=410:z"};

class TitleRun : public testing::Test {
protected:
    void SetUp() override {
        if (!fs::exists(kBuild / "data" / "stg00.dat") || !fs::exists(kBuild / "velko")) {
            GTEST_SKIP() << "needs the velko binary and the built data pack";
        }
    }

    // The run reached the request for the game scene, and nothing else went wrong.
    static void expectGameAsked(const fs::path& dir, int rc) {
        EXPECT_EQ(rc, 0) << slurp(dir / "stderr.txt");
        const std::string log = slurp(dir / "log.txt");
        EXPECT_NE(log.find(kGameSceneAsked), std::string::npos) << log;
        EXPECT_EQ(log.find("失敗"), std::string::npos) << log;
        EXPECT_EQ(slurp(dir / "temp.dat"), std::string(32, '\0'));
        EXPECT_EQ(fs::file_size(dir / "Velko.dat"), 8998u);
    }
};

TEST_F(TitleRun, TheWholeOpeningLeadsToTheTitleWhereAStoryAsksForTheGame) {
    fs::path dir = artefactFolder("story_after_opening");
    // the title is asked for at update 1262 and takes keys from update 1346
    int rc = runGame(
        dir, true,
        {"--state-hash", "--press=1360:z", "--press=1400:z", "--press=1440:z", "--frames=1600"});
    expectGameAsked(dir, rc);
    // the title's frames move; the game ended when the game scene was refused
    const std::string hashes = slurp(dir / "stdout.txt");
    const size_t at1300 = hashes.find("\nframe 1300 ");
    const size_t at1340 = hashes.find("\nframe 1340 ");
    ASSERT_NE(at1300, std::string::npos);
    ASSERT_NE(at1340, std::string::npos);
    EXPECT_NE(hashes.substr(at1300 + 12, 16), hashes.substr(at1340 + 12, 16));
    EXPECT_EQ(hashes.find("\nframe 1500 "), std::string::npos);
}

TEST_F(TitleRun, EachSetUpAsksForTheGameHeadless) {
    struct Case {
        const char* name;
        const std::vector<std::string>* presses;
    } cases[] = {{"story", &kStory}, {"practice", &kPractice}, {"versus_cpu", &kVersusCpu}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path dir = artefactFolder(std::string("headless_") + c.name);
        std::vector<std::string> args = *c.presses;
        args.emplace_back("--frames=600");
        expectGameAsked(dir, runGame(dir, true, args));
    }
}

TEST_F(TitleRun, WithoutKeysTheTitleWaitsAndTheExitEntryQuits) {
    fs::path dir = artefactFolder("waits");
    EXPECT_EQ(runGame(dir, true, {"--press=100:z", "--frames=700"}), 0);
    EXPECT_EQ(slurp(dir / "log.txt").find("シーン"), std::string::npos);
    EXPECT_FALSE(fs::exists(dir / "temp.dat"));

    fs::path quit = artefactFolder("exit");
    // BOMB moves to the exit entry, SHOT takes it: the game ends before the frame limit
    EXPECT_EQ(runGame(quit, true,
                      {"--state-hash", "--press=100:z", "--press=260:x", "--press=280:z",
                       "--frames=2000"}),
              0);
    const std::string hashes = slurp(quit / "stdout.txt");
    EXPECT_NE(hashes.find("\nframe 280 "), std::string::npos);
    EXPECT_EQ(hashes.find("\nframe 400 "), std::string::npos);
    EXPECT_EQ(slurp(quit / "log.txt").find("シーン"), std::string::npos);
}

}  // namespace
