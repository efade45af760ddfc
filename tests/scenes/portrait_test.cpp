/*
 * Checks a dialogue portrait made of a body with face, eyes and mouth laid over it, whose
 * position, colour, expression and mouth movement come from engine objects addressed by handle. A
 * table of fake objects stands in for the engine: a check changes an object's fields, calls
 * update, and looks at the frames and quads that result. Blinking takes a replaceable random
 * source, so its timing can be fixed. The last check covers two portraits whose handles are
 * swapped for a win dialogue and restored afterwards.
 */
#include "scenes/portrait.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/render/recording/recording_device.h"

namespace {

// Engine objects kept in a table: handles 1.. in the order the names were first asked for.
class FakeObjects : public DialogueObjects {
public:
    // A new object is visible, white and at the origin. SetUp fills the members by position, so
    // their order matters.
    struct Object {
        int x = 0, y = 0;
        bool visible = true;
        uint32_t color = 0xFFFFFFFF;
        int value = 0;
        bool writing = false;
    };

    // The same name gives the same handle every time. A new one gets the size of the table after
    // the object is appended, so the first is 1 and 0 stays free to mean "no object".
    int getVar(const char* name) override {
        auto it = handles.find(name);
        if (it != handles.end()) return it->second;
        objects.emplace_back();
        names.emplace_back(name);
        return handles[name] = static_cast<int>(objects.size());
    }
    int getPosX(int h) override { return h ? at(h).x : 0; }
    int getPosY(int h) override { return h ? at(h).y : 0; }
    // Like the getters, this accepts handle 0: the write is dropped, and the getters answer 0 or
    // false.
    void setPos(int h, int x, int y) override {
        if (h) at(h).x = x, at(h).y = y;
    }
    bool getVisible(int h) override { return h && at(h).visible; }
    uint32_t getColor(int h) override { return h ? at(h).color : 0; }
    int getInt(int h) override { return h ? at(h).value : 0; }
    bool isWritingText(int h) override { return h && at(h).writing; }

    // Creates the object on first use. The reference points into a vector, so it must not be kept
    // across a call that adds another name.
    Object& operator[](const char* name) { return at(getVar(name)); }
    // Handles start at 1 and the table at 0. Handle 0 must not reach this method; the interface
    // methods above test for it first.
    Object& at(int h) { return objects[static_cast<size_t>(h - 1)]; }
    const std::string& nameOf(int h) const { return names[static_cast<size_t>(h - 1)]; }

private:
    std::vector<Object> objects;
    std::vector<std::string> names;
    std::map<std::string, int> handles;
};

int randomZero() { return 0; }
int randomNine() { return 9; }
int draws = 0;
// Counts how often the portrait asks for a number while always answering 0. The counter is a
// global because the function takes no arguments.
int countingRandom() { return ++draws * 0; }

// The portrait hands out const quads, and the cast gives access to their vertices. These helpers
// only read.
float vertexX(const Quad& q, int i) { return const_cast<Quad&>(q).vertex(i)->x; }
float vertexU(const Quad& q, int i) { return const_cast<Quad&>(q).vertex(i)->u; }
float vertexV(const Quad& q, int i) { return const_cast<Quad&>(q).vertex(i)->v; }

class PortraitTest : public testing::Test {
protected:
    void SetUp() override {
        qiv["Chara1"] = {160, 240, true, 0xFFFFFFFF, 0, false};
        qiv["Chara2"] = {480, 240, true, 0xFFFFFFFF, 0, false};
    }
    Portrait make(int character, bool asDrawn = true, int expression = 0) {
        // The bound value has to match the expression set below, otherwise the first update would
        // take the object's value as a new expression.
        qiv["Face1"].value = expression;
        Portrait p(qiv, asDrawn, character, qiv.getVar("Chara1"), qiv.getVar("Face1"),
                   qiv.getVar("txtMain1"));
        p.setRandomSource(&randomZero);
        // The constructor takes no expression, so one other than 0 is set afterwards. No update
        // has run when the portrait is returned, so its parts still show their first frames.
        if (expression != 0) p.setCharacter(character, expression, asDrawn);
        return p;
    }
    // Eye frame after each of n updates.
    static std::vector<int> eyes(Portrait& p, int n) {
        std::vector<int> out;
        for (int f = 0; f < n; ++f) {
            p.update();
            out.push_back(p.frame(Portrait::kEyes));
        }
        return out;
    }

