/*
 * Plays small scripts of key presses, waits and checks against a made-up game, one update at a
 * time. The text is parsed into steps; advance then reads the game through the probe and returns a
 * frame with the keys held, log lines, picture requests and whether to stop. The tests change the
 * probe between calls, as a running game would. The script keeps its place from call to call, so
 * the number and order of advance calls are part of what is tested.
 */
#include "app/input_script.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

// The game as a test sets it, one update at a time.
struct FakeProbe final : ScriptProbe {
    // The start values stand for a game where nothing is going on yet; a test sets just what its
    // script looks at.
    std::string sceneName = "opening";
    std::string screenName;
    int cursorAt = -1;
    int stageNow = 0;
    int phaseNow = -1;
    std::set<std::string> files;
    bool hero = false;
    // Ranking number and name together: {5, "ABE"} makes "ranking 5 ABE" hold but not "ranking 0
    // ABE".
    std::set<std::pair<int, std::string>> names;
    std::set<int> slots;

    std::string scene() const override { return sceneName; }
    std::string screen() const override { return screenName; }
    int cursor() const override { return cursorAt; }
    int stage() const override { return stageNow; }
    int phase() const override { return phaseNow; }
    bool fileExists(const std::string& path) const override { return files.count(path) != 0; }
    bool heroUnlocked() const override { return hero; }
    bool rankingHas(int c, const std::string& name) const override {
        return names.count({c, name}) != 0;
    }
    bool replayKept(int slot) const override { return slots.count(slot) != 0; }
    long long score() const override { return scoreNow; }
    long long scoreNow = 0;
};

InputScript parsed(const std::string& text) {
    InputScript s;
    std::string error;
    // ASSERT cannot be used in a function that returns a value. A script that does not parse is
    // reported and still returned, so later failures in that test may follow from this one.
    EXPECT_TRUE(s.parse(text, error)) << error;
    return s;
}

// The keys of each update until the script ends or n updates passed.
std::vector<std::vector<int>> keysOf(InputScript& s, FakeProbe& p, int n) {
    std::vector<std::vector<int>> out;
    // finished() is asked before advance, so the update in which the script ends is still listed.
    // n stops a script that would go on forever.
    for (int i = 0; i < n && !s.finished(); ++i) out.push_back(s.advance(p).keys);
    return out;
}

TEST(InputScript, UnreadableLinesAreRefusedWithTheirLineNumber) {
    // The big numbers are picked for what a careless conversion makes of them: cut to 32 bits,
    // 4294967297 becomes 1 and 4294967296 becomes 0, which ranking accepts. 2147483648 is one more
    // than the largest 32-bit int.
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"wait", "line 1: cannot read \"wait\""},
        {"# intro\n\npress q", "line 3: cannot read \"press q\""},
        {"press z 0", "line 1: cannot read \"press z 0\""},
        {"until scene menu", "line 1: cannot read \"until scene menu\""},
        {"until fight within", "line 1: cannot read \"until fight within\""},
        {"until fight within 0", "line 1: cannot read \"until fight within 0\""},
        {"tap z fight", "line 1: cannot read \"tap z fight\""},
        {"expect ranking 6 ABE", "line 1: cannot read \"expect ranking 6 ABE\""},
        {"expect replay 51", "line 1: cannot read \"expect replay 51\""},
        {"expect stage 1 within 5", "line 1: cannot read \"expect stage 1 within 5\""},
        {"jump 3", "line 1: cannot read \"jump 3\""},
        {"until boss", "line 1: cannot read \"until boss\""},
        {"until not", "line 1: cannot read \"until not\""},
        {"tap z until", "line 1: cannot read \"tap z until\""},
        {"press z++x", "line 1: cannot read \"press z++x\""},
        {"release", "line 1: cannot read \"release\""},
        {"quit now", "line 1: cannot read \"quit now\""},
        // numbers an int cannot hold are refused, not clamped or cut to their low bits
        {"wait 99999999999999999999", "line 1: cannot read \"wait 99999999999999999999\""},
        {"until fight within 2147483648", "line 1: cannot read \"until fight within 2147483648\""},
        {"expect cursor 4294967297", "line 1: cannot read \"expect cursor 4294967297\""},
        {"expect ranking 4294967296 ABE", "line 1: cannot read \"expect ranking 4294967296 ABE\""},
        {"wait +5", "line 1: cannot read \"wait +5\""},
        {"wait -0", "line 1: cannot read \"wait -0\""},
    };
    for (const auto& c : cases) {
        InputScript s;
        std::string error;
        EXPECT_FALSE(s.parse(c.text, error)) << c.text;
        EXPECT_EQ(error, c.error);
    }
}

