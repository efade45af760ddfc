// A canvas that draws into a 640 x 480 picture in memory, the way the device blends: the quad's
// colour modulates the texture (nearest texel) and the result is blended by its alpha.
#pragma once

#include <cmath>
#include <cstdint>
#include <map>
#include <vector>

#include "qiv/qiv_canvas.h"

namespace qivtest {

// Stands in for the real device behind QivCanvas, so that tests can read back pixels and count
// calls. Textures live in a map by id; drawQuad samples one texel per covered pixel, multiplies it
// by the quad's colour and blends the product into frame. Nothing here clears frame, so successive
// quads build up on the opaque black it starts with, in call order. The counters only go up, while
// liveTextures follows what has been created and not yet released.
class SoftwareCanvas final : public QivCanvas {
public:
    static constexpr int kWidth = 640, kHeight = 480;

    SoftwareCanvas() : frame(kWidth * kHeight, 0xFF000000u) {}

    int createTexture(int w, int h) override {
        const int id = nextId++;
        // The pixels start as zero, fully transparent, so a quad drawn before the first
        // updateTexture leaves the frame's colours as they were.
        textures[id] = Texture{w, h, std::vector<uint32_t>(static_cast<size_t>(w * h))};
        ++created;
        return id;
    }
    void updateTexture(int texture, const uint32_t* pixels) override {
        Texture& t = textures.at(texture);
        // The caller must supply w * h pixels in row order without padding; an id that is not in
        // the map makes at() throw.
        t.pixels.assign(pixels, pixels + t.w * t.h);
        ++uploads;
    }
    void releaseTexture(int texture) override { textures.erase(texture); }
    void drawQuad(int texture, const QivQuad& q) override {
        ++quads;
        // Id 0 means a plain coloured quad, which is why nextId starts at 1.
        const Texture* t = texture ? &textures.at(texture) : nullptr;
        // Both edges are rounded, not the width, so quads that share an edge neither overlap nor
        // leave a gap: x 10.4 with w 10.4 covers pixels 10 to 20. An empty or negative size gives
        // no pixels, so the divisions by q.w and q.h below are not reached with zero.
        const int x0 = static_cast<int>(std::lround(q.x)), y0 = static_cast<int>(std::lround(q.y));
        const int x1 = static_cast<int>(std::lround(q.x + q.w));
        const int y1 = static_cast<int>(std::lround(q.y + q.h));
        for (int y = std::max(y0, 0); y < std::min(y1, kHeight); ++y) {
            for (int x = std::max(x0, 0); x < std::min(x1, kWidth); ++x) {
                uint32_t texel = 0xFFFFFFFFu;
                if (t) {
                    const float fu =
                        q.u0 + (q.u1 - q.u0) * (static_cast<float>(x - x0) + 0.5f) / q.w;
                    const float fv =
                        q.v0 + (q.v1 - q.v0) * (static_cast<float>(y - y0) + 0.5f) / q.h;
                    // Rounded edges can push the sample past the texture: in the 10.4 wide quad
                    // the last pixel gives 10.5 / 10.4, or 1.01, which on 8 texels would be index
                    // 8 and is held at 7.
                    const int tx =
                        std::clamp(static_cast<int>(fu * static_cast<float>(t->w)), 0, t->w - 1);
                    const int ty =
                        std::clamp(static_cast<int>(fv * static_cast<float>(t->h)), 0, t->h - 1);
                    texel = t->pixels[static_cast<size_t>(ty * t->w + tx)];
                }
                blend(frame[static_cast<size_t>(y * kWidth + x)], modulate(texel, q.argb));
            }
        }
    }

    uint32_t at(int x, int y) const { return frame[static_cast<size_t>(y * kWidth + x)]; }
    static int red(uint32_t c) { return static_cast<int>((c >> 16) & 0xFF); }
    size_t liveTextures() const { return textures.size(); }

    std::vector<uint32_t> frame;
    int created = 0, uploads = 0, quads = 0;

private:
    struct Texture {
        int w = 0, h = 0;
        std::vector<uint32_t> pixels;
    };
    static uint32_t channel(uint32_t c, int shift) { return (c >> shift) & 0xFF; }
    static uint32_t modulate(uint32_t a, uint32_t b) {
        uint32_t out = 0;
        // White is neutral, since 255 * c / 255 is c; an untextured quad therefore comes out in
        // exactly q.argb.
        for (int s = 0; s < 32; s += 8) out |= (channel(a, s) * channel(b, s) / 255) << s;
        return out;
    }
    static void blend(uint32_t& dst, uint32_t src) {
        const uint32_t a = channel(src, 24);
        uint32_t out = 0xFF000000u;
        for (int s = 0; s < 24; s += 8) {
            // Alpha 128 of white over black gives 255 * 128 / 255 = 128; alpha 0 keeps dst and 255
            // replaces it.
            out |= ((channel(src, s) * a + channel(dst, s) * (255 - a)) / 255) << s;
        }
        dst = out;
    }

    std::map<int, Texture> textures;
    int nextId = 1;
};

}  // namespace qivtest
