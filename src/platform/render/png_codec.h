// PNG reading and writing with libpng: damaged input is an error, never a crash. The one place
// that drives libpng; the engine layer and the backgrounds decode through here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/render/image.h"
#include "platform/render/render_types.h"
#include "platform/render/texture.h"

class RenderDevice;

constexpr int kPngMaxSide = 16384;

// Decodes a PNG held in memory into 0xAARRGGBB texels (alpha 255 where the file has none).
// Damaged or truncated data, or a side above maxSide (at most kPngMaxSide), is invalidData and
// leaves out empty. Reads only data[0, size).
RenderResult decodePng(const uint8_t* data, size_t size, Image& out, int maxSide = kPngMaxSide);
// Writes an image as an 8-bit RGB PNG (alpha dropped: a screen has none).
RenderResult writePngRgb(const std::string& path, const Image& image);
// Writes an image as RGBA.
RenderResult writePngRgba(const std::string& path, const Image& image);

// A texture of the image's size rounded up to powers of two, the image scaled to fill it
// (bilinear), as the texture loader makes them.
RenderResult textureFromPng(RenderDevice& device, const uint8_t* data, size_t size,
                            TextureFormat format, std::unique_ptr<Texture>& out);
// The image into the rectangle of an existing texture at its top-left: a larger image is cut,
// a smaller one leaves the rest of the rectangle transparent black; no scaling.
RenderResult loadPngInto(Texture& texture, int left, int top, int width, int height,
                         const uint8_t* data, size_t size);