TEST(InputScript, LongLinesAndTheLargestNumbersAreRead) {
    InputScript s;
    std::string error;
    const std::string name(100000, 'n');
    // 2147483647 is the largest value that must still pass. The \r before the last newline, as in
    // files with Windows line ends, must not count as part of the number.
    ASSERT_TRUE(
        s.parse("step " + name + "\nwait 2147483647\nuntil fight within 2147483647\r\n", error))
        << error;
    // The step line is kept as a step too, so three lines give three. ASSERT, because the indexing
    // below needs them.
    ASSERT_EQ(s.steps().size(), 3u);
    EXPECT_EQ(s.steps()[0].text, name);
    EXPECT_EQ(s.steps()[1].count, 2147483647);
    EXPECT_EQ(s.steps()[2].count, 2147483647);
    // One key name of 200000 letters, not that many presses, so it is refused. rfind at position 0
    // compares only the start of the message.
    const std::string longLine = "press " + std::string(200000, 'z');
    EXPECT_FALSE(s.parse(longLine, error));
    EXPECT_EQ(error.rfind("line 1: cannot read", 0), 0u);
}

// z comes out as 44, x as 45, up as 200 and left as 203. A press is followed by one update without
// its keys, so two presses in a row stay apart. hold takes no update of its own: its 45 shows in
// the two updates of the wait, beside left's 203 and in the update that lets left go, until
// release all drops it.
TEST(InputScript, PressesHoldForTheirUpdatesAndLetGoBetween) {
    InputScript s = parsed(
        "press z\n"
        "press z+up 2   # two keys at once\n"
        "hold x\n"
        "wait 2\n"
        "press left\n"
        "release all\n"
        "wait 1\n");
    FakeProbe p;
    // the last update is the one that finds the script at its end
    const std::vector<std::vector<int>> want = {{44}, {},        {44, 200}, {44, 200}, {}, {45},
                                                {45}, {45, 203}, {45},      {},        {}};
    EXPECT_EQ(keysOf(s, p, 20), want);
    EXPECT_TRUE(s.finished());
}

TEST(InputScript, AWaitEndsWhenItsConditionHoldsAndFailsNamingTheStepAfterItsLimit) {
    InputScript s = parsed(
        "step to the title\n"
        "until scene title within 3\n"
        "press z\n");
    FakeProbe p;
    ScriptFrame f = s.advance(p);
    EXPECT_EQ(f.log, (std::vector<std::string>{"to the title"}));
    EXPECT_FALSE(f.failed);
    p.sceneName = "title";
    f = s.advance(p);  // holds now: the next step's keys go out in the same update
    EXPECT_EQ(f.keys, (std::vector<int>{44}));

    InputScript late = parsed("step to the title\nuntil scene title within 3\n");
    p.sceneName = "loading";
    // The limit of 3 lets three updates pass without the scene and fails on the fourth. The step
    // line uses up no update, so the first advance already counts.
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(late.advance(p).failed) << i;
    f = late.advance(p);
    EXPECT_TRUE(f.failed);
    EXPECT_TRUE(f.quit);
    EXPECT_EQ(f.message,
              "line 2 (until scene title within 3) in step \"to the title\": did not arrive "
              "within 3 updates");
    EXPECT_TRUE(late.finished());
}

