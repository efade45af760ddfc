// The real game over the built data pack, steered by scripted key presses: the opening leads to
// the title, and a story, a practice and a versus set-up against the computer each end in the
// request for the game scene, with the running record started afresh. Screenshots of the title
// and of each set-up, drawn through the GL device, are kept in the build folder and checked
// region by region against the title's pictures. A whole session keeps a practice game as
// replay 1, plays it back from the replay list and visits the ranking and the sound room.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "gfx/ui_cells.h"
#include "platform/render/png_codec.h"
#include "support/child_process.h"
#include "support/read_file.h"

namespace {

namespace fs = std::filesystem;

const fs::path kBuild = VELKO_BUILD_DIR;
// What the game says while the game scene is still to come.
const char* const kSceneRefused = "はまだ作られていません。";

using test_support::readPng;
using test_support::slurp;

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

// A session: a practice game on stage 1 with some moving and shooting, left through the pause
// menu's title item at 727; the record dialog's yes at 810, slot 1 at 850 and the name entry's
// end button (UP from the first cell) at 880/885 save it. The mode menu is back by 930.
std::vector<std::string> sessionGame() {
    std::vector<std::string> args = kPractice;
    for (int f = 450; f < 480; ++f) args.push_back("--press=" + std::to_string(f) + ":left+z");
    for (int f = 500; f < 540; f += 2) args.push_back("--press=" + std::to_string(f) + ":up+z");
    args.insert(args.end(), {"--press=700:esc", "--press=725:up", "--press=727:z", "--press=810:z",
                             "--press=850:z", "--press=880:up", "--press=885:z"});
    return args;
}
// Then the ranking (entry 4) from 980 to 1040, the sound room (entry 5) from 1100 to 1180 and
// the replay list (entry 3) at 1260, whose slot 1 is taken at 1310.
const std::vector<std::string> kSessionScreens = {
    "--press=940:down", "--press=950:down", "--press=960:down",  "--press=970:down",
    "--press=980:z",    "--press=1040:x",   "--press=1090:down", "--press=1100:z",
    "--press=1180:x",   "--press=1240:up",  "--press=1250:up",   "--press=1260:z",
    "--press=1310:z"};

// The lines of stdout that begin with prefix, each as the text after it.
std::vector<std::string> linesOf(const std::string& text, const std::string& prefix) {
    std::vector<std::string> out;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        if (text.compare(at, prefix.size(), prefix) == 0) {
            out.push_back(text.substr(at + prefix.size(), end - at - prefix.size()));
        }
        at = end + 1;
    }
    return out;
}

// The game scene's own digests, one per play step, of the game scene's first n visits.
std::vector<std::vector<std::string>> playVisits(const std::string& text) {
    std::vector<std::vector<std::string>> visits;
    for (const std::string& line : linesOf(text, "play ")) {
        if (line.rfind("1 ", 0) == 0 || visits.empty()) visits.emplace_back();
        visits.back().push_back(line);
    }
    return visits;
}

bool startsWithRpf1(const fs::path& path) { return slurp(path).substr(0, 4) == "RPF1"; }

struct Rgb {
    double r, g, b;
};

Rgb rgbOf(uint32_t argb) {
    return {static_cast<double>((argb >> 16) & 0xFF), static_cast<double>((argb >> 8) & 0xFF),
            static_cast<double>(argb & 0xFF)};
}

const Rgb kBlack{0, 0, 0};

// A texel drawn in colour (alpha a, grey g) over dst, as the sprites and quads blend it.
Rgb over(uint32_t texel, Rgb dst, int g = 255, int a = 255) {
    const double alpha = static_cast<double>(texel >> 24) / 255.0 * a / 255.0;
    const Rgb s = rgbOf(texel);
    const double k = g / 255.0;
    return {s.r * k * alpha + dst.r * (1 - alpha), s.g * k * alpha + dst.g * (1 - alpha),
            s.b * k * alpha + dst.b * (1 - alpha)};
}

