/*
 * Drives a menu of sprites or text lines, and a pair of menus over one set of items, through
 * simulated input frames and checks the selection, state, sounds and cursor geometry that come
 * out. The host object supplies the pressed keys and collects the sounds, and the sprite batch
 * backs the items and the cursor. A check sets up items, calls init, selects an item, advances
 * host frames and calls update once per frame. Since update reads the keys of the latest frame,
 * the host must be advanced first, with an empty frame before a key that is to count as newly
 * pressed.
 */
#include "scenes/menu.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/trig.h"
#include "gfx/sprite_batch.h"
#include "scenes/ui_host.h"

namespace {

using scenetest::UiHost;
using Keys = std::initializer_list<std::pair<int, int>>;

constexpr int kP1 = 0;
constexpr int kP2 = 1;
const UvRect kCell = UvRect::fromPixels(512, 0, 0, 64, 32);

// Item i: 64 x 32 at (320, 100 + 40 i), unless a width is given.
Sprite* makeItem(SpriteBatch& batch, int i, int width = 64) {
    // The sprite is handed on as a raw pointer: callers pass it to add and at most keep a plain
    // pointer for later checks. With the default width its centre x is 320 and its edges lie at
    // 288 and 352, which the cursor checks build on.
    auto* s = new Sprite(&batch);
    s->set(Fixed::fromInt(320), Fixed::fromInt(100 + 40 * i), width, 32, kCell, false);
    return s;
}

// Members are built in the order of declaration, so host and batch exist before menu, which takes
// a reference to host, and they are destroyed after it. Keep that order when adding members.
class MenuTest : public testing::Test {
protected:
    // Adds n items and then has the menu read the first player's UP and DOWN with the cursor on
    // the left side. The items get no selection here; a check that depends on a starting item has
    // to call select itself.
    void fill(int n) {
        for (int i = 0; i < n; ++i) menu.add(makeItem(batch, i));
        menu.init(1, kButtonUp, kButtonDown, 0);
    }
    // A fresh press: one frame with nothing down, then the frame with the keys, then the update.
    bool press(Keys keys, bool accept = true) {
        // Without the empty frame, two presses of the same button in a row would look like one
        // held button, and the second would not decide or cancel anything.
        host.frame();
        host.frame(keys);
        return menu.update(accept);
    }
    // Positions are fixed-point; as doubles they can be compared with fractions such as 327.5 and
    // used with a tolerance.
    static double px(Fixed f) { return f.toDouble(); }