    FakeObjects qiv;
};

// The eyes stay open for 60 frames plus the random number, 0 and 9 in these cases. A blink is then
// 3 frames half closed, 4 shut and 5 half closed, before the next open spell.
TEST_F(PortraitTest, BlinksAfterAnOpenSpellOfSixtyToSixtyNineFrames) {
    struct Case {
        Portrait::RandomSource random;
        int open;  // frames with the eyes open before the first half-closed one
    } cases[] = {{&randomZero, 60}, {&randomNine, 69}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.open);
        Portrait p = make(0);
        p.setRandomSource(c.random);
        std::vector<int> want(static_cast<size_t>(c.open), 0);
        for (int k : {1, 1, 1, 2, 2, 2, 2, 1, 1, 1, 1, 1, 0, 0}) want.push_back(k);
        EXPECT_EQ(eyes(p, static_cast<int>(want.size())), want);
    }
    // one draw of the generator a frame while the eyes blink, none while they keep their frame
    Portrait p = make(0);
    p.setRandomSource(&countingRandom);
    draws = 0;
    eyes(p, 100);
    EXPECT_EQ(draws, 100);
    qiv["Face1"].value = 5;
    // Takes up expression 5, whose eyes stay shut, before the counter is cleared, so the 100
    // updates below are measured on their own.
    p.update();
    draws = 0;
    eyes(p, 100);
    EXPECT_EQ(draws, 0);
}

// An expression gives one first frame to the face, eyes and mouth alike, and updates then bring
// the eyes and mouth to their own frames. For expression 6 of character 0 all three start at 3;
// later the eyes are open at 0 and the mouth rests at 2, while the face keeps 3. A number without
// a face, such as -4, is still reported back but shows face 0.
TEST_F(PortraitTest, ExpressionsSetTheirFramesAndWhetherTheEyesBlink) {
    struct Case {
        int character, expression;
        int face, eyesAfter100, mouthAtRest;
    } cases[] = {
        {0, 5, 2, 2, 3},                     // eyes shut for good
        {1, 5, 2, 2, 5},  {0, 6, 3, 0, 2},   // first frame 3, then blinking opens the eyes
        {3, 4, 1, 0, 4},  {0, 12, 0, 0, 3},  // expression 2 without mouth movement
        {4, 17, 3, 0, 4}, {2, 9, 0, 0, 0},   // no such face: face 0
        {2, -4, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.character << "/" << c.expression);
        Portrait p = make(c.character, true, c.expression);
        EXPECT_EQ(p.expression(), c.expression);
        EXPECT_EQ(p.frame(Portrait::kFace), c.face);
        EXPECT_EQ(p.frame(Portrait::kEyes), c.face);
        EXPECT_EQ(p.frame(Portrait::kMouth), c.face);
        // With the random source at 0 a blink cycle is 60 + 12 = 72 frames, so update 100 falls in
        // the second open spell. Eyes that blink are therefore at 0 here.
        eyes(p, 100);
        EXPECT_EQ(p.frame(Portrait::kEyes), c.eyesAfter100);
        EXPECT_EQ(p.frame(Portrait::kMouth), c.mouthAtRest);
        EXPECT_EQ(p.frame(Portrait::kFace), c.face);
    }
}