// Mean absolute difference per channel between the shot and what a region should show.
double meanDifference(const Image& shot, const Rect& r,
                      const std::function<Rgb(int x, int y)>& expected) {
    double sum = 0;
    for (int y = r.top; y < r.bottom; ++y) {
        for (int x = r.left; x < r.right; ++x) {
            const Rgb got = rgbOf(shot.at(x, y));
            const Rgb want = expected(x, y);
            sum += std::abs(got.r - want.r) + std::abs(got.g - want.g) + std::abs(got.b - want.b);
        }
    }
    return sum / (3.0 * r.width() * r.height());
}

// The title's pictures as the build made them, at their places on the two sheets.
struct Sheets {
    Image logo;      // logoTitle.png: the font sheet's band at (0, 0)
    Image backdrop;  // backTitle00.png at (0, 0) of the scene sheet
    Image chara;     // backChara.png at (0, 400)
    Image title09;   // backTitle09.png at (640, 0)

    // A texel of the scene sheet where the title's pictures lie.
    uint32_t scene(int x, int y) const {
        if (x >= 640 && y < 512) return title09.at(x - 640, y);
        return chara.at(x, y - 400);
    }
    // The backdrop at grey g, for screen x, y.
    Rgb backdropAt(int x, int y, int g) const { return over(backdrop.at(x, y - 88), kBlack, g); }
};

class TitleRun : public testing::Test {
protected:
    void SetUp() override {
        if (!fs::exists(kBuild / "data" / "stg00.dat") || !fs::exists(kBuild / "velko")) {
            GTEST_SKIP() << "needs the velko binary and the built data pack";
        }
        const fs::path textures = kBuild / "data" / "textures";
        sheets.logo = readPng(textures / "logoTitle.png");
        sheets.backdrop = readPng(textures / "backTitle00.png");
        sheets.chara = readPng(textures / "backChara.png");
        sheets.title09 = readPng(textures / "backTitle09.png");
        ASSERT_EQ(sheets.backdrop.width, 640);
        ASSERT_EQ(sheets.chara.width, 1024);
    }

    // A shot of the run, 640 x 480.
    static Image shot(const fs::path& dir, const char* name) {
        Image image = readPng(dir / name);
        EXPECT_EQ(image.width, 640) << name;
        return image;
    }
    // A font-sheet cell drawn centred at (cx, cy) in colour (a, g) over what lies behind.
    std::function<Rgb(int, int)> cellOver(const Rect& cell, int cx, int cy,
                                          std::function<Rgb(int, int)> behind, int g = 255,
                                          int a = 255) const {
        const int left = cx - cell.width() / 2;
        const int top = cy - cell.height() / 2;
        return [this, cell, left, top, behind, g, a](int x, int y) {
            // a sprite's coordinates lie half a texel up and left of its cell, where the
            // device's pixel centres read the texel up and left of each pixel
            return over(sheets.logo.at(cell.left + x - left - 1, cell.top + y - top - 1),
                        behind(x, y), g, a);
        };
    }
    // Screen region of a cell centred at (cx, cy), shrunk by m on every side.
    static Rect around(const Rect& cell, int cx, int cy, int m = 0) {
        return Rect(cx - cell.width() / 2 + m, cy - cell.height() / 2 + m, cell.width() - 2 * m,
                    cell.height() - 2 * m);
    }
    // The hint line 1 band holds bright text over its dark backing.
    static int brightPixels(const Image& image, const Rect& r) {
        int n = 0;
        for (int y = r.top; y < r.bottom; ++y) {
            for (int x = r.left; x < r.right; ++x) {
                const Rgb c = rgbOf(image.at(x, y));
                if (c.r + c.g + c.b > 450) ++n;
            }
        }
        return n;
    }

    Sheets sheets;

