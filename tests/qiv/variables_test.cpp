/*
 * Checks the variables and objects that the game reaches by name: qivGetVar turns a name into an
 * integer handle, and the other calls read or change the entry behind it. The Variables tests
 * share a fixture that starts the engine on the standard test archive, and some of them switch
 * layouts to see what survives. The EngineStart test does its own starting because it needs starts
 * that fail. The last two tests use qiv::EntryTable and qiv::Entry directly, with no engine
 * running.
 */
#include <gtest/gtest.h>

#include "qiv/entry_table.h"
#include "qiv/qiv.h"
#include "qiv/qiv_fixture.h"
#include "qiv/qiv_status.h"

namespace {

class Variables : public qivtest::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        auto zip = testDataZip();
        ASSERT_TRUE(start(zip));
    }
};

TEST_F(Variables, HandlesAreStableAcrossLayoutChanges) {
    const int next = qivGetVar("NextMode");
    const int hint = qivGetVar("txtHint1");
    ASSERT_NE(next, 0);
    ASSERT_NE(hint, 0);
    EXPECT_NE(next, hint);
    // Changed from its starting value before the two switches, so a layout that reset the
    // variables would show up below.
    qivSetInt(next, -100);
    qivChange("menu");
    qivChange("talk");
    EXPECT_EQ(qivGetVar("NextMode"), next);
    EXPECT_EQ(qivGetVar("txtHint1"), hint);
    EXPECT_EQ(qivGetInt(next), -100) << "values outlive a layout switch";
}

TEST_F(Variables, AnUnknownNameGivesAHandleOnWhichEveryCallIsANoOp) {
    const int bad = qivGetVar("NoSuchThing");
    EXPECT_EQ(bad, 0);
    EXPECT_EQ(qivGetVar(nullptr), 0);
    // Three kinds of bad handle: the 0 of a failed lookup, a negative number and one far past the
    // end of the table. Setters must ignore them and getters must answer 0 or false.
    for (int h : {bad, -3, 99999}) {
        SCOPED_TRACE(h);
        qivSetInt(h, 5);
        qivSetStr(h, "x");
        qivSetVisible(h, true);
        qivSetAlpha(h, 10);
        qivSetPos(h, 1, 2);
        qivClearText(h);
        qivPutText(h, "abc");
        qivUpdateObject(h);
        qivLoad(h, "x.ogg");
        qivPlay(h);
        qivStop(h);
        qivSetPan(h, 50);
        qivSetVolume(h, 50);
        EXPECT_EQ(qivGetInt(h), 0);
        EXPECT_FALSE(qivGetVisible(h));
        EXPECT_EQ(qivGetPosX(h), 0);
        EXPECT_EQ(qivGetPosY(h), 0);
        EXPECT_EQ(qivGetColor(h), 0u);
        EXPECT_FALSE(qivIsWritingText(h));
    }
    // and nothing else moved
    EXPECT_EQ(qivGetInt(qivGetVar("NextMode")), 0);
}

// NextMode is a number and Chara1 a drawn object. Each call checks the kind of the entry, so a
// position on a number or a value on an object is dropped and reads back as 0.
TEST_F(Variables, CallsOfTheWrongKindDoNothing) {
    const int next = qivGetVar("NextMode");
    const int chara = qivGetVar("Chara1");
    qivSetPos(next, 4, 4);
    qivSetInt(chara, 9);
    EXPECT_EQ(qivGetInt(chara), 0);
    EXPECT_EQ(qivGetPosX(next), 0);
    // 160 is where the test data places Chara1, so the calls above have not moved it.
    EXPECT_EQ(qivGetPosX(chara), 160);
    qivPutText(chara, "x");
    EXPECT_FALSE(qivIsWritingText(chara));
}