// The cursor goes 1, 2, 3 on the first, third and fifth update, with an empty update after each
// press so that the game sees separate presses. The seventh sends no more keys: it passes the
// expect and ends the script.
TEST(InputScript, TapPressesEveryOtherUpdateUntilItsCondition) {
    InputScript s = parsed("tap down until cursor 3 within 20\nexpect screen record.slot\n");
    FakeProbe p;
    p.screenName = "record.slot";
    p.cursorAt = 0;
    std::vector<std::vector<int>> keys;
    for (int i = 0; i < 6; ++i) {
        keys.push_back(s.advance(p).keys);
        if (!keys.back().empty()) ++p.cursorAt;  // the menu moves on each press
    }
    EXPECT_EQ(keys, (std::vector<std::vector<int>>{{208}, {}, {208}, {}, {208}, {}}));
    EXPECT_EQ(p.cursorAt, 3);
    ScriptFrame f = s.advance(p);
    EXPECT_FALSE(f.failed);
    EXPECT_TRUE(f.quit);  // the last step held: the script is done
    // a cursor counts only where a screen takes keys
    p.screenName = "";
    // cursorAt is still 3 here, yet "not cursor 3" must hold because no screen is up.
    InputScript c = parsed("expect not cursor 3\n");
    EXPECT_FALSE(c.advance(p).failed);
}

// A picture takes two updates: the first only asks for the drawing, the second names the file to
// keep and already goes on to the next step's keys.
TEST(InputScript, AShotAsksForThePictureAndKeepsItOneUpdateLater) {
    InputScript s = parsed("shot 01_title.png\npress z\n");
    FakeProbe p;
    ScriptFrame f = s.advance(p);
    EXPECT_TRUE(f.drawNext);
    EXPECT_TRUE(f.shots.empty());
    EXPECT_TRUE(f.keys.empty());
    f = s.advance(p);
    EXPECT_FALSE(f.drawNext);
    EXPECT_EQ(f.shots, (std::vector<std::string>{"01_title.png"}));
    EXPECT_EQ(f.keys, (std::vector<int>{44}));
}

// Phase 5 counts as a fight and not as dialogue, and stage 3 must not pass for stage 2.
TEST(InputScript, ConditionsReadTheGameAndExpectFailsAtOnce) {
    FakeProbe p;
    p.sceneName = "game";
    p.stageNow = 3;
    p.phaseNow = 5;
    p.hero = true;
    p.files = {"replay/01.rpy"};
    p.names = {{5, "ABE"}};
    p.slots = {2};
    const char* holding[] = {"scene game",         "stage 3",       "fight",
                             "not dialogue",       "hero",          "file replay/01.rpy",
                             "not file bgm02.ogg", "ranking 5 ABE", "not ranking 0 ABE",
                             "replay 2",           "not replay 1",  "not screen title.mode"};
    for (const char* c : holding) {
        InputScript s = parsed(std::string("expect ") + c + "\n");
        EXPECT_FALSE(s.advance(p).failed) << c;
    }
    // A failing expect does not wait for a later update. With no step line before it, the message
    // leaves out the part that names the step.
    InputScript s = parsed("expect stage 2\nwait 5\n");
    const ScriptFrame f = s.advance(p);
    EXPECT_TRUE(f.failed);
    EXPECT_EQ(f.message, "line 1 (expect stage 2): does not hold");
    // the stage and the phases count only while the game scene is up (not while it loads)
    p.sceneName = "loading";
    // stageNow and phaseNow keep their values from the game scene, so these hold only if the scene
    // is looked at first.
    for (const char* c : {"not stage 3", "not fight", "not dialogue"}) {
        InputScript l = parsed(std::string("expect ") + c + "\n");
        EXPECT_FALSE(l.advance(p).failed) << c;
    }
}

// Neither line takes an update, so both texts come out of the first advance, in script order and
// with the score in plain digits.
TEST(InputScript, LogScoreWritesTheScoreAsItStands) {
    InputScript s = parsed("step tally\nlog score\nwait 1\n");
    FakeProbe p;
    p.scoreNow = 2401460;
    EXPECT_EQ(s.advance(p).log, (std::vector<std::string>{"tally", "score 2401460"}));
    InputScript bad;
    std::string error;
    EXPECT_FALSE(bad.parse("log stage", error));
}

// The first update presses z, the second lets it go and the third reaches quit, so press x never
// sends a key.
TEST(InputScript, QuitEndsTheScriptAndTheRestIsNotPlayed) {
    InputScript s = parsed("press z\nquit\npress x\n");
    FakeProbe p;
    EXPECT_FALSE(s.advance(p).quit);
    EXPECT_FALSE(s.advance(p).quit);
    const ScriptFrame f = s.advance(p);
    EXPECT_TRUE(f.quit);
    EXPECT_TRUE(f.keys.empty());
    EXPECT_TRUE(s.finished());
}

}  // namespace
