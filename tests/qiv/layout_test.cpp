#include <gtest/gtest.h>

#include <functional>

#include "qiv/layout_parser.h"
#include "qiv/qiv.h"
#include "qiv/qiv_fixture.h"
#include "qiv/qiv_status.h"

namespace {

// Input of frame f (1-based): advance and skip words.
using Script = std::function<void(int frame, QivInput&)>;

class Dialogue : public qivtest::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        auto zip = testDataZip();
        ASSERT_TRUE(start(zip));
    }

    // Runs a layout until qivUpdate reports the end; the frame of the end, or -1.
    static int framesUntilEnd(const char* layout, const Script& script, int limit = 2000) {
        // Starts the layout from its beginning, which lets a test run the same one several times
        // and number the frames from 1.
        qivChange(layout);
        for (int f = 1; f <= limit; ++f) {
            // A fresh input for each frame, so a key counts as held only while the script sets it
            // again.
            QivInput in;
            script(f, in);
            if (!qivUpdate(&in)) return f;
        }
        // The limit turns a layout that waits for input for ever into a result that can be tested.
        return -1;
    }
    // Builds a script that holds advance on the listed frames and skip from skipFrom onwards; 0
    // means no skip. The list is captured by value because the script outlives this call.
    static Script pressesAt(std::vector<int> frames, int skipFrom = 0) {
        return [frames, skipFrom](int f, QivInput& in) {
            in.words[0] = std::find(frames.begin(), frames.end(), f) != frames.end() ? 1 : 0;
            in.words[2] = skipFrom && f >= skipFrom ? 1 : 0;
        };
    }
};

TEST_F(Dialogue, TypesAdvancesAndEndsOnTheSameFrameEveryRun) {
    // line 1: 9 characters at 2 frames (typed after frame 18); wait for a press at 25;
    // line 2: 6 characters (typed after frame 36); the press at 40 reaches the end.
    const Script presses = pressesAt({25, 40});
    const int first = framesUntilEnd("talk", presses);
    EXPECT_EQ(first, 40);
    // The repeats would drift if typing progress or key state were carried over from the run
    // before.
    for (int run = 0; run < 3; ++run) EXPECT_EQ(framesUntilEnd("talk", presses), first);
    EXPECT_EQ(qivGetInt(qivGetVar("NextMode")), 1) << "the layout leaves its result behind";
    EXPECT_FALSE(qivGetVisible(qivGetVar("Chara1")));
    EXPECT_FALSE(qivUpdate(nullptr)) << "an ended layout stays ended";
}

TEST_F(Dialogue, StepsAreTimedInFrames) {
    const int chara = qivGetVar("Chara1");
    qivChange("talk");
    QivInput none;
    // A single update runs the opening steps up to the first one that waits, so the picture, the
    // face and the text have all begun on frame 1.
    EXPECT_TRUE(qivUpdate(&none));
    EXPECT_TRUE(qivGetVisible(chara));
    EXPECT_EQ(qivGetInt(qivGetVar("Face1")), 2);
    // One tenth of 255 is 25.5, which rounds up to 26.
    EXPECT_EQ(qivGetColor(chara) >> 24, 26u) << "fading from 0 to 255 over 10 frames";
    EXPECT_TRUE(qivIsWritingText(qivGetVar("txtMain1")));
    for (int f = 2; f <= 10; ++f) qivUpdate(&none);
    EXPECT_EQ(qivGetColor(chara) >> 24, 255u);

    const int next = qivGetVar("NextMode");
    qivChange("timing");
    std::vector<int> seen;
    while (qivUpdate(nullptr)) seen.push_back(qivGetInt(next));
    // The update that ends the layout returns false, so the loop does not store that frame. This
    // adds it as the fourth entry.
    seen.push_back(qivGetInt(next));
    // wait 3 holds three frames; wait 0 holds none
    EXPECT_EQ(seen, (std::vector<int>{1, 1, 1, 3}));
}

TEST_F(Dialogue, APressDuringTypingShowsTheWholeLineFirst) {
    const int main = qivGetVar("txtMain1");
    // the press at 5 completes line 1, the one at 7 moves on, the one at 9 completes line 2,
    // the one at 11 ends; a press is a frame with advance down after one with it up
    EXPECT_EQ(framesUntilEnd("talk", pressesAt({5, 7, 9, 11})), 11);
    EXPECT_EQ(framesUntilEnd("talk", pressesAt({5, 6, 7, 8})), -1);
    qivChange("talk");
    QivInput in;
    // Advance is up for these four frames, which makes frame 5 a press.
    for (int f = 1; f <= 4; ++f) qivUpdate(&in);
    EXPECT_TRUE(qivIsWritingText(main));
    in.words[0] = 1;
    qivUpdate(&in);
    EXPECT_FALSE(qivIsWritingText(main));
}

