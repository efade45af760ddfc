/*
 * Turns the players' button presses into a moving highlight over a list of items and reports each
 * frame's outcome as a state and a bool. select records the chosen item's resting place and the
 * cursor's target; update eases both towards those places and then looks at the keys. The resting
 * place is read from the item itself, so items must be in position before they are selected. The
 * pair at the end lays two such menus over the same sprites and has to settle which of them
 * deletes the sprites.
 */
#include "scenes/menu.h"

#include "core/trig.h"
#include "gfx/sprite_batch.h"
#include "input/input_system.h"
#include "scenes/scene_host.h"

namespace {

constexpr int kSoundMove = 45;
constexpr int kSoundDecide = 46;
constexpr int kSoundCancel = 47;
const UvRect kCursorCell = UvRect::fromPixels(512, 224, 448, 32, 26);
constexpr int kCursorWidth = 32;
constexpr int kCursorHeight = 26;
constexpr int kParked = -100;

// Half the item's width as the cursor's distance needs it: Fixed for a sprite, whole pixels
// (halved as an int) for a text.
Fixed halfWidth(const Sprite& s) { return s.width() / 2; }
Fixed halfWidth(const SpriteText& t) { return Fixed::fromInt(t.width() / 2); }

}  // namespace

template <typename Item>
Menu<Item>::Menu(SceneHost& owner) : host(owner) {
    items.reserve(kMaxItems);
    // Besides the colours this runs select with index -1, so the cursor's target is already parked
    // at (-100, -100) when createCursor first reads it.
    setColors(colorShade, colorWhite);
}

template <typename Item>
Menu<Item>::~Menu() = default;

template <typename Item>
void Menu<Item>::init(int mask, int up, int down, int cursorSide) {
    playerMask = mask;
    upKey = up;
    downKey = down;
    side = cursorSide;
}

// The mask is just stored: items already on screen stay there until hide, while the key movement
// obeys the new mask at once.
template <typename Item>
void Menu<Item>::setEnabledMask(int mask, bool canCancel) {
    enabledMask = mask;
    cancelable = canCancel;
}

template <typename Item>
void Menu<Item>::add(Item* it) {
    items.emplace_back(it);
    it->setColor(normalColor);
}

template <typename Item>
void Menu<Item>::createCursor(SpriteBatch* batch) {
    if (cursor_ && cursor_->isShown()) cursor_->hide();
    cursor_ = std::make_unique<Sprite>(batch);
    cursor_->set(targetX_, targetY_, kCursorWidth, kCursorHeight, kCursorCell, side == 1);
}

template <typename Item>
bool Menu<Item>::enabled(int i) const {
    // The kMaxItems test keeps the shift below 32, beyond which it would be undefined. An item
    // added at index 32 or later therefore counts as disabled.
    return i >= 0 && i < itemCount() && i < kMaxItems &&
           ((static_cast<unsigned>(enabledMask) >> i) & 1u) != 0;
}

// With 4 items, mask 0b1011 and from 1, a step of +1 skips item 2 and returns 3; from 3 it wraps
// to 0. A from of -1 works too: +1 starts at item 0, -1 at the last. The n steps end on from
// itself, so a lone enabled item is found again.
template <typename Item>
int Menu<Item>::nextEnabled(int from, int step) const {
    const int n = itemCount();
    int i = from;
    // bounded: a mask without an enabled item would otherwise search for ever
    for (int k = 0; k < n; ++k) {
        i += step;
        if (i < 0) i = n - 1;
        if (i >= n) i = 0;
        if (enabled(i)) return i;
    }
    return -1;
}

template <typename Item>
void Menu<Item>::show() {
    state_ = kIdle;
    if (cursor_) cursor_->show();
    for (int i = 0; i < itemCount(); ++i) {
        if (enabled(i)) item(i)->show();
    }
}

template <typename Item>
void Menu<Item>::hide() {
    state_ = kIdle;
    if (cursor_) cursor_->hide();
    for (auto& it : items) it->hide();
}

// The old item goes back home before the new home is read; otherwise selecting the same index
// twice would take the pushed position as home and the item would drift. For an item at x 320, 64
// wide, on side 0 the cursor's target is 320 - (32 + 12) = 276 and the item jumps to 330, from
// where update eases it back. Side 1 mirrors this: 364 and 310.
template <typename Item>
void Menu<Item>::select(int index, bool moveCursorNow) {
    if (selected_ >= 0 && selected_ < itemCount()) {
        Item* old = item(selected_);
        old->setColor(normalColor);
        old->move(homeX - old->x(), homeY - old->y());
    }
    selected_ = index;
    if (index >= 0 && index < itemCount()) {
        Item* it = item(index);
        it->setColor(highlightColor);
        homeX = it->x();
        homeY = it->y();
        targetX_ = homeX + (halfWidth(*it) + 12) * (2 * side - 1);
        targetY_ = homeY - 2;
        it->move(Fixed::fromInt(10 - 20 * side), Fixed{});
    } else {
        targetX_ = Fixed::fromInt(kParked);
        targetY_ = Fixed::fromInt(kParked);
    }
    if (moveCursorNow && cursor_) {
        cursor_->setPos(targetX_, targetY_);
        cursor_->updateVertices();
    }
}

template <typename Item>
void Menu<Item>::setColors(Color normal, Color highlight) {
    normalColor = normal;
    highlightColor = highlight;
    for (auto& it : items) it->setColor(normalColor);
    // The loop above has also repainted the highlighted item, so it is selected again to get its
    // new highlight colour. That repeats its push away from the cursor.
    select(selected_, false);
}

