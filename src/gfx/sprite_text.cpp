/*
 * Shows formatted text by giving each sprite of a fixed row the texture cell of its character.
 * printf formats on the stack and hands one character per sprite to setGlyph, which changes the
 * cell and leaves the position alone. setPos lays the row out around a centre; move, colour and
 * alpha are forwarded to every sprite.
 */
#include "gfx/sprite_text.h"

#include <cstdarg>
#include <cstdio>

namespace {

constexpr int kFontTexture = 512;
constexpr int kGridColumns = 32;
// The longest text formatted; anything longer is cut.
constexpr int kTextBuffer = 256;

}  // namespace

SpriteText::SpriteText(SpriteBatch* batch, int glyphCount, const Rect& firstCell, bool digitsOnly,
                       int spacing)
    : DrawObject(batch),
      glyphs_(new std::unique_ptr<Sprite>[static_cast<size_t>(glyphCount)]),
      count_(glyphCount),
      firstCell_(firstCell),
      digitsOnly_(digitsOnly),
      spacing_(spacing) {
    Fixed w = Fixed::fromInt(firstCell.width());
    Fixed h = Fixed::fromInt(firstCell.height());
    for (int i = 0; i < count_; ++i) {
        glyphs_[static_cast<size_t>(i)] = std::make_unique<Sprite>(batch);
        glyphs_[static_cast<size_t>(i)]->setSize(w, h);
    }
}

void SpriteText::draw() {
    for (int i = 0; i < count_; ++i) {
        glyphs_[static_cast<size_t>(i)]->draw();
    }
}

void SpriteText::setGlyph(int i, int c) {
    Sprite* g = glyph(i);
    if (g == nullptr) {
        return;
    }
    auto code = static_cast<signed char>(c);
    // Handled before the cell arithmetic: in a digits-only grid the space would give k = 32 - 48 =
    // -16, outside the grid.
    if (code == ' ') {
        g->setUV(UvRect::fromPixels(kFontTexture, 0, 0, 0, 0), false);
        return;
    }
    // 'A' (65) in the full grid gives k = 33, column 1 of row 1; '7' with digitsOnly gives column
    // 7 of row 0.
    int k = code - (digitsOnly_ ? '0' : ' ');
    Point at =
        makePoint(k % kGridColumns * firstCell_.width(), k / kGridColumns * firstCell_.height());
    g->setUV(UvRect::fromRect(kFontTexture, firstCell_.offset(at)), false);
}

void SpriteText::printf(const char* format, ...) {
    // on the stack: texts may be formatted on the worker and the main thread at once
    char textBuffer[kTextBuffer];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(textBuffer, sizeof textBuffer, format, args);
    va_end(args);
    // A result longer than the buffer was cut to it.
    int len = n < 0                                     ? 0
              : n < static_cast<int>(sizeof textBuffer) ? n
                                                        : static_cast<int>(sizeof textBuffer) - 1;
    // Covers every sprite, not just the text's length, so a shorter text leaves nothing of the
    // previous one behind.
    for (int i = 0; i < count_; ++i) {
        setGlyph(i, i < len ? textBuffer[i] : ' ');
    }
}

int SpriteText::width() const { return (firstCell_.width() + spacing_) * count_ - spacing_; }

void SpriteText::setPos(Fixed x, Fixed y) {
    DrawObject::setPos(x, y);
    int w = firstCell_.width();
    // Distance from the row's centre to glyph 0's. Five cells 16 wide with spacing -2 make a width
    // of 72, so first is 36 - 8 = 28 and the glyphs stand from x - 28 to x + 28.
    int first = width() / 2 - w / 2;
    for (int i = 0; i < count_; ++i) {
        Sprite* g = glyphs_[static_cast<size_t>(i)].get();
        g->setPos(x - first + i * (w + spacing_), y);
        g->updateVertices();
    }
}

void SpriteText::move(Fixed dx, Fixed dy) {
    addPos(dx, dy);
    for (int i = 0; i < count_; ++i) {
        glyphs_[static_cast<size_t>(i)]->move(dx, dy);
    }
}

void SpriteText::setColor(Color c) {
    for (int i = 0; i < count_; ++i) {
        glyphs_[static_cast<size_t>(i)]->setColor(c);
    }
}

void SpriteText::setAlpha(int a) {
    for (int i = 0; i < count_; ++i) {
        glyphs_[static_cast<size_t>(i)]->setAlpha(a);
    }
}

Sprite* SpriteText::glyph(int i) const {
    return i >= 0 && i < count_ ? glyphs_[static_cast<size_t>(i)].get() : nullptr;
}