TEST_F(Dialogue, HoldingAdvanceCountsOnce) {
    // held from before the layout started: no press at all, the line types out at its pace
    const Script held = [](int, QivInput& in) { in.words[0] = 1; };
    EXPECT_EQ(framesUntilEnd("talk", held, 300), -1);
    EXPECT_FALSE(qivIsWritingText(qivGetVar("txtMain1")));
    // let go on frame 3 and pressed again on frame 4: that completes line 1 at once
    qivChange("talk");
    QivInput in;
    for (int f = 1; f <= 4; ++f) {
        // Down on frames 1 and 2, up on 3, down on 4. At two frames a character only a little of
        // the nine-character line could have been typed by then, so a finished line proves the
        // press was seen.
        in.words[0] = f == 3 ? 0 : 1;
        qivUpdate(&in);
    }
    EXPECT_FALSE(qivIsWritingText(qivGetVar("txtMain1")));
}

TEST_F(Dialogue, SkipJumpsToTheTail) {
    EXPECT_EQ(framesUntilEnd("talk", pressesAt({}, 10)), 10);
    EXPECT_EQ(qivGetInt(qivGetVar("NextMode")), 1) << "the tail after the skip mark still runs";
    EXPECT_FALSE(qivIsWritingText(qivGetVar("txtMain1")));
    // skip held from the first frame
    EXPECT_EQ(framesUntilEnd("talk", pressesAt({}, 1)), 1);
    // once past the mark a skip changes nothing
    qivChange("menu");
    QivInput in;
    in.words[2] = 1;
    // True means that the layout is still running: a held skip does not end the menu.
    EXPECT_TRUE(qivUpdate(&in));
}

TEST_F(Dialogue, RulesReactToVariablesAndTheLayoutHolds) {
    const int next = qivGetVar("NextMode");
    const int row = qivGetVar("txtMenu0");
    qivChange("menu");
    // Rules are looked at during an update, so the value set here has no effect until the next
    // one.
    qivSetInt(next, 101);
    EXPECT_TRUE(qivUpdate(nullptr));
    EXPECT_EQ(qivGetInt(next), 0) << "the rule consumes the value";
    qivSetInt(next, -1);
    EXPECT_TRUE(qivUpdate(nullptr));
    EXPECT_EQ(qivGetInt(qivGetVar("Playing")), 1);
    // No rule matches and no input comes, so the menu must stay open; 600 frames also give the row
    // time to finish typing.
    for (int f = 0; f < 600; ++f) ASSERT_TRUE(qivUpdate(nullptr));
    EXPECT_FALSE(qivIsWritingText(row));
}

// Scrolling credits: an object glides to its place over frames while the layout goes on.
TEST_F(Dialogue, MoveGlidesOverItsFrames) {
    const int main = qivGetVar("Main1");
    qivChange("glide");
    std::vector<int> ys;
    for (int f = 0; f < 5; ++f) {
        qivUpdate(nullptr);
        ys.push_back(qivGetPosY(main));
    }
    EXPECT_EQ(ys, (std::vector<int>{75, 50, 25, 0, 0}));
    EXPECT_EQ(qivGetPosX(main), 40);
    // the game placing the object stops a glide under way
    qivChange("glide");
    qivUpdate(nullptr);
    qivSetPos(main, 1, 2);
    qivUpdate(nullptr);
    EXPECT_EQ(qivGetPosY(main), 2);
}

// Editors on some systems put a byte-order mark in front of a UTF-8 file.
TEST(LayoutParser, AByteOrderMarkIsNoPartOfTheFirstLine) {
    const std::string bom = "\xEF\xBB\xBF";
    qiv::EntryTable table;
    std::string font, error;
    ASSERT_TRUE(qiv::parseDeclarations(bom + "font \"gothic.ttf\"\nint N 3\ntext T w=8 h=8\n",
                                       table, font, error))
        << error;
    EXPECT_EQ(font, "gothic.ttf");
    qiv::Layout layout;
    ASSERT_TRUE(qiv::parseLayout(bom + "set N 5\ntext T \"\xE3\x81\x82\"\n", table, layout, error))
        << error;
    ASSERT_EQ(layout.steps.size(), 2u);
    EXPECT_EQ(layout.steps[0].op, qiv::StepOp::Set);
    EXPECT_EQ(layout.steps[0].a, 5);
    ASSERT_TRUE(qiv::parseLayout(bom + "on N 3 do set N 0\n", table, layout, error)) << error;
    EXPECT_EQ(layout.rules.size(), 1u);
    // only at the very start: elsewhere the bytes are text and a mistake
    EXPECT_FALSE(qiv::parseLayout("set N 5\n" + bom + "set N 6\n", table, layout, error));
    EXPECT_EQ(error.substr(0, 7), "line 2:");
}

