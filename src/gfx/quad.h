// A stand-alone screen quad drawn by itself as a two-triangle strip (backdrops, bars, fades).
// Vertex 0 left-top, 1 left-bottom, 2 right-top, 3 right-bottom.
#pragma once

#include <cstdint>

#include "core/geometry.h"
#include "gfx/quad_vertex.h"

class RenderDevice;

class Quad {
public:
    // White and visible; position and texture coordinates wait for setRect and setUV.
    Quad();

    void setRect(const Rect& r);
    // Sprite layout, every coordinate a 1/1024 further on; flip mirrors horizontally.
    void setUV(const UvRect& uv, bool flip);
    // Scrolls the texture while keeping the setUV layout.
    void scrollUV(float du, float dv);
    void setColor(Color c);
    // Vertex 0's colour with the new alpha goes to all four vertices.
    void setAlpha(int a);

    QuadVertex* vertex(int i) { return &v_[i]; }
    Color vertexColor(int i) const { return v_[i].color; }
    int vertexAlpha(int i) const { return static_cast<int>(v_[i].color.argb() >> 24); }

    void show() { visible_ = true; }
    void hide() { visible_ = false; }
    bool visible() const { return visible_; }

    // The caller has set the vertex format, the texture and the blend states.
    void draw(RenderDevice& device) const;

private:
    bool visible_ = true;
    QuadVertex v_[4];
};