    UiHost host;
    SpriteBatch batch{4096, 6144};
    Menu<Sprite> menu{host};
};

// Bit i of the mask enables item i, and -1 stands for no selection. With mask 0b101, DOWN from
// item 0 passes item 1, whose bit is clear, and lands on 2; another DOWN wraps to 0. Among 18
// items 0xFFFF enables just 0 to 15, so DOWN from 15 passes 16 and 17 and wraps to 0. A sole
// enabled item still counts as a move onto itself, with its sound, whereas a mask that enables no
// existing item leaves selection and state alone.
TEST_F(MenuTest, MovesWrapAroundOverTheEnabledItems) {
    struct Case {
        const char* name;
        int items, mask, start, button;
        int selected, state;
        std::vector<int> sounds;
    } cases[] = {
        {"up from the first", 3, 0xFFFF, 0, kButtonUp, 2, Menu<Sprite>::kMoved, {45}},
        {"down from the last", 3, 0xFFFF, 2, kButtonDown, 0, Menu<Sprite>::kMoved, {45}},
        {"down skips a disabled item", 3, 0b101, 0, kButtonDown, 2, Menu<Sprite>::kMoved, {45}},
        {"and wraps to the first", 3, 0b101, 2, kButtonDown, 0, Menu<Sprite>::kMoved, {45}},
        {"up skips a disabled item", 3, 0b101, 2, kButtonUp, 0, Menu<Sprite>::kMoved, {45}},
        {"up from none: the last enabled", 3, 0b011, -1, kButtonUp, 1, Menu<Sprite>::kMoved, {45}},
        {"down from none: the first enabled",
         3,
         0b110,
         -1,
         kButtonDown,
         1,
         Menu<Sprite>::kMoved,
         {45}},
        {"the only enabled item", 3, 0b010, 1, kButtonDown, 1, Menu<Sprite>::kMoved, {45}},
        {"beyond the sixteen enabled at first",
         18,
         0xFFFF,
         15,
         kButtonDown,
         0,
         Menu<Sprite>::kMoved,
         {45}},
        {"no enabled item", 3, 0, 1, kButtonDown, 1, Menu<Sprite>::kIdle, {}},
        {"no enabled item, up", 3, 0, 1, kButtonUp, 1, Menu<Sprite>::kIdle, {}},
        {"enabled bits only past the items", 3, 0b1000, 0, kButtonUp, 0, Menu<Sprite>::kIdle, {}},
        {"no items", 0, 0xFFFF, -1, kButtonDown, -1, Menu<Sprite>::kIdle, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has its own item count, so it needs a new menu; the fixture's one would keep
        // the items added by earlier cases.
        Menu<Sprite> m(host);
        for (int i = 0; i < c.items; ++i) m.add(makeItem(batch, i));
        m.init(1, kButtonUp, kButtonDown, 0);
        m.setEnabledMask(c.mask, true);
        m.select(c.start, true);
        host.frame();
        host.frame({{kP1, c.button}});
        // Throws away whatever was queued during the set-up, so that the comparison below sees
        // just the sounds of this one update.
        host.takeSounds();
        // The return value and the state must agree: update answers true exactly when the state it
        // leaves is something other than kIdle.
        EXPECT_EQ(m.update(true), c.state != Menu<Sprite>::kIdle);
        EXPECT_EQ(m.selected(), c.selected);
        EXPECT_EQ(m.state(), c.state);
        EXPECT_EQ(host.takeSounds(), c.sounds);
    }
}

// Fixes the order in which keys are looked at. BOMB wins over SHOT if the menu can be cancelled;
// if it cannot, BOMB is ignored and SHOT still decides. SHOT in turn wins over a direction. With
// accept false neither button counts, but a direction pressed along with SHOT still moves. The
// sounds are 45 for a move, 46 for a decision and 47 for a cancel.
TEST_F(MenuTest, DecideAndCancelFollowTheirFlags) {
    struct Case {
        const char* name;
        Keys keys;
        bool accept, cancelable;
        int state;
        std::vector<int> sounds;
    } cases[] = {
        {"SHOT decides", {{kP1, kButtonShot}}, true, true, Menu<Sprite>::kDecided, {46}},
        {"BOMB cancels", {{kP1, kButtonBomb}}, true, true, Menu<Sprite>::kCancelled, {47}},
        {"BOMB on a menu that cannot cancel",
         {{kP1, kButtonBomb}},
         true,
         false,
         Menu<Sprite>::kIdle,
         {}},
        {"BOMB without decisions", {{kP1, kButtonBomb}}, false, true, Menu<Sprite>::kIdle, {}},
        {"SHOT without decisions", {{kP1, kButtonShot}}, false, true, Menu<Sprite>::kIdle, {}},
        {"SHOT and BOMB together cancel",
         {{kP1, kButtonShot}, {kP1, kButtonBomb}},
         true,
         true,
         Menu<Sprite>::kCancelled,
         {47}},
        {"SHOT and BOMB on a menu that cannot cancel",
         {{kP1, kButtonShot}, {kP1, kButtonBomb}},
         true,
         false,
         Menu<Sprite>::kDecided,
         {46}},
        {"SHOT comes before a move",
         {{kP1, kButtonShot}, {kP1, kButtonDown}},
         true,
         true,
         Menu<Sprite>::kDecided,
         {46}},
        {"a move without decisions",
         {{kP1, kButtonShot}, {kP1, kButtonDown}},
         false,
         true,
         Menu<Sprite>::kMoved,
         {45}},
        {"nothing", {}, true, true, Menu<Sprite>::kIdle, {}},
        {"a button the menu does not read",
         {{kP1, kButtonMate}},
         true,
         true,
         Menu<Sprite>::kIdle,
         {}},
    };
    fill(3);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The second argument says whether BOMB may cancel, so the flag changes from case to case
        // without another init.
        menu.setEnabledMask(0xFFFF, c.cancelable);
        // A case may move the selection, as the one without decisions does, so each starts again
        // from item 1.
        menu.select(1, true);
        host.takeSounds();
        EXPECT_EQ(press(c.keys, c.accept), c.state != Menu<Sprite>::kIdle);
        EXPECT_EQ(menu.state(), c.state);
        EXPECT_EQ(host.takeSounds(), c.sounds);
    }
    // a held SHOT is no second decision
    menu.select(1, true);
    press({{kP1, kButtonShot}});
    // This frame follows one in which SHOT was already down, with no empty frame between them, so
    // the button is held and not newly pressed.
    host.frame({{kP1, kButtonShot}});
    EXPECT_FALSE(menu.update(true));
    EXPECT_EQ(menu.state(), Menu<Sprite>::kIdle);
}

// Bit 0 of the mask lets the first player steer and bit 1 the second. Mask 3 listens to both, and
// mask 0 to nobody.
TEST_F(MenuTest, ReadsOnlyThePlayersOfItsMask) {
    struct Case {
        int mask, player;
        int state;
    } cases[] = {
        {1, kP1, Menu<Sprite>::kDecided}, {1, kP2, Menu<Sprite>::kIdle},
        {2, kP1, Menu<Sprite>::kIdle},    {2, kP2, Menu<Sprite>::kDecided},
        {3, kP1, Menu<Sprite>::kDecided}, {3, kP2, Menu<Sprite>::kDecided},
        {0, kP1, Menu<Sprite>::kIdle},
    };
    fill(3);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "mask " << c.mask << " player " << c.player);
        // Calling init again changes the players and keys of a filled menu but keeps its items, so
        // fill is needed once only.
        menu.init(c.mask, kButtonUp, kButtonDown, 0);
        press({{c.player, kButtonShot}});
        EXPECT_EQ(menu.state(), c.state);
    }
    // horizontal keys
    menu.init(3, kButtonLeft, kButtonRight, 0);
    menu.select(0, true);
    press({{kP2, kButtonRight}});
    EXPECT_EQ(menu.selected(), 1);
    // LEFT and RIGHT have taken the place of UP and DOWN, so DOWN from a player the mask includes
    // must leave the selection at 1.
    press({{kP1, kButtonDown}});
    EXPECT_EQ(menu.selected(), 1);
}