    // The run reached the request for the game scene, and nothing else went wrong.
    // The set-up handed over to the game scene, which ran until the frame limit; temp.dat has
    // its 32-byte head (a stage's input is written behind it when the stage ends).
    static void expectGameAsked(const fs::path& dir, int rc) {
        EXPECT_EQ(rc, 0) << slurp(dir / "stderr.txt");
        const std::string log = slurp(dir / "log.txt");
        EXPECT_EQ(log.find(kSceneRefused), std::string::npos) << log;
        EXPECT_EQ(log.find("失敗"), std::string::npos) << log;
        ASSERT_TRUE(fs::exists(dir / "temp.dat"));
        EXPECT_GE(fs::file_size(dir / "temp.dat"), 32u);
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
    // the title's frames move, and after the wipe so do the game's
    const std::string hashes = slurp(dir / "stdout.txt");
    const size_t at1300 = hashes.find("\nframe 1300 ");
    const size_t at1340 = hashes.find("\nframe 1340 ");
    const size_t at1560 = hashes.find("\nframe 1560 ");
    const size_t at1590 = hashes.find("\nframe 1590 ");
    ASSERT_NE(at1300, std::string::npos);
    ASSERT_NE(at1340, std::string::npos);
    ASSERT_NE(at1560, std::string::npos);
    ASSERT_NE(at1590, std::string::npos);
    EXPECT_NE(hashes.substr(at1300 + 12, 16), hashes.substr(at1340 + 12, 16));
    EXPECT_NE(hashes.substr(at1560 + 12, 16), hashes.substr(at1590 + 12, 16));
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

// Through the GL device: the mode menu, then story's character and difficulty steps.
TEST_F(TitleRun, TheModeMenuAndTheStorySetUpDrawTheirPictures) {
    fs::path dir = artefactFolder("story_shots");
    std::vector<std::string> args = kStory;
    args.insert(args.end(), {"--shot=250:title.png", "--shot=295:story_character.png",
                             "--shot=335:story_difficulty.png", "--frames=600"});
    expectGameAsked(dir, runGame(dir, false, args));
    const Sheets& p = sheets;
    auto lit = [&p](int x, int y) { return p.backdropAt(x, y, 255); };
    auto dim = [&p](int x, int y) { return p.backdropAt(x, y, 128); };
    const Rect logo = ui::titleScene::kLogo;

    const Image title = shot(dir, "title.png");
    EXPECT_LT(meanDifference(title, Rect(240, 0, 400, 88), [](int, int) { return kBlack; }), 0.5);
    EXPECT_LT(meanDifference(title, Rect(8, 12, 216, 72),
                             [&p, logo](int x, int y) {
                                 return over(p.scene(logo.left + x - 8, y - 12), kBlack);
                             }),
              3.0);
    EXPECT_LT(meanDifference(title, Rect(360, 88, 280, 304), lit), 3.0);
    const Rect story = ui::title::modeItem(0);
    EXPECT_LT(meanDifference(title, around(story, 160, 128, 2), cellOver(story, 160, 128, lit)),
              4.0);
    EXPECT_GT(brightPixels(title, Rect(8, 452, 280, 28)), 200);  // "ストーリーモードを始めます。"

    const Image character = shot(dir, "story_character.png");
    EXPECT_LT(
        meanDifference(character, Rect(0, 88, 216, 304),
                       [&p](int x, int y) { return over(p.scene(2 + x, 400 + y - 88), kBlack); }),
        3.0);
    const Rect caption = ui::titleScene::caption(0);
    EXPECT_LT(meanDifference(character, Rect(8, 16, 320, 56),
                             [&p, caption](int x, int y) {
                                 return over(p.scene(caption.left + x - 8, caption.top + y - 16),
                                             kBlack);
                             }),
              3.0);
    EXPECT_LT(meanDifference(character, Rect(408, 12, 216, 72),
                             [&p, logo](int x, int y) {
                                 return over(p.scene(logo.left + x - 408, y - 12), kBlack);
                             }),
              3.0);
    EXPECT_LT(meanDifference(character, Rect(440, 88, 200, 304), dim), 3.0);
    // in the pair of menus the highlighted item stays 10 pixels away from its cursor
    const Rect ageha = ui::title::characterItem(0);
    EXPECT_LT(meanDifference(character, around(ageha, 330, 194, 2), cellOver(ageha, 330, 194, dim)),
              4.0);

    const Image difficulty = shot(dir, "story_difficulty.png");
    const Rect normal = ui::title::difficultyItem(1);
    EXPECT_LT(
        meanDifference(difficulty, around(normal, 400, 218, 2), cellOver(normal, 400, 218, dim)),
        4.0);
    // the picture dimmed behind the portrait, which stands over it
    auto dimPicture = [&p](int x, int y) {
        return over(p.scene(2 + x, 400 + y - 88), kBlack, 128);
    };
    EXPECT_LT(meanDifference(difficulty, Rect(0, 88, 216, 20), dimPicture), 3.0);
    EXPECT_GT(meanDifference(difficulty, Rect(40, 120, 140, 240), dimPicture), 10.0);
}

TEST_F(TitleRun, ThePracticeStageStepOffersOnlyTheStagesReached) {
    fs::path dir = artefactFolder("practice_shots");
    std::vector<std::string> args = kPractice;
    args.insert(args.end(), {"--shot=385:practice_stage.png", "--frames=600"});
    expectGameAsked(dir, runGame(dir, false, args));
    const Sheets& p = sheets;
    auto dim = [&p](int x, int y) { return p.backdropAt(x, y, 128); };
    const Image stage = shot(dir, "practice_stage.png");
    const Rect first = ui::title::stageItem(0);
    EXPECT_LT(meanDifference(stage, Rect(250, 93, 148, 52), cellOver(first, 320, 119, dim)), 4.0);
    // no progress: stage 2 and the rest are not there
    EXPECT_LT(meanDifference(stage, Rect(250, 150, 150, 230), dim), 3.0);
}

TEST_F(TitleRun, TheVersusSetUpShowsBothSidesAndTheirStages) {
    fs::path dir = artefactFolder("versus_shots");
    std::vector<std::string> args = kVersusCpu;
    args.insert(args.end(),
                {"--shot=355:versus_character.png", "--shot=395:versus_stage.png", "--frames=600"});
    expectGameAsked(dir, runGame(dir, false, args));
    const Sheets& p = sheets;
    auto dim = [&p](int x, int y) { return p.backdropAt(x, y, 128); };

    const Image character = shot(dir, "versus_character.png");
    // side 1, still choosing, shows character 2 mirrored
    const Rect akane = ui::titleScene::picture(2);
    EXPECT_LT(meanDifference(character, Rect(424, 88, 216, 230),
                             [&p, akane](int x, int y) {
                                 return over(p.scene(akane.right - (x - 424), akane.top + y - 88),
                                             kBlack);
                             }),
              3.0);
    // side 0 decided: its picture dimmed under the top of its life panel
    const Rect panel = ui::title::kLifePanel;
    auto sideZero = [&p](int x, int y) { return over(p.scene(2 + x, 400 + y - 88), kBlack, 128); };
    EXPECT_LT(
        meanDifference(character, Rect(30, 328, 156, 18), cellOver(panel, 108, 350, sideZero)),
        4.0);
    EXPECT_GT(brightPixels(character, Rect(8, 452, 400, 28)), 300);

    const Image stage = shot(dir, "versus_stage.png");
    const Rect randomItem = ui::title::stageItem(5);
    // not highlighted: the menus' normal shade
    EXPECT_LT(meanDifference(stage, around(randomItem, 320, 359, 4),
                             cellOver(randomItem, 320, 359, dim, 160, 200)),
              4.0);
    // stages 1 and 2 only, without progress
    EXPECT_LT(meanDifference(stage, Rect(250, 200, 150, 120), dim), 3.0);
}

// Headless: the practice game kept in slot 1 replays with the same game-scene digest at every
// play step (the game scene's own state: fields, panels, phases, score; not the menus, the wipe
// or the application's frame count), and two runs of the same keys print the same digests.
TEST_F(TitleRun, APracticeGameKeptAsReplayOnePlaysBackStepForStep) {
    fs::path dir = artefactFolder("session_headless");
    std::vector<std::string> args = sessionGame();
    args.insert(args.end(), {"--state-hash", "--play-hash", "--frames=950"});
    ASSERT_EQ(runGame(dir, true, args), 0) << slurp(dir / "stderr.txt");
    EXPECT_EQ(slurp(dir / "log.txt").find("失敗"), std::string::npos);
    ASSERT_TRUE(fs::exists(dir / "replay" / "01.rpy"));
    EXPECT_TRUE(startsWithRpf1(dir / "replay" / "01.rpy"));
    const std::string live = slurp(dir / "stdout.txt");
    const auto liveVisits = playVisits(live);
    ASSERT_EQ(liveVisits.size(), 1u);
    EXPECT_GT(liveVisits[0].size(), 250u);

    const fs::path replayOut = dir / "stdout.txt";
    fs::rename(replayOut, dir / "live.txt");
    ASSERT_EQ(runGame(dir, true, {"--replay=1", "--play-hash", "--frames=700"}), 0)
        << slurp(dir / "stderr.txt");
    const auto replayVisits = playVisits(slurp(replayOut));
    ASSERT_FALSE(replayVisits.empty());
    EXPECT_EQ(replayVisits[0], liveVisits[0]);

    // the same keys again, in a folder of its own: the same digests frame by frame
    fs::path again = artefactFolder("session_headless_again");
    ASSERT_EQ(runGame(again, true, args), 0);
    const auto frames = linesOf(live, "frame ");
    EXPECT_GT(frames.size(), 900u);
    EXPECT_EQ(linesOf(slurp(again / "stdout.txt"), "frame "), frames);
    // and a versus set-up that lets the menus pick the stage at random
    std::vector<std::string> versus = kVersusCpu;
    versus.insert(versus.end(), {"--state-hash", "--frames=600"});
    fs::path v1 = artefactFolder("random_stage_1");
    fs::path v2 = artefactFolder("random_stage_2");
    ASSERT_EQ(runGame(v1, true, versus), 0);
    ASSERT_EQ(runGame(v2, true, versus), 0);
    EXPECT_EQ(slurp(v1 / "stdout.txt"), slurp(v2 / "stdout.txt"));
    EXPECT_EQ(slurp(v1 / "temp.dat"), slurp(v2 / "temp.dat"));
}

// Through the GL device: the record dialog, the slot list, the name entry, the ranking, the
// sound room and the replay list, then slot 1 played back from the list as a replay.
TEST_F(TitleRun, ASessionShowsEveryScreenAndPlaysTheKeptGameBack) {
    const fs::path dir = kBuild / "test_artefacts" / "session";
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::vector<std::string> args = sessionGame();
    args.insert(args.end(), kSessionScreens.begin(), kSessionScreens.end());
    args.insert(args.end(),
                {"--play-hash", "--shot=690:game.png", "--shot=800:record_dialog.png",
                 "--shot=845:replay_slots.png", "--shot=878:name_entry.png",
                 "--shot=1030:ranking.png", "--shot=1170:sound_room.png",
                 "--shot=1300:replay_list.png", "--shot=1420:replay_game.png", "--frames=1430"});
    ASSERT_EQ(runGame(dir, false, args), 0) << slurp(dir / "stderr.txt");
    EXPECT_EQ(slurp(dir / "log.txt").find("失敗"), std::string::npos);
    EXPECT_TRUE(startsWithRpf1(dir / "replay" / "01.rpy"));

    // the game scene twice: live, then from the list as a replay with the same digests
    const auto visits = playVisits(slurp(dir / "stdout.txt"));
    ASSERT_EQ(visits.size(), 2u);
    ASSERT_GT(visits[1].size(), 40u);
    ASSERT_GE(visits[0].size(), visits[1].size());
    EXPECT_TRUE(std::equal(visits[1].begin(), visits[1].end(), visits[0].begin()));

    const Sheets& p = sheets;
    struct Screen {
        const char* shot;
        int caption;  // -1: none
        int hintPixels;
    } screens[] = {{"record_dialog.png", -1, 150},
                   {"replay_slots.png", -1, 150},
                   {"ranking.png", 4, 150},
                   {"sound_room.png", 5, 300},
                   {"replay_list.png", 3, 300}};
    for (const Screen& s : screens) {
        SCOPED_TRACE(s.shot);
        const Image image = shot(dir, s.shot);
        EXPECT_GT(brightPixels(image, Rect(8, 425, 400, 50)), s.hintPixels);
        if (s.caption < 0) continue;
        const Rect caption = ui::titleScene::caption(s.caption);
        EXPECT_LT(meanDifference(
                      image, Rect(8, 16, 320, 56),
                      [&p, caption](int x, int y) {
                          return over(p.scene(caption.left + x - 8, caption.top + y - 16), kBlack);
                      }),
                  3.0);
    }
}

}  // namespace
