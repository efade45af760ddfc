/*
 * Feeds argument lists to parseCommandLine through parse() and checks the CommandLine that comes
 * back. An option that is accepted sets its field; one that is refused leaves the field at its
 * default and is kept in ignored, so the tests compare both the value and the number of ignored
 * options. Some options also override others: headless runs and input scripts settle the input
 * kind themselves, whatever --input says. keysDownAt and keyCode, which serve scripted key
 * presses, are tested here as well.
 */
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/play_record.h"

namespace {

CommandLine parse(std::vector<const char*> args) {
    // The program name fills argv[0], which the parser must skip; without it the first option of a
    // test would be lost.
    args.insert(args.begin(), "velko");
    return parseCommandLine(static_cast<int>(args.size()), args.data());
}

TEST(CommandLine, NoOptionsIsThePlayersGame) {
    const CommandLine cl = parse({});
    EXPECT_FALSE(cl.skipLauncher);
    EXPECT_FALSE(cl.headless);
    EXPECT_EQ(cl.render, RenderBackend::gl);
    EXPECT_EQ(cl.input, InputKind::sdl);
    EXPECT_EQ(cl.closeAt, -1);
    EXPECT_TRUE(cl.shots.empty());
    EXPECT_FALSE(cl.printHashes);
    EXPECT_TRUE(cl.verifyReplay.empty());
    EXPECT_TRUE(cl.ignored.empty());
}

TEST(CommandLine, BothSpellingsOfTheDeveloperOptionsMeanTheSame) {
    const CommandLine a = parse(
        {"--skip-launcher", "--frames=300", "--shot=80:logo.png", "--screenshot-at-frame=100"});
    const CommandLine b = parse({"--skip-launcher", "--exit-after-frames=300", "--shot=80:logo.png",
                                 "--screenshot-at-frame=100"});
    for (const CommandLine* cl : {&a, &b}) {
        EXPECT_TRUE(cl->skipLauncher);
        EXPECT_EQ(cl->closeAt, 300);
        // --shot and --screenshot-at-frame fill the same list in the order given, so frame 80
        // comes before frame 100.
        ASSERT_EQ(cl->shots.size(), 2u);
        EXPECT_EQ(cl->shots[0].frame, 80);
        EXPECT_EQ(cl->shots[0].path, "logo.png");
        EXPECT_EQ(cl->shots[1].frame, 100);
        EXPECT_EQ(cl->shots[1].path, "");  // the F12 name
    }
}

TEST(CommandLine, HeadlessSkipsTheLauncherAndDrawsWithoutGl) {
    struct Case {
        std::vector<const char*> args;
        RenderBackend render;
    } cases[] = {
        {{"--headless"}, RenderBackend::null},
        {{"--headless", "--render=gl"}, RenderBackend::null},
        {{"--headless", "--render=recording"}, RenderBackend::recording},
        {{"--render=null"}, RenderBackend::null},
    };
    // Headless replaces gl with null even when gl is asked for by name, but keeps recording. The
    // last row shows that the null renderer alone does not make a run headless: launcher and input
    // stay as they were.
    for (const Case& c : cases) {
        const CommandLine cl = parse(c.args);
        EXPECT_EQ(cl.render, c.render) << c.args.back();
        EXPECT_EQ(cl.skipLauncher, cl.headless);
        EXPECT_EQ(cl.input == InputKind::scripted, cl.headless);
    }
    EXPECT_EQ(parse({"--input=scripted"}).input, InputKind::scripted);
    EXPECT_EQ(parse({"--headless", "--input=sdl"}).input, InputKind::scripted);
    const CommandLine hashes = parse({"--headless", "--state-hash", "--verify-replay=run.txt"});
    EXPECT_TRUE(hashes.printHashes);
    EXPECT_EQ(hashes.verifyReplay, "run.txt");
}

TEST(CommandLine, HeadlessRunsStartTheMenusRandomPicksFromAFixedSeed) {
    struct Case {
        std::vector<const char*> args;
        long seed;
        size_t ignored;
    } cases[] = {
        {{"--skip-launcher"}, -1, 0},
        {{"--headless"}, 1, 0},
        {{"--headless", "--seed=77"}, 77, 0},
        {{"--seed=0"}, 0, 0},
        {{"--headless", "--seed=-4"}, 1, 1},
        {{"--seed=4294967296"}, -1, 1},
        {{"--seed=4294967295"}, 4294967295L, 0},
    };
    // A seed of -1 means none was given. Headless runs fall back to 1, also when the seed named is
    // refused, as with -4. The accepted range is 0 to 4294967295, the largest unsigned 32-bit
    // value; one more is refused and counted as ignored.
    for (const Case& c : cases) {
        const CommandLine cl = parse(c.args);
        EXPECT_EQ(cl.seed, c.seed) << c.args.back();
        EXPECT_EQ(cl.ignored.size(), c.ignored) << c.args.back();
    }
}

TEST(CommandLine, MalformedOrUnknownOptionsAreSetAsideNotGuessed) {
    const CommandLine cl =
        parse({"--frames=-3", "--frames=12x", "--shot=5", "--shot=x:a.png", "--render=vulkan",
               "--verify-replay=", "--fullscreen", "--input=pad"});
    EXPECT_EQ(cl.closeAt, -1);
    EXPECT_TRUE(cl.shots.empty());
    EXPECT_EQ(cl.render, RenderBackend::gl);
    EXPECT_TRUE(cl.verifyReplay.empty());
    EXPECT_EQ(cl.input, InputKind::sdl);
    // All eight arguments are refused, one entry each. A number with trailing text, such as 12x,
    // is refused whole and not read as 12.
    EXPECT_EQ(cl.ignored.size(), 8u);
}

TEST(CommandLine, PressesNameKeysOrScanCodesForOneUpdateEach) {
    const CommandLine cl =
        parse({"--input=scripted", "--press=100:z", "--press=260:down+x", "--press=260:57",
               "--press=5:", "--press=7:jump", "--press=x:z", "--press=9:z+", "--press=3:256"});
    // Three of the eight presses are accepted. The others lack a key, name an unknown one, have a
    // frame that is no number, end in a plus sign, or give a code above 255.
    ASSERT_EQ(cl.presses.size(), 3u);
    EXPECT_EQ(cl.presses[0].frame, 100);
    EXPECT_EQ(cl.presses[0].codes, std::vector<int>{44});
    // Two options name frame 260; their keys are joined in the order given: down and x from the
    // first, code 57 from the second. At frame 101 the key of frame 100 is up again.
    EXPECT_EQ(keysDownAt(cl.presses, 260), (std::vector<int>{208, 45, 57}));
    EXPECT_TRUE(keysDownAt(cl.presses, 101).empty());
    EXPECT_EQ(keysDownAt(cl.presses, 100), std::vector<int>{44});
    EXPECT_EQ(cl.ignored.size(), 5u);
    const CommandLine named = parse({"--press=1:up+down+left+right+z+x+c+shift+esc"});
    EXPECT_EQ(keysDownAt(named.presses, 1),
              (std::vector<int>{200, 208, 203, 205, 44, 45, 46, 42, 1}));
}

TEST(CommandLine, StartsAGameWithoutTheMenus) {
    struct Case {
        const char* arg;
        int mode;  // -1: refused
        int a = 0, b = 0, stage = 0, difficulty = 0, lives = 0;
    } cases[] = {
        {"--start=versus:0:1:3", 1, 0, 1, 3, 0, 5},
        {"--start=versus:5:5:5:7", 1, 5, 5, 5, 0, 7},
        {"--start=practice:5:2:3", 2, 5, 1, 2, 3, 5},
        {"--start=practice:0:1:0", 2, 0, 1, 1, 0, 5},
        {"--start=versus:0:1", -1},      // no stage
        {"--start=versus:0:1:6", -1},    // stage 1..5
        {"--start=versus:6:1:1", -1},    // characters 0..5
        {"--start=versus:0:1:1:0", -1},  // lives 1..7
        {"--start=versus:0:1:1:8", -1},
        {"--start=versus:0:1:1:7:1", -1},         // one number too many
        {"--start=practice:3:1:0", -1},           // no story of its own
        {"--start=practice:0:1:4", -1},           // difficulty 0..3
        {"--start=practice:0:1:0:5", -1},         // lives are the versus set-up's
        {"--start=story:5:2", 0, 5, 1, 1, 2, 5},  // from stage 1
        {"--start=story:0:1:0", -1},              // no stage to choose
        {"--start=story:1:0", -1},                // no story of its own
        {"--start=story:0:4", -1},
        {"--start=versus:0::1", -1},
        {"--start=versus:0:1:1:", -1},
    };
    // Versus takes two characters, a stage and optional lives, 5 if left out; practice takes
    // character, stage and difficulty; story takes character and difficulty and starts at stage 1.
    // For practice and story the second character comes out as 1. So story:5:2 gives mode 0,
    // characters 5 and 1, stage 1, difficulty 2 and 5 lives.
    for (const Case& c : cases) {
        const CommandLine cl = parse({c.arg});
        EXPECT_EQ(cl.start.mode, c.mode) << c.arg;
        EXPECT_EQ(cl.ignored.size(), c.mode < 0 ? 1u : 0u) << c.arg;
        // A refused start promises nothing about its other fields, so those rows end here.
        if (c.mode < 0) continue;
        EXPECT_EQ(cl.start.character[0], c.a) << c.arg;
        EXPECT_EQ(cl.start.character[1], c.b) << c.arg;
        EXPECT_EQ(cl.start.stage, c.stage) << c.arg;
        EXPECT_EQ(cl.start.difficulty, c.difficulty) << c.arg;
        EXPECT_EQ(cl.start.lives, c.lives) << c.arg;
    }
}

TEST(CommandLine, TheComputerPlayerAndTheKeptReplayAreTestOptions) {
    EXPECT_FALSE(parse({}).cpuPlayer);
    EXPECT_EQ(parse({}).recordReplay, 0);
    const CommandLine cl = parse({"--cpu-player", "--record-replay=50"});
    EXPECT_TRUE(cl.cpuPlayer);
    EXPECT_EQ(cl.recordReplay, 50);
    EXPECT_TRUE(cl.ignored.empty());
    // Slots run from 1 to 50. Zero stands for no recording, so a refused slot differs from an
    // absent option just by its entry in ignored.
    for (const char* bad : {"--record-replay=0", "--record-replay=51", "--record-replay=x"}) {
        const CommandLine b = parse({bad});
        EXPECT_EQ(b.recordReplay, 0) << bad;
        EXPECT_EQ(b.ignored.size(), 1u) << bad;
    }
}

// A scripted session keeps its window and GL pictures but runs on the virtual clock with the
// scripted keys only; the test switches are off unless named.
TEST(CommandLine, AnInputScriptRunsScriptedOnTheVirtualClockWithTheSwitchesAsked) {
    const CommandLine plain = parse({"--skip-launcher"});
    EXPECT_FALSE(plain.virtualClock);
    EXPECT_EQ(plain.gameSwitches, 0);
    EXPECT_FALSE(plain.drawOnlyShots);

    const CommandLine cl = parse({"--input=sdl", "--input-script=session.vks", "--invincible",
                                  "--skip-dialogue", "--draw-only-shots"});
    EXPECT_EQ(cl.inputScript, "session.vks");
    EXPECT_EQ(cl.input, InputKind::scripted);  // whatever --input said
    EXPECT_TRUE(cl.virtualClock);
    EXPECT_FALSE(cl.headless);
    EXPECT_EQ(cl.render, RenderBackend::gl);
    EXPECT_TRUE(cl.drawOnlyShots);
    // The switches are bits of one number, so options given together add up instead of replacing
    // each other.
    EXPECT_EQ(cl.gameSwitches, PlayRecord::kSwitchUnhittable | PlayRecord::kSwitchSkipDialogue);
    EXPECT_TRUE(cl.ignored.empty());

    EXPECT_EQ(parse({"--skip-dialogue"}).gameSwitches, PlayRecord::kSwitchSkipDialogue);
    EXPECT_TRUE(parse({"--headless"}).virtualClock);
    EXPECT_EQ(parse({"--input-script="}).ignored.size(), 1u);
}

TEST(CommandLine, KeyNamesForScripts) {
    const struct {
        const char* name;
        int code;
    } cases[] = {{"z", 44}, {"esc", 1}, {"f1", 59},   {"w", 17}, {"a", 30},  {"s", 31}, {"d", 32},
                 {"j", 36}, {"k", 37},  {"200", 200}, {"0", 0},  {"256", 0}, {"F1", 0}, {"", 0}};
    // 0 means no such key. Names are matched with their case, so f1 gives 59 and F1 gives 0; a
    // number stands for its own code, as 200 does, but 256 is out of range.
    for (const auto& c : cases) EXPECT_EQ(keyCode(c.name), c.code) << c.name;
}

}  // namespace
