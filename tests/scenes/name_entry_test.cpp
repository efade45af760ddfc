/*
 * Exercises an eight-character name entry: a grid of characters with two buttons below it, steered
 * by either player, which writes into the caller's buffer and into the glyphs of a text line. The
 * first group of checks calls reset and then handleInput once per host frame. The second runs the
 * whole entry as a coroutine, with a fade-in, the input and a fade-out, resumed once per frame.
 * Both read the typed name back from the buffer and from the texture cells of the glyphs, because
 * the two are updated separately.
 */
#include "scenes/name_entry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/coroutine.h"
#include "gfx/sprite_batch.h"
#include "gfx/sprite_text.h"
#include "scenes/ui_host.h"

namespace {

using scenetest::UiHost;
using Keys = std::initializer_list<std::pair<int, int>>;

constexpr int kP1 = 0;
constexpr int kP2 = 1;
// In the row that SetUp prints, the eight X characters take up columns 6 to 13.
constexpr int kFirstColumn = 6;

// The code a glyph shows, read back from its texture cell; ' ' for the empty cell.
int shownCode(const SpriteText& line, int i) {
    // The half texel is added to undo the shift in the stored coordinates, and the 0.5 before the
    // cast rounds to the nearest pixel.
    const QuadVertex* v = line.glyph(i)->vertex(0);
    const float half = 0.5f / 512;
    const int x = static_cast<int>((v->u + half) * 512 + 0.5f);
    const int y = static_cast<int>((v->v + half) * 512 + 0.5f);
    if (x == 0 && y == 0) return ' ';
    // Glyph cells are 16 wide and 20 high, 32 to a row, and start at y = 384 with code 32. A cell
    // at (16, 404) gives 32 + 1 + 1 * 32 = 65, which is 'A'. The division by 20 has to come before
    // the multiplication by 32.
    return 32 + x / 16 + (y - 384) / 20 * 32;
}

class NameEntryTest : public testing::Test {
protected:
    void SetUp() override {
        line.setPos(Fixed::fromInt(330), Fixed::fromInt(176));
        // The X characters are there to be blanked by reset, and the text around them shows
        // whether it touches columns that are not part of the name.
        line.printf("%s", " 3rd. XXXXXXXX    1234567 ");
        // Nine bytes are eight blanks and the terminator. The buffer has to be filled here because
        // reset does not clear it.
        std::memcpy(name, "        ", 9);
        entry.reset(name, &line, kFirstColumn, 8);
    }
    // One fresh press and the frame's handleInput.
    bool press(Keys keys) {
        // An empty frame makes the following keys new presses, so the same button can be pressed
        // again and again.
        host.frame();
        host.frame(keys);
        return entry.handleInput();
    }
    // Moves the grid cursor from a character row to a cell by RIGHT, then DOWN presses.
    void goTo(int cell) {
        // In the button row RIGHT jumps 16 cells, so the column can be set only while the cursor
        // is on a character row. To reach 120 from 0 it takes 24 RIGHT presses and then DOWN
        // through 56 and 88 from 24. Nothing is typed on the way, but each step makes a sound.
        ASSERT_LT(entry.cell(), 96);
        for (int n = 0; n < 32 && entry.cell() % 32 != cell % 32; ++n) {
            press({{kP1, kButtonRight}});
        }
        for (int n = 0; n < 4 && entry.cell() != cell; ++n) press({{kP1, kButtonDown}});
        ASSERT_EQ(entry.cell(), cell);
    }
    // Reads the glyphs and not the buffer, so a change that reached just one of them shows up.
    std::string shown() const {
        std::string s;
        for (int i = 0; i < 8; ++i) s += static_cast<char>(shownCode(line, kFirstColumn + i));
        return s;
    }

