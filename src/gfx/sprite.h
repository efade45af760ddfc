// A drawable whose four screen vertices live in its batch's pool: updated in place, drawn by
// appending six indices. Vertex 0 left-top, 1 left-bottom, 2 right-top, 3 right-bottom.
#pragma once

#include <cstdint>

#include "core/fixed.h"
#include "core/geometry.h"
#include "gfx/draw_object.h"
#include "gfx/quad_vertex.h"

class Sprite : public DrawObject {
public:
    // Takes four vertices from the batch for good (GameError when it has too few).
    explicit Sprite(SpriteBatch* batch);

    void draw() override;
    int area() const override;

    void set(Fixed x, Fixed y, int w, int h, const UvRect& uv, bool flip);
    void setSize(Fixed w, Fixed h) {
        width_ = w;
        height_ = h;
    }
    Fixed width() const { return width_; }
    Fixed height() const { return height_; }
    // flip mirrors the image horizontally.
    void setUV(const UvRect& uv, bool flip);
    // Axis-aligned corners around the centre.
    void updateVertices();
    // Moves the centre and the four vertices as they are, rotated or not.
    void move(Fixed dx, Fixed dy);
    // Whole-pixel half sizes, so an odd size loses a pixel.
    void rotate(Fixed angle);
    // Spin a, squash along x by cos b (a turn about the vertical axis), then spin c.
    void rotate3(Fixed a, Fixed b, Fixed c);

    void setColor(Color c);
    int alpha() const { return v_[0]->color.a; }
    void setAlpha(int a);

    // Whole pixels, floored; r = 0 is never closer.
    bool closerThan(const DrawObject* other, int r) const;
    bool isWithin(const DrawObject* other, int r) const { return closerThan(other, r); }
    // Wraps beyond about 1,448 pixels of distance.
    Fixed distanceSq(const DrawObject* other) const;
    // The heading from other toward this object.
    Fixed angleFrom(const DrawObject* other) const;
    // Within a 40-pixel margin around the screen.
    bool isOnScreen() const;
    // Negative inside the screen, else the larger overshoot in pixels.
    int edgeDistance() const;

    QuadVertex* vertex(int i) const { return v_[i]; }
    const uint16_t* indices() const { return indices_; }

private:
    uint16_t indices_[6];  // triangles (0, 1, 2) and (3, 2, 1)
    QuadVertex* v_[4];
    Fixed width_{}, height_{};
};