TEST(LayoutParser, ReportsTheLineOfTheFirstError) {
    // Source text paired with the exact message expected for it.
    struct Case {
        const char* source;
        const char* error;
    } declarations[] = {
        {"bogus Foo", "line 1: unknown declaration bogus"},
        {"int A\n\n# note\nint A", "line 4: duplicate name A"},
        {"text T x=0", "line 1: text needs w and h"},
        {"rect R parent=Nope", "line 1: unknown parent Nope"},
        {"rect R color=GGGGGG", "line 1: colour is six hex digits RRGGBB"},
        {"string S \"open", "line 1: unclosed string"},
        {"text T w=10 h=10 size=500", "line 1: unknown attribute or value out of range: size"},
        {"rect R w=99999", "line 1: unknown attribute or value out of range: w"},
        {"image I w=4", "line 1: image needs file=\"...\""},
        {"int N x", "line 1: int NAME [number]"},
        {"rect R x", "line 1: expected name=value"},
    };
    for (const auto& c : declarations) {
        SCOPED_TRACE(c.source);
        // A new table for each source, so a name declared by one case cannot cause a duplicate in
        // the next.
        qiv::EntryTable table;
        std::string font, error;
        EXPECT_FALSE(qiv::parseDeclarations(c.source, table, font, error));
        EXPECT_EQ(error, c.error);
    }

    // This table provides the names for the layouts below: N is an int, S a string, G a group and
    // T a text. The cases about unsuitable names depend on those kinds.
    qiv::EntryTable table;
    std::string font, error;
    ASSERT_TRUE(
        qiv::parseDeclarations("font \"gothic.ttf\"\nint N -4\nstring S \"a\"\ngroup G x=1 y=-2\n"
                               "text T parent=G w=8 h=8 speed=3",
                               table, font, error))
        << error;
    EXPECT_EQ(font, "gothic.ttf");
    EXPECT_EQ(table.get(table.find("N"))->value, -4);
    EXPECT_EQ(table.get(table.find("T"))->parent, table.find("G"));

    // An unknown name and a known name of the wrong kind share one message: Nope does not exist,
    // while N exists but cannot hold a text step.
    Case layouts[] = {
        {"frobnicate", "line 1: unknown step frobnicate"},
        {"wait -1", "line 1: negative wait"},
        {"wait x", "line 1: expected a number"},
        {"show Nope", "line 1: unknown or unsuitable name Nope"},
        {"text N \"x\"", "line 1: unknown or unsuitable name N"},
        {"key\non N 1 do key", "line 2: key cannot run in a rule"},
        {"set N \"text\"", "line 1: int variable needs a number"},
        {"set S 4", "line 1: string variable needs a quoted text"},
        {"text T \"${nope}\"", "line 1: unknown variable nope"},
        {"text T \"${S\"", "line 1: unclosed ${"},
        {"on S 1 do show G", "line 1: rules watch int variables: S"},
        {"on N 1 show G", "line 1: on VARIABLE VALUE do STEP [; STEP ...]"},
        {"pos G 1", "line 1: wrong number of arguments for pos"},
    };
    for (const auto& c : layouts) {
        SCOPED_TRACE(c.source);
        // The table is shared because parsing a layout only looks names up in it, while the layout
        // itself starts empty for each case.
        qiv::Layout layout;
        EXPECT_FALSE(qiv::parseLayout(c.source, table, layout, error));
        EXPECT_EQ(error, c.error);
    }
    qiv::Layout layout;
    ASSERT_TRUE(
        qiv::parseLayout("on N 3 do show G ; hide G\npos G -5 6\nend", table, layout, error))
        << error;
    ASSERT_EQ(layout.rules.size(), 1u);
    EXPECT_EQ(layout.rules[0].steps.size(), 2u);
    // The line beginning with on went to the rules, so the first ordinary step is the pos line,
    // with -5 as its first number.
    EXPECT_EQ(layout.steps[0].a, -5);
}

}  // namespace