template <typename Item>
void Menu<Item>::setAlpha(int a) {
    if (cursor_) cursor_->setAlpha(a);
    for (auto& it : items) it->setAlpha(a * normalColor.a / 255);
    // Overwrites the value the loop gave the selected item, whose alpha has to follow the
    // highlight colour instead.
    if (selected_ >= 0 && selected_ < itemCount()) {
        item(selected_)->setAlpha(a * highlightColor.a / 255);
    }
}

template <typename Item>
void Menu<Item>::playSound(int n) {
    host.playSound(n, 0);
}

// Cancel is tested before decide and decide before movement, so one frame yields one outcome. With
// acceptDecide false the first two are ignored but the highlight can still move.
template <typename Item>
bool Menu<Item>::update(bool acceptDecide) {
    bool decide = false, cancel = false, up = false, down = false;
    for (int p = 0; p < 2; ++p) {
        if ((playerMask & (1 << p)) == 0) continue;
        const PlayerInput& in = host.input().player(p);
        decide = decide || in.isState(kButtonShot, InputState::Pressed);
        cancel = cancel || in.isState(kButtonBomb, InputState::Pressed);
        up = up || in.isState(upKey, InputState::Pressed);
        down = down || in.isState(downKey, InputState::Pressed);
    }

    if (cursor_) {
        // At 6 degrees a frame one turn takes 60 frames. The quarter step pulls the cursor to its
        // target while the half-pixel push keeps turning, so it ends up circling the target
        // instead of resting on it.
        bobPhase += 6;
        if (bobPhase >= 360) bobPhase -= 360;
        const Fixed phase = Fixed::fromInt(bobPhase);
        const Fixed x = cursor_->x();
        const Fixed y = cursor_->y();
        cursor_->setPos(x + (targetX_ - x) / 4 + fixedCos(phase) / 2,
                        y + (targetY_ - y) / 4 + fixedSin(phase) / 2);
        cursor_->updateVertices();
    }
    if (selected_ >= 0 && selected_ < itemCount()) {
        Item* it = item(selected_);
        // move is relative: a push of 10 shrinks to 7.5, then 5.625, and so on.
        it->move((homeX - it->x()) / 4, (homeY - it->y()) / 4);
    }

    if (cancel && acceptDecide && cancelable) {
        playSound(kSoundCancel);
        state_ = kCancelled;
        return true;
    }
    if (decide && acceptDecide) {
        playSound(kSoundDecide);
        state_ = kDecided;
        return true;
    }
    if (up || down) {
        const int i = nextEnabled(selected_, up ? -1 : 1);
        if (i >= 0) {
            select(i, false);
            playSound(kSoundMove);
            state_ = kMoved;
            return true;
        }
    }
    // A frame without an event clears the state, so a decision has to be read before the next
    // update.
    state_ = kIdle;
    return false;
}

// The member bodies live in this source file, so an item type needs an instantiation here, an
// extern declaration in the header and a halfWidth overload.
template class Menu<Sprite>;
template class Menu<SpriteText>;

MenuPair::MenuPair(SceneHost& owner) : host(owner) {
    menus[0] = std::make_unique<Menu<Sprite>>(host);
    menus[1] = std::make_unique<Menu<Sprite>>(host);
    init(1, 2, true, true);
}

// Both menus hold a unique_ptr to each sprite. One set must be released in this body, before the
// members are destroyed, or the sprites would be deleted twice.
MenuPair::~MenuPair() {
    // the side-1 menu deletes the shared items
    for (auto& it : menus[0]->items) static_cast<void>(it.release());
}

void MenuPair::init(int mask0, int mask1, bool active0, bool active1) {
    menus[0]->init(mask0, kButtonUp, kButtonDown, 0);
    menus[1]->init(mask1, kButtonUp, kButtonDown, 1);
    active[0] = active0;
    active[1] = active1;
}

void MenuPair::setEnabledMask(int mask) {
    menus[0]->setEnabledMask(mask, true);
    menus[1]->setEnabledMask(mask, true);
}

void MenuPair::add(Sprite* it) {
    menus[0]->add(it);
    menus[1]->add(it);
}

void MenuPair::setAlpha(int a) {
    menus[0]->setAlpha(a);
    menus[1]->setAlpha(a);
}

void MenuPair::createCursor(SpriteBatch* batch) {
    menus[0]->createCursor(batch);
    menus[1]->createCursor(batch);
}

void MenuPair::show() {
    for (int s = 0; s < 2; ++s) {
        if (active[s]) menus[s]->show();
    }
}

// The sprites are shared, so one active side hides them all; the cursor of an inactive side is
// left as it is.
void MenuPair::hide() {
    for (int s = 0; s < 2; ++s) {
        if (active[s]) menus[s]->hide();
    }
}

void MenuPair::select(int s, int index) { menus[s]->select(index, true); }

bool MenuPair::update(int s, bool acceptDecide) {
    if (!active[s]) return false;
    Menu<Sprite>& m = *menus[s];
    // While the decision is held, the early return also stops the cursor's circling. BOMB lets the
    // menu's own update run, which replaces the decided state.
    if (m.state() == Menu<Sprite>::kDecided &&
        !host.input().player(s).isState(kButtonBomb, InputState::Pressed)) {
        return false;
    }
    const bool result = m.update(acceptDecide);
    // Selecting again each frame undoes the easing of the item just done by update and renews its
    // highlight colour, which the other side may have reset on the shared sprite.
    m.select(m.selected(), false);
    return result;
}
