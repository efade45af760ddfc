// The real binary, started headless.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app_fakes.h"
#include "core/my_file.h"
#include "platform/render/png_codec.h"
#include "scenes/replay_file.h"
#include "support/child_process.h"

namespace {

namespace fs = std::filesystem;

const std::string kBinary = std::string(VELKO_BUILD_DIR) + "/velko";

// Gives an empty string when the file can't be opened, so a missing log shows up as a failed
// comparison and not as a crash.
std::string slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Runs the game in the current folder with the given video driver; stderr goes to a file.
int runGame(const std::vector<std::string>& args, const char* videoDriver,
            const std::string& stdoutPath = "") {
    testsupport::ChildRun run;
    run.stdoutPath = stdoutPath;
    // no real display: a message box must not wait for a person
    run.env = testsupport::environmentWithout({"SDL_VIDEODRIVER", "DISPLAY", "WAYLAND_DISPLAY"});
    run.env.push_back(std::string("SDL_VIDEODRIVER=") + videoDriver);
    run.argv = {kBinary};
    run.argv.insert(run.argv.end(), args.begin(), args.end());
    run.stderrPath = "stderr.txt";
    return testsupport::runChild(run);
}

TEST(GameBinary, HeadlessRunLogsStartUpTakesAScreenshotAndEndsCleanly) {
    ASSERT_TRUE(fs::exists(kBinary)) << "build the velko target first";
    if (!fs::exists(std::string(VELKO_BUILD_DIR) + "/data/stg00.dat")) {
        GTEST_SKIP() << "the game starts only with its data pack (VELKO_BUILD_DATA)";
    }
    TempFolder folder;
    // The temporary stream is closed at the end of this statement, so the text is written out
    // before the game starts.
    std::ofstream("config.ini") << "[Graphic]\nScreenMode=0\n";
    int rc = runGame({"--skip-launcher", "--screenshot-at-frame=100", "--exit-after-frames=300"},
                     "offscreen");
    ASSERT_EQ(rc, 0) << slurp("stderr.txt");
    std::string log = slurp("log.txt");
    // rfind with position 0 matches only at the very start, so the log must open with these lines.
    EXPECT_EQ(log.rfind("GameTitle = Velko.Kobal4\nVersion = v1.09\nAdapter = ", 0), 0u) << log;
    EXPECT_NE(log.find("\nDevice = Software HAL\n"), std::string::npos);
    EXPECT_NE(log.find("\nCaps = 0x"), std::string::npos);
    EXPECT_NE(log.find("○ ピクセルフォグ\n"), std::string::npos);
    EXPECT_NE(log.find("\nMaxTextureWidth = "), std::string::npos);
    EXPECT_NE(log.find("\nPixelShaderVersion = 3.0\n"), std::string::npos);
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 47);

    std::vector<fs::path> shots;
    for (const auto& entry : fs::directory_iterator(".")) {
        std::string name = entry.path().filename().string();
        // 6 characters of prefix, 12 in the middle and 4 of extension make 22, which puts ".png"
        // at index 18.
        if (name.rfind("Velko_", 0) == 0 && name.size() == 6 + 12 + 4 &&
            name.substr(18) == ".png") {
            shots.push_back(entry.path());
        }
    }
    // Fatal, since shots[0] is read next.
    ASSERT_EQ(shots.size(), 1u);
    std::string bytes = slurp(shots[0]);
    Image img;
    ASSERT_EQ(decodePng(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), img),
              RenderResult::ok);
    EXPECT_EQ(img.width, 640);
    EXPECT_EQ(img.height, 480);
}

// A story replay of 900 frames in slot 1 of the current folder: SHOT mostly held, moving up
// and down.
void writeReplay() {
    MyFile f;
    ASSERT_TRUE(startRunningRecord(&f, "temp.dat"));
    beginStageBlock(&f, 1);
    const int n = 900;
    f.writeInt(n);
    for (int i = 0; i < n; ++i) f.writeByte(i % 50 < 44 ? 0x10 | ((i / 60) % 2 != 0 ? 1 : 2) : 0);
    f.close();
    PlayRecord r;
    r.difficulty = 1;
    r.stage = 1;
    r.lives[0] = 3;
    for (auto& row : r.mates) std::fill(std::begin(row), std::end(row), -1);
    ReplayHeaders headers{};
    ASSERT_TRUE(saveReplay(".", "temp.dat", 0, r, &headers));
}

