// Typing a short name with the menu keys: a grid of the font's characters 32..127 with an end
// and a cancel button under it, a cursor on the grid and one in the caller's text line. The
// characters go into the caller's buffer; either player's keys work.
//
// Grid cells 0..127: row cell / 32, column cell % 32. Rows 0..2 are the characters cell + 32,
// row 3 the buttons: cells 96..111 end, 112..127 cancel.
#pragma once

#include <memory>

#include "gfx/sprite.h"

class Corocont;
class SceneHost;
class SpriteBatch;
class SpriteText;

class NameEntry {
public:
    enum Result : int { kRunning = 0, kConfirmed = 1, kCancelled = 2 };
    static constexpr int kEndButton = 96;
    static constexpr int kCancelButton = 112;

    // The sprites in the batch (fontTexture cells); alpha 255.
    NameEntry(SceneHost& host, SpriteBatch* batch);
    virtual ~NameEntry();
    NameEntry(const NameEntry&) = delete;
    NameEntry& operator=(const NameEntry&) = delete;

    // The line's glyphs firstColumn .. firstColumn + maxLength - 1 show spaces (the buffer keeps
    // what the caller put there); the grid cursor on cell 0, typing at place 0; all shown.
    void reset(char* buffer, SpriteText* line, int firstColumn, int maxLength);
    // One frame of input; true when the end or the cancel button was pressed.
    bool handleInput();
    // The cursors get half of it.
    void setAlpha(int a);
    void hide();
    int result() const { return result_; }
    // The body the title runs on its coroutine: fade in, type until end (or cancel, when
    // allowed), fade out with both hint lines, which are emptied afterwards. The result.
    int run(Corocont& co, char* buffer, SpriteText* line, int firstColumn, int maxLength,
            bool cancelAllowed);

    int cell() const { return cell_; }
    int position() const { return position_; }
    const Sprite& gridCursor() const { return *gridCursor_; }
    const Sprite& textCursor() const { return *textCursor_; }
    const Sprite& button(int i) const { return i == 0 ? *endButton : *cancelButton; }

private:
    bool pressed(int button) const;
    void typeCharacter();
    void eraseCharacter();
    void placeCursors();

    SceneHost& host;
    std::unique_ptr<Sprite> grid;
    std::unique_ptr<Sprite> endButton;
    std::unique_ptr<Sprite> cancelButton;
    std::unique_ptr<Sprite> textCursor_;
    std::unique_ptr<Sprite> gridCursor_;
    SpriteText* line = nullptr;
    char* buffer = nullptr;
    int firstColumn = 0;
    int maxLength = 1;
    int position_ = 0;
    int cell_ = 0;
    int result_ = kRunning;
};
