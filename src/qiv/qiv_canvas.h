// What the engine's layers are drawn with: textures and textured, coloured quads on screen.
#pragma once

#include <cstdint>

struct QivQuad {
    float x = 0, y = 0, w = 0, h = 0;      // screen pixels, top-left corner
    float u0 = 0, v0 = 0, u1 = 1, v1 = 1;  // texture coordinates
    uint32_t argb = 0xFFFFFFFF;            // modulates the texture, blended by its alpha
};

class QivCanvas {
public:
    virtual ~QivCanvas() = default;
    // A texture of w x h straight-alpha pixels; 0 when it cannot be made.
    virtual int createTexture(int w, int h) = 0;
    // Replaces every pixel: w x h words 0xAARRGGBB, row by row.
    virtual void updateTexture(int texture, const uint32_t* pixels) = 0;
    virtual void releaseTexture(int texture) = 0;
    // texture 0 draws a solid quad in the colour.
    virtual void drawQuad(int texture, const QivQuad& quad) = 0;
    // Around the engine's layers: set up and put back whatever drawing state it needs.
    virtual void beginLayers() {}
    virtual void endLayers() {}
};