// The game scene played from a replay file without a window: each frame's digest as printed,
// and a second run verified against it.
TEST(GameBinary, ReplayFilePlaysHeadlessAndVerifiesFrameForFrame) {
    ASSERT_TRUE(fs::exists(kBinary));
    if (!fs::exists(std::string(VELKO_BUILD_DIR) + "/data/stg00.dat")) {
        GTEST_SKIP() << "the game starts only with its data pack (VELKO_BUILD_DATA)";
    }
    TempFolder folder;
    writeReplay();
    ASSERT_EQ(runGame({"--headless", "--replay=1", "--state-hash", "--frames=400"}, "offscreen",
                      "hashes.txt"),
              0)
        << slurp("stderr.txt");
    const std::string hashes = slurp("hashes.txt");
    EXPECT_EQ(std::count(hashes.begin(), hashes.end(), '\n'), 401);
    // the game scene runs: its digests change from frame to frame once the wipe is over
    std::ifstream in("hashes.txt");
    std::string line, last;
    int changes = 0;
    while (std::getline(in, line)) {
        const std::string h = line.substr(line.rfind(' ') + 1);
        changes += h != last;
        last = h;
    }
    EXPECT_GT(changes, 200);

    ASSERT_EQ(runGame({"--headless", "--replay=1", "--verify-replay=hashes.txt"}, "offscreen"), 0)
        << slurp("stderr.txt");
    EXPECT_NE(slurp("stderr.txt").find("401 frames match hashes.txt"), std::string::npos);

    // an empty slot plays nothing
    EXPECT_EQ(runGame({"--headless", "--replay=2", "--frames=50"}, "offscreen"), 2);
    EXPECT_NE(slurp("stderr.txt").find("replay 02 is empty or damaged"), std::string::npos);
}

// The "play N DIGEST" lines of a run's output.
std::vector<std::string> playLines(const fs::path& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("play ", 0) == 0) lines.push_back(line);
    }
    return lines;
}

// Computer against computer, started without the menus and kept as replay 1: the replay, run
// without --cpu-player, steps through the same play digests, since the computer's buttons on
// both sides are in the record.
TEST(GameBinary, AComputerAgainstComputerVersusKeptAsReplayPlaysBackAlike) {
    ASSERT_TRUE(fs::exists(kBinary));
    if (!fs::exists(std::string(VELKO_BUILD_DIR) + "/data/stg00.dat")) {
        GTEST_SKIP() << "the game starts only with its data pack (VELKO_BUILD_DATA)";
    }
    TempFolder folder;
    ASSERT_EQ(runGame({"--headless", "--cpu-player", "--start=versus:1:1:1", "--record-replay=1",
                       "--play-hash", "--frames=20000"},
                      "offscreen", "live.txt"),
              0)
        << slurp("stderr.txt");
    ASSERT_TRUE(fs::exists("replay/01.rpy"));
    MyFile f;
    PlayRecord header;
    ASSERT_EQ(openReplay(&f, ".", 0, &header), ReplayOpen::Ok);
    EXPECT_EQ(header.mode, 1);
    EXPECT_EQ(header.stage, 1);
    EXPECT_EQ(header.character[0], 1);
    EXPECT_EQ(header.character[1], 11);  // the same character, second colours
    // both sides pressed buttons: neither record is silent
    for (int side = 0; side < 2; ++side) {
        ASSERT_TRUE(seekReplayStage(&f, 1));
        int length = f.readInt();
        if (side == 1) {
            f.seek(length, SEEK_CUR);
            length = f.readInt();
        }
        std::vector<uint8_t> bytes(static_cast<size_t>(length));
        ASSERT_EQ(f.read(bytes.data(), length), length);
        EXPECT_GT(std::count_if(bytes.begin(), bytes.end(), [](uint8_t b) { return b != 0; }),
                  length / 2)
            << "side " << side;
    }
    f.close();
    const std::vector<std::string> live = playLines("live.txt");
    ASSERT_GT(live.size(), 600u);  // a round, not a game that ended at once

    ASSERT_EQ(runGame({"--headless", "--replay=1", "--play-hash",
                       "--frames=" + std::to_string(live.size() + 400)},
                      "offscreen", "replayed.txt"),
              0)
        << slurp("stderr.txt");
    std::vector<std::string> replayed = playLines("replayed.txt");
    // the live game's last step left for the title; its replay goes on into the replay menu
    ASSERT_GE(replayed.size(), live.size());
    replayed.resize(live.size());
    EXPECT_EQ(replayed, live);
}