// Frame 1 is the fresh press. The first repeat comes 30 frames later, at 31, and the next ones at
// 35 and 39; another would fall on 43, after the loop's end. Four moves from item 0 give item 4,
// and with ten items no wrap can hide a wrong count.
TEST_F(MenuTest, AHeldDirectionRepeatsAfterThirtyFramesThenEveryFour) {
    fill(10);
    menu.select(0, true);
    // Frame 1 of the loop must be a new press, so a frame with nothing down goes before it.
    host.frame();
    std::vector<int> movedAt;
    for (int f = 1; f <= 40; ++f) {
        host.frame({{kP1, kButtonDown}});
        if (menu.update(true)) movedAt.push_back(f);
    }
    EXPECT_EQ(movedAt, (std::vector<int>{1, 31, 35, 39}));
    EXPECT_EQ(menu.selected(), 4);
}

// With side 0 the cursor goes 12 pixels left of the item's edge and 2 above its centre: 320 - 32 -
// 12 = 276 and 200 - 2 = 198. The item itself is pushed 10 pixels away from the cursor, to 330,
// and then drifts home.
TEST_F(MenuTest, SelectPlacesTheCursorBesideTheItemAndTheItemEasesBack) {
    menu.add(makeItem(batch, 0));
    Sprite* item = makeItem(batch, 0);
    item->set(Fixed::fromInt(320), Fixed::fromInt(200), 64, 32, kCell, false);
    menu.add(item);
    menu.add(makeItem(batch, 2));
    menu.init(1, kButtonUp, kButtonDown, 0);
    menu.createCursor(&batch);
    menu.select(1, true);
    EXPECT_EQ(menu.cursor()->x(), 276);
    EXPECT_EQ(menu.cursor()->y(), 198);
    EXPECT_EQ(item->x(), 330);
    EXPECT_EQ(item->y(), 200);
    std::vector<double> xs;
    for (int f = 0; f < 4; ++f) {
        host.frame();
        menu.update(true);
        xs.push_back(px(item->x()));
    }
    // Every update takes a quarter off the remaining push: 10, 7.5, 5.625, 4.21875, 3.1640625.
    // These are exact binary fractions, so they can be compared without a tolerance.
    EXPECT_EQ(xs, (std::vector<double>{327.5, 325.625, 324.21875, 323.1640625}));

    // another selection puts the old item back home at once
    menu.select(2, false);
    EXPECT_EQ(item->x(), 320);
    EXPECT_EQ(item->vertex(0)->color, colorShade);
    EXPECT_EQ(menu.item(2)->vertex(0)->color, colorWhite);

    // side 1: the cursor on the right, the item pushed left
    menu.init(1, kButtonUp, kButtonDown, 1);
    menu.select(1, true);
    EXPECT_EQ(menu.cursor()->x(), 364);
    EXPECT_EQ(item->x(), 310);
}