// A mouth cycle is 3 frames of the first picture, 4 of the second, 4 of the third and 5 of the
// second again, 16 in all. Typing that stops after 6 frames still lets the cycle run to its end.
// Typing for 18 reaches into a second cycle, which then also goes on. Between cycles the
// expression's rest frame shows, which for character 1 with expression 5 is 5, the third picture
// of its cycle.
TEST_F(PortraitTest, TheMouthMovesWhileTextTypesAndFinishesItsCycle) {
    struct Case {
        const char* name;
        int character, expression, typingFrames;
        std::vector<int> mouth;
    } cases[] = {
        {"stops mid-cycle", 0, 0, 6, {0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 1, 1, 1, 1, 1, 0, 0}},
        {"a whole cycle and more", 0, 0, 18, {0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 1,
                                              1, 1, 1, 1, 0, 0, 0, 1, 1, 1, 1, 2}},
        {"rest 5 moves 3, 4, 5", 1, 5, 2, {3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 4, 4, 4, 4, 4, 5}},
        {"expression 12 keeps the mouth at rest", 0, 12, 10, {3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3}},
        {"nothing typed", 0, 2, 0, {3, 3, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Portrait p = make(c.character, true, c.expression);
        std::vector<int> got;
        for (size_t f = 0; f < c.mouth.size(); ++f) {
            qiv["txtMain1"].writing = static_cast<int>(f) < c.typingFrames;
            p.update();
            got.push_back(p.frame(Portrait::kMouth));
        }
        EXPECT_EQ(got, c.mouth);
    }
    // without a text object bound the mouth rests
    Portrait p = make(0, true, 0);
    p.bindQivVars(qiv.getVar("Chara1"), qiv.getVar("Face1"), 0);
    qiv["txtMain1"].writing = true;
    p.update();
    p.update();
    p.update();
    // The fourth update is the first at which a moving mouth would show frame 1, so fewer updates
    // would prove nothing.
    p.update();
    EXPECT_EQ(p.frame(Portrait::kMouth), 0);
}

TEST_F(PortraitTest, ANewExpressionComesFromTheBoundIntAndRereadsThePosition) {
    Portrait p = make(0);
    // After 62 updates the eyes are in the second frame of a blink, so a restart of the counters
    // can be told from a blink that simply went on.
    eyes(p, 62);
    ASSERT_EQ(p.frame(Portrait::kEyes), 1);
    qiv["Chara1"].x = 200;
    qiv["Face1"].value = 3;
    p.update();
    EXPECT_EQ(p.expression(), 3);
    EXPECT_EQ(p.frame(Portrait::kFace), 2);
    EXPECT_EQ(p.frame(Portrait::kEyes), 2) << "the counters start again";
    EXPECT_EQ(p.x(), 200);
    // The body is 160 wide and centred on x, so its left edge is at 200 - 80 = 120.
    EXPECT_EQ(vertexX(p.quad(Portrait::kBody), 0), 120.0f);
    p.update();
    EXPECT_EQ(p.frame(Portrait::kEyes), 0);

    // unbound, the expression stays
    p.bindQivVars(qiv.getVar("Chara1"), 0, 0);
    qiv["Face1"].value = 4;
    p.update();
    EXPECT_EQ(p.expression(), 3);
}

// The colour's bytes run alpha, red, green, blue, so 0x80FF2010 is (128, 255, 32, 16). The
// overlays share the body's red, but when half transparent they are fainter: 128 * 200 / 327 is
// 78. Full alpha stays 255. An invisible object turns the colour to zero as well, not just the
// alpha.
TEST_F(PortraitTest, TakesItsColourFromTheVisibleObject) {
    struct Case {
        uint32_t color;
        bool visible;
        Color body;
        int overlayAlpha;
    } cases[] = {
        {0xFFFFFFFF, true, Color(255, 255, 255, 255), 255},
        {0x80FF2010, true, Color(128, 255, 32, 16), 128 * 200 / 327},
        {0x00FFFFFF, true, Color(0, 255, 255, 255), 0},
        {0xFFFFFFFF, false, Color(0, 0, 0, 0), 0},
    };
    Portrait p = make(0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.color);
        qiv["Chara1"].color = c.color;
        qiv["Chara1"].visible = c.visible;
        p.update();
        EXPECT_EQ(p.quad(Portrait::kBody).vertexColor(3), c.body);
        for (auto part : {Portrait::kFace, Portrait::kEyes, Portrait::kMouth}) {
            EXPECT_EQ(p.quad(part).vertexAlpha(0), c.overlayAlpha);
            EXPECT_EQ(p.quad(part).vertexColor(2).r, c.body.r);
        }
    }
    // Without an object there is nothing that could be visible, so the result is the same as for
    // an invisible one.
    p.bindQivVars(0, 0, 0);
    p.update();
    EXPECT_EQ(p.quad(Portrait::kBody).vertexColor(0), Color(0, 0, 0, 0));
}

// Characters occupy blocks 320 pixels apart on a sheet of 1024, with number 5 at (640, 320).
// Adding 10 to a character picks the variant body, 160 pixels further right, and keeps the
// overlays of the base character: 15 takes its body from x = 800 and its face from the block at
// 640.
TEST_F(PortraitTest, CutsItsPicturesFromTheCharactersBlock) {
    const float texel = 1.0f / 1024;
    struct Case {
        int character;
        bool asDrawn;
        int bodyX, bodyY;  // on the sheet
        int blockX, blockY;
    } cases[] = {
        {0, true, 0, 0, 0, 0},          {1, true, 320, 0, 320, 0},
        {11, true, 480, 0, 320, 0},  // the variant body, character 1's overlays
        {5, false, 640, 320, 640, 320}, {15, false, 800, 320, 640, 320},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.character);
        Portrait p = make(c.character, c.asDrawn);
        p.setFaceFrame(2);
        p.setEyeFrame(1);
        p.setMouthFrame(4);
        struct Cell {
            Portrait::Part part;
            int x, y, w, h;
        } cells[] = {
            {Portrait::kBody, c.bodyX, c.bodyY, 160, 256},
            {Portrait::kFace, c.blockX + 120, c.blockY + 256, 60, 20},
            {Portrait::kEyes, c.blockX + 50, c.blockY + 276, 50, 26},
            {Portrait::kMouth, c.blockX + 112, c.blockY + 302, 28, 16},
        };
        for (const auto& cell : cells) {
            const UvRect uv = UvRect::fromPixels(1024, cell.x, cell.y, cell.w, cell.h);
            const Quad& q = p.quad(cell.part);
            // mirrored: the left vertices take the cell's right edge
            EXPECT_FLOAT_EQ(vertexU(q, 0), (c.asDrawn ? uv.left : uv.right) + texel);
            EXPECT_FLOAT_EQ(vertexU(q, 2), (c.asDrawn ? uv.right : uv.left) + texel);
            EXPECT_FLOAT_EQ(vertexV(q, 1), uv.bottom + texel);
        }
    }
}