TEST_F(Variables, ObjectsTakeVisibilityAndAlphaFromTheirParents) {
    const int hint = qivGetVar("Hint1");
    const int back = qivGetVar("HintBack1");
    const int text = qivGetVar("txtHint1");
    EXPECT_TRUE(qivGetVisible(text));
    qivSetVisible(hint, false);
    EXPECT_FALSE(qivGetVisible(text));
    EXPECT_FALSE(qivGetVisible(back));
    qivSetVisible(hint, true);
    qivSetAlpha(hint, 128);
    EXPECT_EQ(qivGetColor(text) >> 24, 128u);
    // The alpha is the top byte of the colour and is multiplied down from the parent: 96 * 128 /
    // 255 is 48 in integer division. The text has a full alpha of its own and therefore shows the
    // parent's 128 unchanged.
    EXPECT_EQ(qivGetColor(back), (96u * 128 / 255) << 24) << "black backing at 96 of 255";
    qivSetAlpha(hint, 999);
    EXPECT_EQ(qivGetColor(text) >> 24, 255u) << "alpha is clamped to 0..255";
    qivSetPos(hint, 10, 20);
    EXPECT_EQ(qivGetPosX(hint), 10);
    EXPECT_EQ(qivGetPosY(hint), 20);
    // The getter returns the stored offset, not the place on screen, so moving the parent to x 10
    // leaves the 8 as it was.
    EXPECT_EQ(qivGetPosX(text), 8) << "a child's position stays relative";
}

TEST_F(Variables, TextIsPutClearedAndTypedOut) {
    const int hint = qivGetVar("txtHint1");
    qivPutText(hint, "ヒント");
    EXPECT_FALSE(qivIsWritingText(hint)) << "a text of speed 0 shows at once";

    const int main = qivGetVar("txtMain1");
    qivPutText(main, "あい");
    // A second put appends instead of replacing, which makes three characters in all. They are
    // counted as code points; in UTF-8 they take nine bytes.
    qivPutText(main, "う");
    EXPECT_TRUE(qivIsWritingText(main));
    int frames = 0;
    // The limit of 100 turns a text that does not finish into a failed count instead of an endless
    // loop.
    while (qivIsWritingText(main) && frames < 100) {
        qivUpdateObject(main);
        ++frames;
    }
    EXPECT_EQ(frames, 6) << "three characters at two frames each";
    qivPutText(main, "え");
    EXPECT_TRUE(qivIsWritingText(main)) << "appended text types on";
    qivClearText(main);
    EXPECT_FALSE(qivIsWritingText(main));
}

TEST_F(Variables, StringVariablesReachTheLayoutsText) {
    // Both variables are set before the layout runs, because its text inserts their values: three
    // characters from edMessage, "おわり", a space and the two digits of 42 make the nine counted
    // below.
    qivSetStr(qivGetVar("edMessage"), "解放。");
    qivSetInt(qivGetVar("NextMode"), 42);
    qivChange("ending");
    const int main = qivGetVar("txtMain1");
    int frames = 0;
    while (qivUpdate(nullptr)) ++frames;
    // "解放。おわり 42" is 9 code points at two frames each, then the end in the next frame
    EXPECT_EQ(frames, 18);
    EXPECT_FALSE(qivIsWritingText(main));
}

TEST_F(Variables, ABrokenOrMissingLayoutEndsAtOnceAndSaysWhy) {
    qivChange("nothere");
    // A failed change leaves no layout running, so the first update already reports the end. The
    // change to "menu" then shows that the engine recovers without a restart.
    EXPECT_FALSE(qivUpdate(nullptr));
    EXPECT_NE(qivLastError().find("nothere.lay"), std::string::npos);
    qivChange("menu");
    EXPECT_TRUE(qivUpdate(nullptr));
}

TEST_F(Variables, AGoodLayoutChangeClearsTheLastError) {
    qivChange("nothere");
    ASSERT_FALSE(qivLastError().empty());
    qivChange("menu");
    EXPECT_EQ(qivLastError(), "");
    qivChange("nothere");
    EXPECT_NE(qivLastError().find("nothere.lay"), std::string::npos);
}