// Without a live game that ends there is nothing to keep: a failure, not a silent pass.
TEST(GameBinary, KeepingAReplayOfNoGameFails) {
    ASSERT_TRUE(fs::exists(kBinary));
    if (!fs::exists(std::string(VELKO_BUILD_DIR) + "/data/stg00.dat")) {
        GTEST_SKIP() << "the game starts only with its data pack (VELKO_BUILD_DATA)";
    }
    TempFolder folder;
    EXPECT_EQ(runGame({"--headless", "--record-replay=3", "--frames=200"}, "offscreen"), 2);
    EXPECT_NE(slurp("stderr.txt").find("no live game ended"), std::string::npos);
    EXPECT_FALSE(fs::exists("replay/03.rpy"));
}

// An input script steers the game through its menus by what they show, and a step that does
// not arrive ends the run with status 3 and the line and step it waited on.
TEST(GameBinary, AnInputScriptReachesTheTitleOrFailsNamingTheStep) {
    ASSERT_TRUE(fs::exists(kBinary));
    if (!fs::exists(std::string(VELKO_BUILD_DIR) + "/data/stg00.dat")) {
        GTEST_SKIP() << "the game starts only with its data pack (VELKO_BUILD_DATA)";
    }
    TempFolder folder;
    std::ofstream("reach.vks") << "step to the title\n"
                                  "until scene opening within 60\n"
                                  "press z\n"
                                  "until screen title.mode within 600\n"
                                  "expect cursor 0\n"
                                  "expect not hero\n";
    EXPECT_EQ(runGame({"--headless", "--input-script=reach.vks"}, "offscreen"), 0)
        << slurp("stderr.txt");
    EXPECT_NE(slurp("stderr.txt").find("velko: script: to the title (update 1)"),
              std::string::npos);

    std::ofstream("stuck.vks") << "step waiting\n"
                                  "until scene opening within 60\n"
                                  "until screen title.mode within 200  # no SHOT: still opening\n";
    EXPECT_EQ(runGame({"--headless", "--input-script=stuck.vks"}, "offscreen"), 3);
    EXPECT_NE(slurp("stderr.txt")
                  .find("line 3 (until screen title.mode within 200) in step \"waiting\": did "
                        "not arrive within 200 updates"),
              std::string::npos)
        << slurp("stderr.txt");

    std::ofstream("bad.vks") << "press q\n";
    EXPECT_EQ(runGame({"--headless", "--input-script=bad.vks"}, "offscreen"), 2);
    EXPECT_NE(slurp("stderr.txt").find("line 1: cannot read \"press q\""), std::string::npos);

    // a missing script and a folder are no scripts: status 2, not an empty session's 0
    fs::create_directory("folder.vks");
    for (const char* name : {"missing.vks", "folder.vks"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(runGame({"--headless", std::string("--input-script=").append(name)}, "offscreen"),
                  2);
        EXPECT_NE(slurp("stderr.txt").find("cannot read the input script"), std::string::npos);
    }
}

TEST(GameBinary, WindowThatCannotBeMadeGivesTheErrorAndMinusOne) {
    ASSERT_TRUE(fs::exists(kBinary));
    TempFolder folder;
    int rc = runGame({"--skip-launcher"}, "no-such-driver");
    EXPECT_EQ(rc, 255);  // -1 as an exit status
    EXPECT_NE(slurp("stderr.txt").find("Error: ウインドウの作成に失敗しました。"),
              std::string::npos);
    EXPECT_FALSE(fs::exists("log.txt"));  // nothing started
}

// The game with neither a video driver chosen nor a display that answers, and without the data
// pack; bounded, since the fault this guards against is a wait that never ends. Extra variables
// come last and win.
int runWithout(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv) {
    testsupport::ChildRun run;
    run.env = testsupport::environmentWithout(
        {"SDL_VIDEODRIVER", "DISPLAY", "WAYLAND_DISPLAY", "VELKO_DATA_DIR"});
    run.env.insert(run.env.end(), extraEnv.begin(), extraEnv.end());
    run.argv = {"/usr/bin/timeout", "-k", "5", "60", kBinary};
    run.argv.insert(run.argv.end(), args.begin(), args.end());
    run.stderrPath = "stderr.txt";
    return testsupport::runChild(run);
}

// A display named but not answering (an X server gone, a Wayland socket that is not there):
// SDL would fall back to its invisible offscreen window, so it counts as no display at all.
TEST(GameBinary, ADisplayThatDoesNotAnswerIsNoDisplay) {
    ASSERT_TRUE(fs::exists(kBinary));
    // an X display number nothing listens on (GCC 12's false -Wrestrict: no "literal" + string)
    int unused = 4711;
    while (fs::exists(std::string("/tmp/.X11-unix/X").append(std::to_string(unused)))) ++unused;
    const std::vector<std::string> env = {std::string("DISPLAY=:").append(std::to_string(unused)),
                                          "WAYLAND_DISPLAY=velko-no-such-socket"};
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{}, std::vector<std::string>{"--skip-launcher"}}) {
        TempFolder folder;
        EXPECT_EQ(runWithout(args, env), 0) << (args.empty() ? "launcher" : args[0]);
        EXPECT_NE(slurp("stderr.txt").find("no display"), std::string::npos) << slurp("stderr.txt");
        EXPECT_FALSE(fs::exists("log.txt"));
    }
    // a replay check that could not run has not passed
    TempFolder folder;
    std::ofstream("hashes.txt") << "frame 0 0123456789abcdef\n";
    EXPECT_EQ(runWithout({"--verify-replay=hashes.txt"}, env), 2);
}