TEST_F(MenuTest, TextItemsHalveTheirWidthInWholePixels) {
    Menu<SpriteText> texts(host);
    // 4 glyphs of 16 with 1 between: 67 wide, half of it 33
    auto* line = new SpriteText(&batch, 4, glyphCellSmall, false, 1);
    line->setPos(Fixed::fromInt(320), Fixed::fromInt(200));
    texts.add(line);
    texts.init(1, kButtonUp, kButtonDown, 0);
    texts.select(0, true);
    // 45 is the halved width of 33 plus the gap of 12. Keeping the half pixel of 33.5 would put
    // the target at 274.5 instead of 275.
    EXPECT_EQ(texts.targetX(), 320 - 45);
    EXPECT_EQ(texts.targetY(), 198);
    EXPECT_EQ(line->x(), 330);
    EXPECT_EQ(line->glyph(0)->vertex(0)->color, colorWhite);
    host.frame();
    texts.update(true);
    EXPECT_EQ(px(line->x()), 327.5);
    // The glyphs have to travel with the line as it eases. The first glyph's centre is 33 pixels
    // left of the line's centre plus half a glyph of 16, which makes 25.
    EXPECT_EQ(px(line->glyph(0)->x()), 327.5 - 25);
}

// Index -1 and index 5 of three items are both accepted and reported back as given, but nothing is
// highlighted and the cursor waits at (-100, -100).
TEST_F(MenuTest, AnInvalidSelectionParksTheCursorOffTheScreen) {
    fill(3);
    menu.createCursor(&batch);
    for (int index : {-1, 5}) {
        SCOPED_TRACE(index);
        // A valid selection comes first, so that there is a highlight to take down and the cursor
        // has an on-screen place to leave.
        menu.select(1, true);
        menu.select(index, true);
        EXPECT_EQ(menu.selected(), index);
        EXPECT_EQ(menu.cursor()->x(), -100);
        EXPECT_EQ(menu.cursor()->y(), -100);
        menu.setAlpha(128);
        // Items without the highlight are fainter than the alpha asked for: 128 * 200 / 255 is 100
        // in whole numbers. With nothing selected this holds for all three, while the cursor takes
        // the full 128.
        for (int i = 0; i < 3; ++i) EXPECT_EQ(menu.item(i)->alpha(), 128 * 200 / 255);
        EXPECT_EQ(menu.cursor()->alpha(), 128);
    }
    menu.select(2, true);
    menu.setAlpha(128);
    EXPECT_EQ(menu.item(2)->alpha(), 128);
    EXPECT_EQ(menu.item(1)->alpha(), 100);
}

TEST_F(MenuTest, TheCursorEasesToItsTargetWhileCircling) {
    fill(3);
    menu.createCursor(&batch);
    menu.select(0, true);
    // The target is where the cursor would rest without its circling. After a select with true the
    // cursor already stands there, so the first update adds no easing and shows the circle's
    // offset at 6 alone.
    const Fixed tx = menu.targetX();
    const Fixed ty = menu.targetY();
    host.frame();
    menu.update(true);
    EXPECT_EQ(menu.cursor()->x(), tx + fixedCos(Fixed::fromInt(6)) / 2);
    EXPECT_EQ(menu.cursor()->y(), ty + fixedSin(Fixed::fromInt(6)) / 2);
    // a new target is reached a quarter at a time, never further than the circle from it
    menu.select(2, false);
    const Fixed far = menu.targetY() - menu.cursor()->y();
    host.frame();
    menu.update(true);
    // The tolerance makes room for the circling, which is added on top of the easing.
    EXPECT_NEAR(px(menu.targetY() - menu.cursor()->y()), px(far) * 3 / 4, 0.6);
    for (int f = 0; f < 120; ++f) {
        host.frame();
        menu.update(true);
    }
    // After 120 updates the quarter steps have used up the distance, so what remains is the
    // circle, and that must stay within about 2 pixels on each axis.
    EXPECT_NEAR(px(menu.cursor()->x()), px(menu.targetX()), 2.1);
    EXPECT_NEAR(px(menu.cursor()->y()), px(menu.targetY()), 2.1);
    // The quad must follow the position, not just the stored x and y: its left vertex lies 16
    // pixels left of the cursor's centre.
    EXPECT_FLOAT_EQ(menu.cursor()->vertex(0)->x, menu.cursor()->x().toFloat() - 16);
}

