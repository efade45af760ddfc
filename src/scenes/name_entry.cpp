/*
 * Edits a fixed-length text through an on-screen grid of characters. Two numbers carry the state:
 * the grid cell under the cursor and the place in the text being typed. handleInput applies at
 * most one key to them and then places both cursors from the result. reset has to come first,
 * because typing writes through the buffer and the text line it stores. run wraps all this in a
 * coroutine with a fade at either end.
 */
#include "scenes/name_entry.h"

#include "core/coroutine.h"
#include "gfx/sprite_batch.h"
#include "gfx/sprite_text.h"
#include "gfx/ui_cells.h"
#include "input/input_system.h"
#include "scenes/scene_host.h"

namespace {

constexpr int kFontSheet = 512;
constexpr int kColumns = 32;
constexpr int kCells = 128;
constexpr int kButtonRow = 3;
constexpr int kSoundMove = 45;
constexpr int kSoundDecide = 46;
constexpr int kSoundCancel = 47;
constexpr Color kOrange(255, 255, 160, 0);

Fixed px(int v) { return Fixed::fromInt(v); }

std::unique_ptr<Sprite> makeSprite(SpriteBatch* batch, int x, int y, int w, int h,
                                   const Rect& cell) {
    auto s = std::make_unique<Sprite>(batch);
    s->set(px(x), px(y), w, h, UvRect::fromRect(kFontSheet, cell), false);
    return s;
}

}  // namespace

NameEntry::NameEntry(SceneHost& owner, SpriteBatch* batch)
    : host(owner),
      grid(makeSprite(batch, 320, 270, 512, 60, Rect(0, 384, 512, 60))),
      endButton(makeSprite(batch, 280, 320, 64, 16, Rect(160, 448, 64, 16))),
      cancelButton(makeSprite(batch, 360, 320, 64, 16, Rect(160, 464, 64, 16))),
      // the one white texel of the sheet, tinted
      textCursor_(makeSprite(batch, 0, 0, 16, 20, ui::title::kWhiteTexel)),
      gridCursor_(makeSprite(batch, 72, 251, 14, 18, ui::title::kWhiteTexel)) {
    setAlpha(255);
}

NameEntry::~NameEntry() = default;

// The buffer needs room for maxLength characters, at least one, and no terminating zero is written
// here. eraseCharacter tests the buffer and not the line, so a place the caller did not fill with
// a space counts as typed.
void NameEntry::reset(char* text, SpriteText* textLine, int column, int length) {
    buffer = text;
    line = textLine;
    firstColumn = column;
    maxLength = length > 0 ? length : 1;
    for (int i = 0; i < maxLength; ++i) line->setGlyph(firstColumn + i, ' ');
    cell_ = 0;
    position_ = 0;
    result_ = kRunning;
    textCursor_->show();
    gridCursor_->show();
    grid->show();
    endButton->show();
    cancelButton->show();
}

bool NameEntry::pressed(int button) const {
    return host.input().anyPlayerButton(button, InputState::Pressed);
}

// Cell 33, for example, gives 33 + 32 = 65, an 'A'. handleInput calls this for cells below 96
// only, so the character stays within 32..127.
void NameEntry::typeCharacter() {
    const char c = static_cast<char>(cell_ + 32);
    buffer[position_] = c;
    line->setGlyph(firstColumn + position_, c);
    // at the last place the cursor goes to the end button; a further character replaces it
    if (position_ == maxLength - 1) {
        cell_ = kEndButton;
    } else {
        ++position_;
    }
}

// After typing "AB" with room left, the place is 2 and blank, so this steps back to 1 and blanks
// the 'B'. A filled last place is blanked without stepping back. With nothing left to erase, the
// grid cursor jumps to the cancel button.
void NameEntry::eraseCharacter() {
    if (buffer[position_] == ' ') {
        if (position_ > 0) {
            --position_;
        } else {
            cell_ = kCancelButton;
        }
    }
    buffer[position_] = ' ';
    line->setGlyph(firstColumn + position_, ' ');
}