// A headless run whose data pack is missing ends on the engine's Game Error, and with status 1:
// a truncated digest list must not pass for a whole run.
TEST(GameBinary, AHeadlessRunThatEndsOnAGameErrorFails) {
    ASSERT_TRUE(fs::exists(kBinary));
    TempFolder folder;
    EXPECT_EQ(runWithout({"--headless", "--state-hash", "--frames=60"}, {}), 1);
    EXPECT_NE(slurp("stderr.txt").find("Game Error: "), std::string::npos) << slurp("stderr.txt");
}

// A picture that could not be written is no picture kept: the script's step fails (status 3),
// and so does --shot (status 2), naming the file.
TEST(GameBinary, APictureThatCannotBeWrittenFailsTheRun) {
    ASSERT_TRUE(fs::exists(kBinary));
    if (!fs::exists(std::string(VELKO_BUILD_DIR) + "/data/stg00.dat")) {
        GTEST_SKIP() << "the game starts only with its data pack (VELKO_BUILD_DATA)";
    }
    TempFolder folder;
    std::ofstream("shots.vks") << "until scene opening within 60\n"
                                  "shot kept.png\n"
                                  "shot missing/lost.png\n"
                                  "wait 2\n";
    EXPECT_EQ(runGame({"--headless", "--input-script=shots.vks"}, "offscreen"), 3);
    EXPECT_TRUE(fs::exists("kept.png"));
    EXPECT_NE(slurp("stderr.txt").find("missing/lost.png"), std::string::npos)
        << slurp("stderr.txt");

    EXPECT_EQ(runGame({"--headless", "--frames=20", "--shot=5:missing/lost.png"}, "offscreen"), 2);
    EXPECT_NE(slurp("stderr.txt").find("missing/lost.png"), std::string::npos)
        << slurp("stderr.txt");
}

// --verify-replay passes only when every frame it was given (up to --frames) was compared: an
// empty list compares nothing, and a run that ends early compares too few.
TEST(GameBinary, AReplayCheckThatComparesTooLittleFails) {
    ASSERT_TRUE(fs::exists(kBinary));
    TempFolder folder;
    std::ofstream("empty.txt").flush();
    std::ofstream ten("ten.txt");
    for (int f = 0; f < 10; ++f) ten << "frame " << f << " 0123456789abcdef\n";
    ten.close();
    // without the data pack the engine does not start: the run ends before its first frame
    EXPECT_EQ(runWithout({"--headless", "--verify-replay=empty.txt"}, {}), 2);
    EXPECT_NE(slurp("stderr.txt").find("cannot read the state hashes"), std::string::npos);
    for (const char* frames : {"--frames=5", "--frames=50"}) {
        EXPECT_EQ(runWithout({"--headless", frames, "--verify-replay=ten.txt"}, {}), 1) << frames;
        EXPECT_NE(slurp("stderr.txt").find("the run ended after 0 of the"), std::string::npos)
            << slurp("stderr.txt");
    }
}

}  // namespace
