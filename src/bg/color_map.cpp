#include "bg/color_map.h"

#include <png.h>

#include <csetjmp>
#include <cstring>

namespace {

struct MemoryReader {
    const uint8_t* data;
    size_t size;
    size_t offset;
};

// A stream that asks for bytes past the file's end is damaged: never read beyond it.
void readFromMemory(png_structp png, png_bytep out, size_t n) {
    auto* reader = static_cast<MemoryReader*>(png_get_io_ptr(png));
    if (n > reader->size - reader->offset) png_error(png, "truncated");
    std::memcpy(out, reader->data + reader->offset, n);
    reader->offset += n;
}

[[noreturn]] void onError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void onWarning(png_structp, png_const_charp) {}

// C-style on purpose: libpng leaves by longjmp, which must not cross C++ frames with
// destructors. Nothing here owns anything but the two structures.
bool decodeRows(png_structp png, png_infop info, MemoryReader* reader, int* width, int* height,
                std::vector<uint32_t>* store) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_read_fn(png, reader, readFromMemory);
    png_set_user_limits(png, ColorMap::kMaxSide, ColorMap::kMaxSide);
    png_read_info(png, info);

    const png_uint_32 w = png_get_image_width(png, info);
    const png_uint_32 h = png_get_image_height(png, info);
    const int type = png_get_color_type(png, info);
    const int depth = png_get_bit_depth(png, info);
    if (w < 1 || h < static_cast<png_uint_32>(ColorMap::kMinRows) ||
        w > static_cast<png_uint_32>(ColorMap::kMaxSide) ||
        h > static_cast<png_uint_32>(ColorMap::kMaxSide)) {
        return false;
    }

    // Everything becomes 8-bit blue, green, red, alpha. The stage's own map is 8-bit RGB, which
    // needs only the filler and the byte swap; the rest keeps other kinds inside their rows.
    if (type == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (type == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
    if (depth == 16) png_set_strip_16(png);
    if (type == PNG_COLOR_TYPE_GRAY || type == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
    if (!(type & PNG_COLOR_MASK_ALPHA) && !png_get_valid(png, info, PNG_INFO_tRNS)) {
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    }
    png_set_bgr(png);
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != 4 * static_cast<size_t>(w)) return false;

    store->assign(static_cast<size_t>(w) * h, 0);
    uint32_t* pixels = store->data();
    for (int pass = 0; pass < passes; ++pass) {
        for (png_uint_32 r = 0; r < h; ++r) {
            png_read_row(png, reinterpret_cast<png_bytep>(pixels + static_cast<size_t>(r) * w),
                         nullptr);
        }
    }
    *width = static_cast<int>(w);
    *height = static_cast<int>(h);
    return true;
}

}  // namespace

bool ColorMap::decode(const uint8_t* data, size_t size) {
    width_ = height_ = 0;
    pixels_.clear();
    if (data == nullptr || size == 0) return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, onError, onWarning);
    if (png == nullptr) return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    MemoryReader reader{data, size, 0};
    int w = 0, h = 0;
    std::vector<uint32_t> store;
    const bool ok = decodeRows(png, info, &reader, &w, &h, &store);
    png_destroy_read_struct(&png, &info, nullptr);
    if (!ok) return false;
    width_ = w;
    height_ = h;
    pixels_ = std::move(store);
    return true;
}