    UiHost host;
    SpriteBatch batch{4096, 6144};
    SpriteText line{&batch, 40, glyphCellSmall, false, 0};
    NameEntry entry{host, &batch};
    char name[10] = {};
};

TEST_F(NameEntryTest, ResetBlanksTheNameInTheLineButNotTheBuffer) {
    std::memcpy(name, "OLDNAME ", 9);
    entry.reset(name, &line, kFirstColumn, 8);
    EXPECT_EQ(shown(), "        ");
    // Columns 5 and 14 are the neighbours of the name's range, and column 1 belongs to the rank
    // text, which must survive.
    EXPECT_EQ(shownCode(line, 5), ' ');
    EXPECT_EQ(shownCode(line, 1), '3');
    EXPECT_EQ(shownCode(line, 14), ' ');
    EXPECT_STREQ(name, "OLDNAME ");
    EXPECT_EQ(entry.cell(), 0);
    EXPECT_EQ(entry.position(), 0);
    EXPECT_TRUE(entry.gridCursor().isShown());
    EXPECT_TRUE(entry.button(1).isShown());
    entry.hide();
    EXPECT_FALSE(entry.gridCursor().isShown());
    EXPECT_FALSE(entry.textCursor().isShown());
    EXPECT_FALSE(entry.button(0).isShown());
}

// Cells 0 to 95 are three character rows of 32, and 96 to 127 are the button row. UP and DOWN keep
// the column and wrap: 5 goes up to 101, and 120 goes down to 24. LEFT and RIGHT stay within a
// character row, so 32 goes left to 63. In the button row either one switches between the two
// halves of 16 cells: 127 goes to 111, and 112 goes right to 96.
TEST_F(NameEntryTest, TheGridCursorMovesWithWrapAround) {
    struct Case {
        int from, button, to;
    } cases[] = {
        {5, kButtonUp, 101},      {120, kButtonDown, 24},  {40, kButtonUp, 8},
        {10, kButtonDown, 42},    {32, kButtonLeft, 63},   {63, kButtonRight, 32},
        {33, kButtonLeft, 32},    {5, kButtonRight, 6},    {100, kButtonLeft, 116},
        {100, kButtonRight, 116}, {127, kButtonLeft, 111}, {112, kButtonRight, 96},
        {96, kButtonUp, 64},      {64, kButtonDown, 96},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " button " << c.button);
        entry.reset(name, &line, kFirstColumn, 8);
        goTo(c.from);
        // A failed assertion inside goTo leaves that helper only, so the start cell is checked
        // again before the case goes on.
        ASSERT_EQ(entry.cell(), c.from);
        host.takeSounds();
        EXPECT_FALSE(press({{kP1, c.button}}));
        EXPECT_EQ(entry.cell(), c.to);
        EXPECT_EQ(host.takeSounds(), std::vector<int>{45});
    }
}

