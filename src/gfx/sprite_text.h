// A fixed-length row of glyph sprites cut from a 32-column font grid on the shared 512 x 512
// texture: scores, counters, list lines. The text is what is shown; its glyphs never are.
#pragma once

#include <memory>

#include "core/fixed.h"
#include "core/geometry.h"
#include "gfx/draw_object.h"
#include "gfx/sprite.h"

class SpriteText : public DrawObject {
public:
    // glyphCount sprites of the cell's size; the grid starts at '0' with digitsOnly, else at the
    // space. spacing is added between neighbouring cells (negative pulls them together).
    SpriteText(SpriteBatch* batch, int glyphCount, const Rect& firstCell, bool digitsOnly,
               int spacing);

    // Every glyph from the first to the last.
    void draw() override;

    // The space shows nothing. The glyph keeps its position.
    void setGlyph(int i, int c);
    // Padded with spaces or cut to the glyph count.
    void printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
    int width() const;
    // Centres the row on x.
    void setPos(Fixed x, Fixed y);
    void move(Fixed dx, Fixed dy);
    void setColor(Color c);
    void setAlpha(int a);
    // Null outside 0 .. glyphCount - 1.
    Sprite* glyph(int i) const;
    int glyphCount() const { return count_; }

private:
    std::unique_ptr<std::unique_ptr<Sprite>[]> glyphs_;
    int count_;
    Rect firstCell_;
    bool digitsOnly_;
    int spacing_;
};