TEST_F(MenuTest, ShowAndHideResetTheStateAndShowOnlyEnabledItems) {
    fill(3);
    menu.createCursor(&batch);
    menu.setEnabledMask(0b101, true);
    menu.select(0, true);
    // Puts the menu into a state other than kIdle, so that the reset done by show can be seen. The
    // BOMB further down does the same for hide.
    press({{kP1, kButtonShot}});
    ASSERT_EQ(menu.state(), Menu<Sprite>::kDecided);
    menu.show();
    EXPECT_EQ(menu.state(), Menu<Sprite>::kIdle);
    EXPECT_TRUE(menu.cursor()->isShown());
    EXPECT_TRUE(menu.item(0)->isShown());
    // Bit 1 of the mask 0b101 is clear, so show leaves item 1 hidden.
    EXPECT_FALSE(menu.item(1)->isShown());
    EXPECT_TRUE(menu.item(2)->isShown());
    press({{kP1, kButtonBomb}});
    menu.hide();
    EXPECT_EQ(menu.state(), Menu<Sprite>::kIdle);
    EXPECT_FALSE(menu.cursor()->isShown());
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(menu.item(i)->isShown());
    batch.clearLists();
}

TEST_F(MenuTest, SetColorsRecoloursEveryItemAndTheHighlight) {
    fill(3);
    menu.select(1, true);
    const Color normal(255, 10, 20, 30);
    const Color high(128, 200, 0, 0);
    // Recolouring must reach the items already added and give the selected one the highlight
    // colour without repeating the push: item 1 stays at 330 and does not go on to 340.
    menu.setColors(normal, high);
    EXPECT_EQ(menu.item(0)->vertex(0)->color, normal);
    EXPECT_EQ(menu.item(1)->vertex(3)->color, high);
    EXPECT_EQ(menu.item(1)->x(), 330) << "still pushed once, not twice";
    menu.setAlpha(255);
    // setAlpha scales each item's own colour. The highlight's alpha of 128 stays 128 at full
    // alpha, and the normal colour's 255 stays 255.
    EXPECT_EQ(menu.item(1)->alpha(), 128);
    EXPECT_EQ(menu.item(2)->alpha(), 255);
}

// Two selections share one list of items. Side 0 starts on item 0 and side 1 on item 1, and
// without a call to init the first player steers side 0 and the second steers side 1.
class MenuPairTest : public testing::Test {
protected:
    void SetUp() override {
        for (int i = 0; i < 3; ++i) pair.add(makeItem(batch, i));
        pair.createCursor(&batch);
        pair.select(0, 0);
        pair.select(1, 1);
    }
    bool press(int side, Keys keys, bool accept = true) {
        host.frame();
        host.frame(keys);
        return pair.update(side, accept);
    }

    UiHost host;
    SpriteBatch batch{4096, 6144};
    MenuPair pair{host};
};

