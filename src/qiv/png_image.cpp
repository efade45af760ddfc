/*
 * Decodes a PNG held in memory with libpng's simplified API into a Picture, which is filled only
 * once the whole decode has succeeded.
 */
#include "qiv/png_image.h"

#include <png.h>

#include <cstring>

namespace qiv {

bool decodePng(const std::vector<uint8_t>& bytes, Picture& pic) {
    pic = Picture{};
    if (bytes.empty()) return false;
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return false;
    // 4096 on a side is far beyond any picture of ours; refuse rather than allocate blindly
    if (image.width == 0 || image.height == 0 || image.width > 4096 || image.height > 4096) {
        png_image_free(&image);
        return false;
    }
    // Bytes in the order B, G, R, A read as 0xAARRGGBB words on a little-endian machine.
    image.format = PNG_FORMAT_BGRA;
    Picture out;
    out.width = static_cast<int>(image.width);
    out.height = static_cast<int>(image.height);
    out.pixels.resize(static_cast<size_t>(out.width) * static_cast<size_t>(out.height));
    // Row stride 0 means tightly packed rows, which matches the size of out.pixels.
    if (!png_image_finish_read(&image, nullptr, out.pixels.data(), 0, nullptr)) {
        png_image_free(&image);
        return false;
    }
    pic = std::move(out);
    return true;
}

}  // namespace qiv
