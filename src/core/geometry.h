// Pixel rectangles, atlas offsets, texture coordinates and vertex colours.
#pragma once

#include <cstdint>

struct Point {
    int x = 0;
    int y = 0;
};

constexpr Point makePoint(int x, int y) { return Point{x, y}; }

// Always built from position and size.
struct Rect {
    int left = 0, top = 0, right = 0, bottom = 0;

    constexpr Rect() = default;
    constexpr Rect(int x, int y, int w, int h) : left(x), top(y), right(x + w), bottom(y + h) {}

    constexpr int width() const { return right - left; }
    constexpr int height() const { return bottom - top; }
    constexpr Rect offset(Point p) const { return Rect(left + p.x, top + p.y, width(), height()); }
    friend constexpr bool operator==(const Rect&, const Rect&) = default;
};

// Texture coordinates shifted up and left by half a texel, on a square texture.
struct UvRect {
    float left = 0, top = 0, right = 0, bottom = 0;

    constexpr UvRect() = default;
    constexpr UvRect(float l, float t, float r, float b) : left(l), top(t), right(r), bottom(b) {}

    static UvRect fromPixels(int texSize, int x, int y, int w, int h);
    static UvRect fromRect(int texSize, const Rect& r);
    UvRect offset(int texSize, int dx, int dy) const;
};

UvRect uvOffset(UvRect uv, int texSize, int dx, int dy);

// Memory order blue, green, red, alpha: read as a little-endian word it is 0xAARRGGBB.
struct Color {
    uint8_t b = 0, g = 0, r = 0, a = 0;

    constexpr Color() = default;
    constexpr Color(int alpha, int red, int green, int blue)
        : b(static_cast<uint8_t>(blue)),
          g(static_cast<uint8_t>(green)),
          r(static_cast<uint8_t>(red)),
          a(static_cast<uint8_t>(alpha)) {}

    static constexpr Color fromArgb(uint32_t v) {
        return Color(static_cast<int>(v >> 24), static_cast<int>((v >> 16) & 0xFF),
                     static_cast<int>((v >> 8) & 0xFF), static_cast<int>(v & 0xFF));
    }
    constexpr uint32_t argb() const {
        return (uint32_t{a} << 24) | (uint32_t{r} << 16) | (uint32_t{g} << 8) | uint32_t{b};
    }
    // Brightness 0..255 on red, green and blue; alpha kept. Changes this colour.
    constexpr Color scaleRgb(int brightness) {
        r = static_cast<uint8_t>(r * brightness / 255);
        g = static_cast<uint8_t>(g * brightness / 255);
        b = static_cast<uint8_t>(b * brightness / 255);
        return *this;
    }
    friend constexpr bool operator==(const Color&, const Color&) = default;
};

static_assert(sizeof(Color) == 4);

// First glyph cells of the three fonts on the shared 512 x 512 texture.
inline constexpr Rect glyphCellSmall{0, 384, 16, 20};
inline constexpr Rect glyphCellMedium{0, 448, 16, 26};
inline constexpr Rect glyphCellLarge{256, 448, 24, 40};
// The menus' highlight and normal colours.
inline constexpr Color colorWhite{255, 255, 255, 255};
inline constexpr Color colorShade{200, 160, 160, 160};

constexpr int ipow(int a, int b) { return b <= 0 ? 1 : a * ipow(a, b - 1); }
