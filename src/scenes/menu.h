// Every menu of the game: a list of sprite or text items with a highlight, a cursor that eases
// towards the highlighted item while it circles, and the keys of one or both players. SHOT
// decides, BOMB cancels, the direction keys move with wrap-around over the enabled items.
// + update, select and setAlpha allocate nothing: a menu runs every frame of a coroutine
// - items and the cursor are hidden by their owner (or their batch cleared) before destruction
#pragma once

#include <memory>
#include <vector>

#include "core/fixed.h"
#include "core/geometry.h"
#include "gfx/sprite.h"
#include "gfx/sprite_text.h"

class SceneHost;
class SpriteBatch;

template <typename Item>
class Menu {
public:
    enum State : int { kIdle = 0, kDecided = 1, kCancelled = 2, kMoved = 3 };
    static constexpr int kMaxItems = 32;  // item i is bit i of the enabled mask

    // Reads the players' input and plays the move, decide and cancel sounds through host.
    explicit Menu(SceneHost& host);
    virtual ~Menu();
    Menu(const Menu&) = delete;
    Menu& operator=(const Menu&) = delete;

    // playerMask bit p reads player p; upKey and downKey are buttons (UP/DOWN or LEFT/RIGHT);
    // side 0 puts the cursor left of the items, 1 right of them.
    void init(int playerMask, int upKey, int downKey, int side);
    // A disabled item is not shown and the cursor skips it.
    void setEnabledMask(int mask, bool cancelable);
    // The menu owns the item from now on; it gets the normal colour.
    void add(Item* item);
    Item* item(int i) const { return items[static_cast<size_t>(i)].get(); }
    int itemCount() const { return static_cast<int>(items.size()); }
    int state() const { return state_; }
    int selected() const { return selected_; }
    // Replaces (and deletes) any old cursor with a new sprite of the batch.
    void createCursor(SpriteBatch* batch);
    const Sprite* cursor() const { return cursor_.get(); }
    Fixed targetX() const { return targetX_; }
    Fixed targetY() const { return targetY_; }

    // Both set the state to idle. show shows the cursor and the enabled items only.
    void show();
    void hide();
    // Any index is stored; one outside the items parks the cursor off the screen at (-100, -100).
    void select(int index, bool moveCursorNow);
    void setColors(Color normal, Color highlight);
    // The cursor gets a; the items a scaled by their colour's alpha.
    void setAlpha(int a);
    // Once a frame while the menu runs; true when it decided, cancelled or moved. A menu
    // without an enabled item does not move.
    bool update(bool acceptDecide);

private:
    friend class MenuPair;

    bool enabled(int i) const;
    // The next enabled item from `from` in steps of +1 or -1 with wrap-around; -1 when none.
    int nextEnabled(int from, int step) const;
    void playSound(int n);

    SceneHost& host;
    std::vector<std::unique_ptr<Item>> items;
    int state_ = kIdle;
    int selected_ = -1;
    Color normalColor{};
    Color highlightColor{};
    int playerMask = 0;
    int upKey = 0;
    int downKey = 1;
    int side = 0;
    int enabledMask = 0xFFFF;
    bool cancelable = true;
    std::unique_ptr<Sprite> cursor_;
    Fixed homeX{}, homeY{};
    Fixed targetX_{}, targetY_{};
    int bobPhase = 0;
};

extern template class Menu<Sprite>;
extern template class Menu<SpriteText>;

// Two sprite menus over the same items, so that both players choose at once (the characters of
// a versus match). Side 0 is the first player's, side 1 the second's; each has its own cursor.
class MenuPair {
public:
    explicit MenuPair(SceneHost& host);
    ~MenuPair();
    MenuPair(const MenuPair&) = delete;
    MenuPair& operator=(const MenuPair&) = delete;

    void init(int mask0, int mask1, bool active0, bool active1);
    void setEnabledMask(int mask);
    // The same item in both menus; the pair owns it.
    void add(Sprite* item);
    Sprite* item(int i) const { return menus[0]->item(i); }
    void setAlpha(int a);
    void createCursor(SpriteBatch* batch);
    // The active sides only.
    void show();
    void hide();
    int state(int s) const { return menus[s]->state(); }
    int selected(int s) const { return menus[s]->selected(); }
    // Moves that side's cursor at once.
    void select(int s, int index);
    // False for an inactive side. A side that decided holds its decision until its own
    // player presses BOMB, whatever its player mask; the highlighted item stays pushed away
    // from the cursor.
    bool update(int s, bool acceptDecide);
    Menu<Sprite>& menu(int s) { return *menus[s]; }

private:
    SceneHost& host;
    bool active[2] = {true, true};
    std::unique_ptr<Menu<Sprite>> menus[2];
};