// An overlay's offset counts from the body's left edge as drawn, and from its right edge when
// mirrored. The eyes of character 0 are 50 wide at offset 54, so with x = 200 they span 174 to 224
// as drawn and 176 to 226 mirrored. The body covers 120 to 280 either way.
TEST_F(PortraitTest, PlacesTheOverlaysMirroredAboutTheBodysCentre) {
    struct Case {
        int character;
        bool asDrawn;
        Portrait::Part part;
        float left, top, right;
    } cases[] = {
        // x + 80 - 104 to x + 80 - 54 when mirrored, x - 80 + 54 on as drawn
        {0, false, Portrait::kEyes, 200 + 80 - 104, 240 - 128 + 64, 200 + 80 - 54},
        {0, true, Portrait::kEyes, 200 - 80 + 54, 240 - 128 + 64, 200 - 80 + 104},
        {0, true, Portrait::kBody, 120, 112, 280},
        {0, false, Portrait::kBody, 120, 112, 280},
        {3, false, Portrait::kMouth, 200 + 80 - 58 - 28, 240 - 128 + 100, 200 + 80 - 58},
        {4, true, Portrait::kFace, 200 - 80 + 50, 240 - 128 + 86, 200 - 80 + 110},
    };
    qiv["Chara1"].x = 200;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.character << " " << c.asDrawn << " " << c.part);
        Portrait p = make(c.character, c.asDrawn);
        const Quad& q = p.quad(c.part);
        EXPECT_EQ(vertexX(q, 0), c.left);
        EXPECT_EQ(const_cast<Quad&>(q).vertex(0)->y, c.top);
        EXPECT_EQ(vertexX(q, 2), c.right);
    }
}

// A bound object decides alone: if it is invisible nothing is drawn, even after show. Without an
// object, show and hide decide. A drawn portrait makes four calls, one for each part.
TEST_F(PortraitTest, DrawsWhenItsObjectIsVisibleOrWhenShown) {
    RecordingDevice device;
    Portrait p = make(0);
    struct Case {
        bool bound, visible, shown;
        size_t draws;
    } cases[] = {
        {true, true, false, 4},
        {true, false, true, 0},
        {false, true, true, 4},
        {false, true, false, 0},
    };
    for (const auto& c : cases) {
        p.bindQivVars(c.bound ? qiv.getVar("Chara1") : 0, 0, 0);
        qiv["Chara1"].visible = c.visible;
        c.shown ? p.show() : p.hide();
        // The device keeps its record across draws, so it is emptied before each case is counted.
        device.clearCalls();
        p.draw(device);
        EXPECT_EQ(device.callsOf(RecordedCall::Kind::drawPrimitiveUp).size(), c.draws);
    }
}

