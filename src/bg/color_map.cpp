/*
 * Decodes into a local image and takes over its pixels only after the row check; the old map is
 * dropped first.
 */
#include "bg/color_map.h"

#include "platform/render/png_codec.h"

bool ColorMap::decode(const uint8_t* data, size_t size) {
    width_ = height_ = 0;
    pixels_.clear();
    Image image;
    if (decodePng(data, size, image, kMaxSide) != RenderResult::ok || image.height < kMinRows) {
        return false;
    }
    width_ = image.width;
    height_ = image.height;
    pixels_ = std::move(image.pixels);
    return true;
}