// Cell 33 holds code 32 + 33 = 65, the 'A'. SHOT writes it and moves on to the next place while
// the grid cursor stays put. SHOT and BOMB are taken before a direction from either player, and
// BOMB on an empty name sends the cursor to cell 112.
TEST_F(NameEntryTest, KeysOfEitherPlayerInOrderOfPrecedence) {
    struct Case {
        const char* name;
        Keys keys;
        int cell, position;
        std::string buffer;
        std::vector<int> sounds;
    } cases[] = {
        {"SHOT types the cell's character", {{kP1, kButtonShot}}, 33, 1, "A       ", {45}},
        {"the second player types too", {{kP2, kButtonShot}}, 33, 1, "A       ", {45}},
        {"SHOT comes before a move",
         {{kP1, kButtonShot}, {kP2, kButtonDown}},
         33,
         1,
         "A       ",
         {45}},
        {"BOMB comes before a move",
         {{kP1, kButtonBomb}, {kP1, kButtonUp}},
         112,
         0,
         "        ",
         {45}},
        {"no key", {}, 33, 0, "        ", {}},
        {"a button the entry does not read", {{kP1, kButtonSlow}}, 33, 0, "        ", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::memcpy(name, "        ", 9);
        entry.reset(name, &line, kFirstColumn, 8);
        goTo(33);
        host.takeSounds();
        EXPECT_FALSE(press(c.keys));
        EXPECT_EQ(entry.cell(), c.cell);
        EXPECT_EQ(entry.position(), c.position);
        EXPECT_EQ(std::string(name), c.buffer);
        EXPECT_EQ(host.takeSounds(), c.sounds);
    }
}

TEST_F(NameEntryTest, TheEighthCharacterGoesToTheEndButtonAndAFurtherOneReplacesIt) {
    goTo(33);  // 'A'
    for (int i = 0; i < 7; ++i) press({{kP1, kButtonShot}});
    EXPECT_EQ(entry.position(), 7);
    EXPECT_EQ(entry.cell(), 33);
    // The eighth SHOT fills the last place, but the position cannot go beyond 7. The cursor jumps
    // to the end button instead, so that a further SHOT would confirm the name.
    press({{kP1, kButtonShot}});
    EXPECT_EQ(entry.cell(), NameEntry::kEndButton);
    EXPECT_EQ(entry.position(), 7);
    EXPECT_STREQ(name, "AAAAAAAA");
    press({{kP1, kButtonUp}});  // cell 64: '`'
    press({{kP1, kButtonRight}});
    // Cell 65 is 'a'. The position is still 7, so the character replaces the eighth one and does
    // not run past it, and the cursor jumps to the end button again.
    press({{kP1, kButtonShot}});
    EXPECT_STREQ(name, "AAAAAAAa");
    EXPECT_EQ(shown(), "AAAAAAAa");
    EXPECT_EQ(entry.cell(), NameEntry::kEndButton);
}

// What BOMB does depends on the current place. A filled place is erased and the position stays; a
// blank one first steps back and erases there. With "ABCD" and position 4, it goes to 3 and
// removes the D. A blank first place has nothing before it, so the cursor moves to the cancel
// button.
TEST_F(NameEntryTest, BombErasesAndStepsBackOverBlanks) {
    struct Case {
        const char* name;
        const char* before;
        int position;
        const char* after;
        int positionAfter, cell;
    } cases[] = {
        {"an empty first place jumps to cancel", "        ", 0, "        ", 0, 112},
        {"a filled place is erased where it is", "ABCD    ", 3, "ABC     ", 3, 33},
        {"a blank place steps back first", "ABCD    ", 4, "ABC     ", 3, 33},
        {"a filled first place is erased", "A       ", 0, "        ", 0, 33},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::memcpy(name, "        ", 9);
        entry.reset(name, &line, kFirstColumn, 8);
        goTo(33);
        for (int i = 0; i < c.position; ++i) press({{kP1, kButtonShot}});
        // The presses above set the position and this copy sets the text. It works because the
        // entry looks at the caller's buffer when BOMB arrives.
        std::memcpy(name, c.before, 9);
        press({{kP1, kButtonBomb}});
        EXPECT_STREQ(name, c.after);
        EXPECT_EQ(entry.position(), c.positionAfter);
        EXPECT_EQ(entry.cell(), c.cell);
        EXPECT_EQ(shownCode(line, kFirstColumn + c.positionAfter), ' ');
    }
}

TEST_F(NameEntryTest, TheButtonsEndOrCancel) {
    goTo(NameEntry::kEndButton);
    host.takeSounds();
    EXPECT_TRUE(press({{kP1, kButtonShot}}));
    EXPECT_EQ(entry.result(), NameEntry::kConfirmed);
    EXPECT_EQ(host.takeSounds(), std::vector<int>{46});
    entry.reset(name, &line, kFirstColumn, 8);
    // Cell 120 lies inside the cancel half and not at its first cell, so this also shows that the
    // whole half acts as the button.
    goTo(120);
    host.takeSounds();
    EXPECT_TRUE(press({{kP2, kButtonShot}}));
    EXPECT_EQ(entry.result(), NameEntry::kCancelled);
    EXPECT_EQ(host.takeSounds(), std::vector<int>{47});
}

// A character cell has its cursor at x = 72 + 16 * column and y = 251 + 20 * row. Cell 33 is
// column 1 of row 1, hence (88, 271). On a button the cursor takes the button's size and place
// whatever the column: cell 100 gives 280 and cell 127 gives 360.
TEST_F(NameEntryTest, CursorsFollowTheCellAndThePlace) {
    struct Case {
        int cell;
        int x, y, w, h;
    } cases[] = {
        {0, 72, 251, 14, 18},    {33, 88, 271, 14, 18},   {95, 72 + 16 * 31, 291, 14, 18},
        {100, 280, 320, 72, 20}, {127, 360, 320, 72, 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cell);
        entry.reset(name, &line, kFirstColumn, 8);
        goTo(c.cell);
        const Sprite& g = entry.gridCursor();
        EXPECT_EQ(g.x(), c.x);
        EXPECT_EQ(g.y(), c.y);
        EXPECT_EQ(g.width(), c.w);
        EXPECT_EQ(g.height(), c.h);
        EXPECT_FLOAT_EQ(g.vertex(0)->x, static_cast<float>(c.x) - static_cast<float>(c.w) / 2);
    }
    entry.reset(name, &line, kFirstColumn, 8);
    goTo(33);
    press({{kP1, kButtonShot}});
    press({{kP1, kButtonShot}});
    // Two characters have been typed, so the text cursor belongs at the third place of the name,
    // one pixel below the glyph's own y.
    const Sprite* glyph = line.glyph(kFirstColumn + 2);
    EXPECT_EQ(entry.textCursor().x(), glyph->x());
    EXPECT_EQ(entry.textCursor().y(), glyph->y() + 1);
}

TEST_F(NameEntryTest, TheCursorsAreOrangeAtHalfTheAlpha) {
    entry.setAlpha(255);
    // An alpha of 255 must give 128, which plain halving in whole numbers would miss with 127. The
    // buttons take the alpha unreduced.
    EXPECT_EQ(entry.gridCursor().vertex(0)->color, Color(128, 255, 160, 0));
    EXPECT_EQ(entry.button(0).alpha(), 255);
    entry.setAlpha(100);
    EXPECT_EQ(entry.textCursor().vertex(3)->color, Color(50, 255, 160, 0));
    EXPECT_EQ(entry.button(1).alpha(), 100);
}

// The coroutine body as the title runs it, one resume per frame.
class NameEntryRunTest : public NameEntryTest {
protected:
    // Only hands over the body; the checks advance it with frame. The variable result stays at -1
    // until run returns. The body uses the base fixture's members, which are built before the
    // coroutine and destroyed after it.
    void start(bool cancelAllowed) {
        co.setTask([this, cancelAllowed](Corocont& c) {
            result = entry.run(c, name, &line, kFirstColumn, 8, cancelAllowed);
            return 0;
        });
    }
    void frame(Keys keys = {}) {
        // The keys must be in place before the body is resumed, since it reads the input of the
        // current frame.
        host.frame(keys);
        co.resume();
        ++frames;
    }
    // Ends with an empty frame, so the next tap is a new press even with the same button.
    void tap(Keys keys) {
        frame(keys);
        frame();
    }

    Coroutine co{65536};
    int result = -1;
    int frames = 0;
};

TEST_F(NameEntryRunTest, WithoutCancelTheCancelButtonOnlySounds) {
    start(false);
    frame();
    // The fade-in takes 20 frames, and its first one already shows a twentieth of the full alpha,
    // 12 in whole numbers.
    EXPECT_EQ(entry.button(0).alpha(), 255 / 20);
    for (int k = 2; k <= 20; ++k) frame();
    EXPECT_EQ(entry.button(0).alpha(), 255);
    frame();  // the two reads of the last fade-in frame
    host.takeSounds();
    tap({{kP1, kButtonBomb}});
    EXPECT_EQ(entry.cell(), NameEntry::kCancelButton);
    tap({{kP1, kButtonShot}});
    // 45 is the BOMB's jump to the cancel button and 47 the SHOT on it. As cancelling is not
    // allowed, the sound is all that happens and the entry keeps running.
    EXPECT_EQ(host.takeSounds(), (std::vector<int>{45, 47}));
    EXPECT_FALSE(co.isDone());
    EXPECT_EQ(entry.result(), NameEntry::kRunning);
    tap({{kP1, kButtonRight}});
    frame({{kP1, kButtonShot}});  // and the first frame of the fade-out
    EXPECT_EQ(host.takeSounds(), (std::vector<int>{45, 46}));
    // The fade-out has ten steps and the hints fade along with the buttons. The first step leaves
    // 255 - 25 = 230.
    EXPECT_EQ(host.hintAlpha[0], 255 - 255 / 10);
    EXPECT_EQ(entry.button(0).alpha(), 255 - 255 / 10);
    for (int k = 2; k <= 10; ++k) frame();
    EXPECT_EQ(host.hintAlpha[1], 0);
    EXPECT_FALSE(co.isDone());
    // The tenth step has reached alpha 0 but the body has not returned yet. This further resume
    // ends it, with the hints emptied, their alpha back at 255 and the cursors hidden.
    frame();
    EXPECT_TRUE(co.isDone());
    EXPECT_EQ(result, NameEntry::kConfirmed);
    EXPECT_EQ(host.hints[0], "");
    EXPECT_EQ(host.hints[1], "");
    EXPECT_EQ(host.hintAlpha[0], 255);
    EXPECT_EQ(host.hintAlpha[1], 255);
    EXPECT_FALSE(entry.gridCursor().isShown());
}

TEST_F(NameEntryRunTest, WithCancelAllowedTheCancelButtonEndsIt) {
    start(true);
    for (int k = 0; k < 21; ++k) frame();
    tap({{kP1, kButtonBomb}});
    frame({{kP2, kButtonShot}});
    // Covers the remaining steps of the ten-frame fade-out and the frame in which run returns.
    for (int k = 0; k < 11; ++k) frame();
    EXPECT_TRUE(co.isDone());
    EXPECT_EQ(result, NameEntry::kCancelled);
}

TEST_F(NameEntryRunTest, KeysDuringTheFadeInTypeButNeverEnd) {
    start(true);
    frame();
    // SHOT on 'space' at frame 3 types it; the end button pressed in the fade-in is ignored
    tap({{kP1, kButtonShot}});
    tap({{kP1, kButtonUp}});
    EXPECT_EQ(entry.cell(), 96);
    tap({{kP1, kButtonShot}});
    // Seven frames have passed so far, and k takes that value once at the start, so the loop
    // brings the total to 31. That is well beyond the 20 frames of the fade-in, so an end that was
    // merely delayed would show up here.
    for (int k = frames; k <= 30; ++k) frame();
    EXPECT_FALSE(co.isDone());
    EXPECT_EQ(entry.position(), 1);
    EXPECT_EQ(entry.result(), NameEntry::kRunning);
}

}  // namespace