// Once a side has decided, its updates answer false and leave the state at kDecided until its
// player presses BOMB. That press is handled as a normal cancel in the same update.
TEST_F(MenuPairTest, ADecidedSideHoldsUntilItsOwnPlayerPressesBomb) {
    ASSERT_TRUE(press(0, {{kP1, kButtonShot}}));
    EXPECT_EQ(pair.state(0), Menu<Sprite>::kDecided);
    host.takeSounds();
    struct Step {
        const char* name;
        Keys keys;
        bool result;
        int state;
    } steps[] = {
        {"its player moves", {{kP1, kButtonDown}}, false, Menu<Sprite>::kDecided},
        {"its player decides again", {{kP1, kButtonShot}}, false, Menu<Sprite>::kDecided},
        {"the other player cancels", {{kP2, kButtonBomb}}, false, Menu<Sprite>::kDecided},
        {"its player cancels", {{kP1, kButtonBomb}}, true, Menu<Sprite>::kCancelled},
        {"and moves again", {{kP1, kButtonDown}}, true, Menu<Sprite>::kMoved},
    };
    // The steps build on each other, each starting from the state the one before it left, so their
    // order matters.
    for (const auto& s : steps) {
        SCOPED_TRACE(s.name);
        EXPECT_EQ(press(0, s.keys), s.result);
        EXPECT_EQ(pair.state(0), s.state);
    }
    EXPECT_EQ(pair.selected(0), 1);
    // Only the cancel and the move after it are heard; the three presses made while the side was
    // held add no sound.
    EXPECT_EQ(host.takeSounds(), (std::vector<int>{47, 45}));
    EXPECT_EQ(pair.state(1), Menu<Sprite>::kIdle) << "the other side is its own";
}

TEST_F(MenuPairTest, TheReleaseIgnoresTheMask) {
    // the computer opponent's set-up: the second player steers side 0
    pair.init(2, 0, true, true);
    ASSERT_TRUE(press(0, {{kP2, kButtonShot}}));
    EXPECT_FALSE(press(0, {{kP2, kButtonBomb}})) << "side 0's player is the first";
    EXPECT_EQ(pair.state(0), Menu<Sprite>::kDecided);
    // the first player's BOMB lets the update run, which reads the second player: no cancel
    EXPECT_FALSE(press(0, {{kP1, kButtonBomb}}));
    // The hold is gone, yet the state is kIdle and not kCancelled, because the player that the
    // mask names pressed nothing in this frame.
    EXPECT_EQ(pair.state(0), Menu<Sprite>::kIdle);
    EXPECT_TRUE(press(0, {{kP2, kButtonDown}}));
    EXPECT_EQ(pair.selected(0), 1);
    EXPECT_FALSE(press(1, {{kP2, kButtonDown}})) << "side 1 reads nobody";
}

TEST_F(MenuPairTest, ABombWithoutDecisionsOnlyReleasesTheHold) {
    ASSERT_TRUE(press(0, {{kP1, kButtonShot}}));
    // With accept false the BOMB still ends the hold, but the update that follows may not cancel,
    // so it answers false and leaves kIdle.
    EXPECT_FALSE(press(0, {{kP1, kButtonBomb}}, false));
    EXPECT_EQ(pair.state(0), Menu<Sprite>::kIdle);
}

TEST_F(MenuPairTest, AnInactiveSideNeverAnswers) {
    // Side 1 keeps its player in the mask but is switched off. Hiding and showing the pair
    // afterwards must bring back the cursor of side 0 alone.
    pair.init(1, 2, true, false);
    pair.hide();
    pair.show();
    EXPECT_FALSE(press(1, {{kP2, kButtonShot}}));
    EXPECT_EQ(pair.state(1), Menu<Sprite>::kIdle);
    EXPECT_TRUE(pair.menu(0).cursor()->isShown());
    EXPECT_FALSE(pair.menu(1).cursor()->isShown());
    batch.clearLists();
}

TEST_F(MenuPairTest, TheHighlightedItemStaysPushedAwayFromItsCursor) {
    // side 1 pushes item 1 left by 10
    EXPECT_EQ(pair.item(1)->x(), 310);
    // A single menu would ease the item home during these updates. In a pair the selected item
    // keeps its full push, so it is still at 310 after eight of them.
    for (int f = 0; f < 8; ++f) {
        host.frame();
        pair.update(1, true);
    }
    EXPECT_EQ(pair.item(1)->x(), 310);
    EXPECT_EQ(pair.menu(1).cursor()->x() > pair.item(1)->x(), true);
    press(1, {{kP2, kButtonDown}});
    EXPECT_EQ(pair.selected(1), 2);
    // When side 1 moves on, item 1 goes straight back to 320 and item 2 takes over the push.
    EXPECT_EQ(pair.item(1)->x(), 320);
    EXPECT_EQ(pair.item(2)->x(), 310);
    EXPECT_EQ(pair.item(0), pair.menu(1).item(0)) << "one set of items";
}

}  // namespace
