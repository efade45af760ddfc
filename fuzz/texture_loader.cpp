// Feeds arbitrary bytes to the texture loaders the game's pictures go through: a texture of the
// image rounded up to powers of two, and an image decoded into a rectangle of a texture; with the
// side limits of the launcher's icon and the engine layer's pictures beside them. Every one
// decodes through the one PNG decoder and must agree with it.
//
// Input: byte 0 flags (bit 0: 16-bit texels; bit 1: the chunk CRCs as they stand, otherwise
// each chunk is signed again), bytes 1 and 2 the rectangle's width and height less one, then
// the PNG.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/render/null/null_device.h"
#include "platform/render/png_codec.h"
#include "png_fuzz.h"

namespace {

void check(bool ok) {
    if (!ok) __builtin_trap();
}

// A side limit below the decoder's: the same picture where it fits, nothing where it does not.
void decodeWithin(const std::vector<uint8_t>& png, const Image& full, bool decoded, int maxSide) {
    Image image;
    const bool ok = decodePng(png.data(), png.size(), image, maxSide) == RenderResult::ok;
    check(ok == (decoded && full.width <= maxSide && full.height <= maxSide));
    if (ok) check(image.pixels == full.pixels);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    const TextureFormat format = (data[0] & 1) ? TextureFormat::a4r4g4b4 : TextureFormat::a8r8g8b8;
    const int rectW = data[1] + 1;
    const int rectH = data[2] + 1;
    // An exactly sized copy: any read past the file is a heap overflow the sanitizer reports.
    std::vector<uint8_t> png(data + 3, data + size);
    if ((data[0] & 2) == 0) fuzzpng::resign(png);

    Image full;
    const bool decoded = decodePng(png.data(), png.size(), full) == RenderResult::ok;
    decodeWithin(png, full, decoded, 4096);  // the engine layer's pictures, the colour map
    decodeWithin(png, full, decoded, 256);   // the launcher's icon

    static NullDevice device;
    std::unique_ptr<Texture> texture;
    const RenderResult made = textureFromPng(device, png.data(), png.size(), format, texture);
    if (!decoded) {
        check(made != RenderResult::ok && texture == nullptr);
    } else if (made == RenderResult::ok) {
        check(texture != nullptr);
        check(texture->width() == roundUpPow2(full.width));
        check(texture->height() == roundUpPow2(full.height));
        if (texture->width() == full.width && texture->height() == full.height &&
            format == TextureFormat::a8r8g8b8) {
            check(texture->texel(full.width - 1, full.height - 1) ==
                  full.at(full.width - 1, full.height - 1));
        }
    } else {
        // only a side beyond the device's texture limit may stop a picture that decoded
        check(texture == nullptr && roundUpPow2(std::max(full.width, full.height)) > 8192);
    }

    Texture rect(rectW, rectH, TextureFormat::a8r8g8b8);
    rect.fill(0x12345678);
    const RenderResult into = loadPngInto(rect, 0, 0, rectW, rectH, png.data(), png.size());
    check((into == RenderResult::ok) == decoded);
    if (decoded) {
        // the picture cut to the rectangle at its corner, the rest transparent black
        for (int y = 0; y < rectH; y += 7) {
            for (int x = 0; x < rectW; x += 5) {
                const uint32_t want = x < full.width && y < full.height ? full.at(x, y) : 0;
                check(rect.texel(x, y) == want);
            }
        }
    }
    return 0;
}