TEST(EngineStart, AFailedStartSaysWhy) {
    // Has to come before any start, since this test does without the fixture.
    qivtest::useDummyAudio();
    const std::string missing = qivtest::scratchDir() + "/no_such_archive.dat";
    ASSERT_FALSE(qivInitCanvas(nullptr, missing.c_str()));
    EXPECT_NE(qivLastError().find("no_such_archive.dat"), std::string::npos);
    // a global.lay that does not parse
    qivtest::ZipWriter zip;
    // The first line is valid and the second is not, so the error has to carry the right line
    // number.
    zip.add("global.lay", std::string("int NextMode 0\nbogus Thing\n"));
    const std::string broken = qivtest::scratchDir() + "/broken.dat";
    ASSERT_TRUE(zip.write(broken));
    ASSERT_FALSE(qivInitCanvas(nullptr, broken.c_str()));
    EXPECT_NE(qivLastError().find("line 2"), std::string::npos) << qivLastError();
    qivtest::ZipWriter good;
    good.add("global.lay", std::string("int NextMode 0\n"));
    const std::string fine = qivtest::scratchDir() + "/fine.dat";
    ASSERT_TRUE(good.write(fine));
    ASSERT_TRUE(qivInitCanvas(nullptr, fine.c_str()));
    EXPECT_EQ(qivLastError(), "") << "a good start forgets the failed one";
    // Ends the one start that succeeded, so the next test does not inherit a running engine.
    qivUninit();
}

// Positions come from layouts and from the game; the parents' sum stays inside the int range.
TEST(EntryTable, AbsolutePositionsNearTheIntLimitDoNotOverflow) {
    // Sums past the int range stick at the nearest limit: INT32_MAX - 10 + 100 gives INT32_MAX. A
    // sum that fits must come out exact even from extreme terms, as INT32_MAX + INT32_MIN = -1
    // does.
    struct Case {
        int parentX, childX, parentY, childY;
        int x, y;
    } cases[] = {
        {INT32_MAX - 10, 100, 5, 6, INT32_MAX, 11},
        {INT32_MIN + 10, -100, INT32_MAX, INT32_MAX, INT32_MIN, INT32_MAX},
        {INT32_MAX, INT32_MIN, -20, 30, -1, 10},
        {300, 20, 400, -30, 320, 370},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.childX);
        qiv::EntryTable table;
        qiv::Entry parent;
        parent.kind = qiv::EntryKind::Group;
        parent.name = "parent";
        parent.x = c.parentX;
        parent.y = c.parentY;
        // The parent goes in first because the child refers to it by the handle returned here.
        const int p = table.add(parent);
        qiv::Entry child;
        child.kind = qiv::EntryKind::Rect;
        child.parent = p;
        child.x = c.childX;
        child.y = c.childY;
        const int h = table.add(child);
        int x = 0, y = 0;
        table.absolutePos(h, x, y);
        EXPECT_EQ(x, c.x);
        EXPECT_EQ(y, c.y);
    }
}

// The expected values round towards the target: one tick of ten from 0 to 255 is 25.5 and gives
// 26, and three of four from 255 to 0 leave 63.75 and give 63. That is why a single tick of a
// 100000000 frame fade already moves the alpha by 1. The length 2147483647 is the largest int, so
// arithmetic on the frame count has to be wider than int.
TEST(Entry, FadesStepLinearlyEvenOverVeryManyFrames) {
    struct Case {
        int from, to, frames, ticks, alpha;
    } cases[] = {
        {0, 255, 10, 1, 26},          {0, 255, 10, 10, 255},     {255, 0, 4, 3, 63},
        {255, 0, 2147483647, 1, 254}, {0, 255, 100000000, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frames);
        qiv::Entry e;
        e.kind = qiv::EntryKind::Rect;
        e.setAlpha(c.from);
        e.startFade(c.to, c.frames);
        for (int t = 0; t < c.ticks; ++t) e.tick();
        EXPECT_EQ(e.alpha, c.alpha);
    }
}

}  // namespace