// The versus win dialogue swaps the objects' roles; every stage set-up undoes it, so that a
// restart during that dialogue does not leave portrait 0 speaking through side 1's objects.
TEST_F(PortraitTest, StageSetUpRestoresTheDialogueBindings) {
    const DialogueHandles h = DialogueHandles::lookUp(qiv);
    // The second character is the variant of the first, so both portraits must keep their own
    // number through the swaps.
    const int characters[2] = {2, 12};
    Portrait left(qiv, false, characters[0], h.chara[0], h.face[0], h.text[0]);
    Portrait right(qiv, true, characters[1], h.chara[1], h.face[1], h.text[1]);
    Portrait* both[2] = {&left, &right};

    struct Place {
        const char* name;
        int x, y;
    };
    auto expectPlaces = [&](std::initializer_list<Place> places) {
        for (const auto& pl : places) {
            SCOPED_TRACE(pl.name);
            EXPECT_EQ(qiv[pl.name].x, pl.x);
            EXPECT_EQ(qiv[pl.name].y, pl.y);
        }
    };

    bindVersusWinDialogue(qiv, h, both, characters, 1);
    expectPlaces(
        {{"Chara2", 160, 240}, {"Main2", 320, 70}, {"Chara1", 480, 240}, {"Main1", 320, 410}});
    // With side 1 as the winner the left portrait takes its object and text from side 1's set and
    // the right one its expression from side 0's. The portraits stay at 160 and 480 and keep their
    // characters; it is the objects that change places.
    EXPECT_EQ(qiv.nameOf(left.objectHandle()), "Chara2");
    EXPECT_EQ(qiv.nameOf(left.textHandle()), "txtMain2");
    EXPECT_EQ(qiv.nameOf(right.expressionHandle()), "Face1");
    EXPECT_EQ(left.character(), 2);
    EXPECT_EQ(right.character(), 12);
    EXPECT_EQ(left.x(), 160);
    EXPECT_EQ(right.x(), 480);

    // Must undo the swap completely: the objects' positions, all three handles of both portraits,
    // and the expressions, which go back to 0.
    resetDialogue(qiv, h, both, characters);
    expectPlaces(
        {{"Chara1", 160, 240}, {"Main1", 320, 70}, {"Chara2", 480, 240}, {"Main2", 320, 410}});
    for (int s = 0; s < 2; ++s) {
        SCOPED_TRACE(s);
        EXPECT_EQ(both[s]->objectHandle(), h.chara[s]);
        EXPECT_EQ(both[s]->expressionHandle(), h.face[s]);
        EXPECT_EQ(both[s]->textHandle(), h.text[s]);
        EXPECT_EQ(both[s]->expression(), 0);
    }
    // side 0's mouth follows txtMain1 again
    qiv["txtMain1"].writing = true;
    // Five updates are enough to pass the three frames of the first mouth picture, so a mouth that
    // follows the right text shows frame 1. Side 1's text is not typing, so its mouth stays at 0.
    for (int f = 0; f < 5; ++f) {
        left.update();
        right.update();
    }
    EXPECT_EQ(left.frame(Portrait::kMouth), 1);
    EXPECT_EQ(right.frame(Portrait::kMouth), 0);
    // and side 0 is mirrored, side 1 as drawn
    EXPECT_GT(vertexU(left.quad(Portrait::kBody), 0), vertexU(left.quad(Portrait::kBody), 2));
    EXPECT_LT(vertexU(right.quad(Portrait::kBody), 0), vertexU(right.quad(Portrait::kBody), 2));

    // the winner on the left is the default layout
    bindVersusWinDialogue(qiv, h, both, characters, 0);
    EXPECT_EQ(left.objectHandle(), h.chara[0]);
    expectPlaces({{"Chara1", 160, 240}, {"Main1", 320, 70}});
}

}  // namespace