bool NameEntry::handleInput() {
    const int row = cell_ / kColumns;
    const int column = cell_ % kColumns;
    if (pressed(kButtonShot)) {
        // Cancel has to be tested first, since its cells from 112 up also pass the test for the
        // end button.
        if (cell_ >= kCancelButton) {
            result_ = kCancelled;
            host.playSound(kSoundCancel, 0);
            return true;
        }
        if (cell_ >= kEndButton) {
            result_ = kConfirmed;
            host.playSound(kSoundDecide, 0);
            return true;
        }
        typeCharacter();
    } else if (pressed(kButtonBomb)) {
        eraseCharacter();
    } else if (pressed(kButtonUp)) {
        // The column survives the wrap: up from cell 5 gives -27 + 128 = 101, on the end button,
        // and down from there returns to 5.
        cell_ -= kColumns;
        if (cell_ < 0) cell_ += kCells;
    } else if (pressed(kButtonDown)) {
        cell_ += kColumns;
        if (cell_ >= kCells) cell_ -= kCells;
    } else if (pressed(kButtonLeft) || pressed(kButtonRight)) {
        const bool left = pressed(kButtonLeft);
        if (row == kButtonRow) {
            // Adding or taking 16 keeps the cell inside the button row and its position within the
            // button: 101 becomes 117 and back.
            cell_ += cell_ >= kCancelButton ? -16 : 16;  // two buttons: either key switches
        } else if (left) {
            cell_ = row * kColumns + (column == 0 ? kColumns - 1 : column - 1);
        } else {
            cell_ = row * kColumns + (column == kColumns - 1 ? 0 : column + 1);
        }
    } else {
        // Placed even without a key, because reset sets the cell and the place but does not move
        // the cursors.
        placeCursors();
        return false;
    }
    host.playSound(kSoundMove, 0);
    placeCursors();
    return false;
}

void NameEntry::placeCursors() {
    // Without a line, or when the line has no glyph at this place, the text cursor stays where it
    // was.
    if (const Sprite* g = line ? line->glyph(firstColumn + position_) : nullptr) {
        textCursor_->setPos(g->x(), g->y() + 1);
        textCursor_->updateVertices();
    }
    if (cell_ / kColumns == kButtonRow) {
        const Sprite& b = cell_ >= kCancelButton ? *cancelButton : *endButton;
        gridCursor_->setPos(b.x(), b.y());
        gridCursor_->setSize(px(72), px(20));
    } else {
        // The grid picture is 512 x 60 for 32 x 3 characters, hence steps of 16 and 20. Cell 33 is
        // row 1, column 1, at (88, 271).
        gridCursor_->setPos(px(72 + 16 * (cell_ % kColumns)), px(251 + 20 * (cell_ / kColumns)));
        gridCursor_->setSize(px(14), px(18));
    }
    gridCursor_->updateVertices();
}

void NameEntry::setAlpha(int a) {
    grid->setAlpha(a);
    endButton->setAlpha(a);
    cancelButton->setAlpha(a);
    Color c = kOrange;
    // Full alpha 255 gives 128, so what lies under a cursor shows through.
    c.a = static_cast<uint8_t>(a * 128 / 255);
    textCursor_->setColor(c);
    gridCursor_->setColor(c);
}

void NameEntry::hide() {
    textCursor_->hide();
    gridCursor_->hide();
    grid->hide();
    endButton->hide();
    cancelButton->hide();
}

int NameEntry::run(Corocont& co, char* text, SpriteText* textLine, int column, int length,
                   bool cancelAllowed) {
    reset(text, textLine, column, length);
    // Multiplying before dividing keeps the steps even: 12, 25, 38 and so on up to exactly 255.
    // Keys are already handled during the fade.
    for (int k = 1; k <= 20; ++k) {
        setAlpha(k * 255 / 20);
        line->setAlpha(k * 255 / 20);
        co.yield();
        handleInput();
    }
    handleInput();
    // keys during the fade-in type, but nothing ends the entry before it runs
    result_ = kRunning;
    for (;;) {
        co.yield();
        host.noteScreen("name", cell_);
        if (!handleInput()) continue;
        // A cancel that is not allowed puts the result back to running and typing goes on; its
        // sound has been played by then.
        if (cancelAllowed || result_ != kCancelled) break;
        result_ = kRunning;
    }
    // Runs from 230 down to 0. The caller's text line is left at alpha 0 and is not hidden here.
    for (int k = 1; k <= 10; ++k) {
        const int a = 255 - k * 255 / 10;
        setAlpha(a);
        line->setAlpha(a);
        host.setHintAlpha(0, a);
        host.setHintAlpha(1, a);
        co.yield();
    }
    // The hints are emptied before their alpha returns to 255, so the old text does not reappear.
    for (int h = 0; h < 2; ++h) {
        host.putHintText(h, "");
        host.setHintAlpha(h, 255);
    }
    hide();
    return result_;
}
