// Small PNG files built in memory for the colour-map tests.
#pragma once

#include <png.h>

#include <cstdint>
#include <vector>

namespace bgtest {

// Tests fill this by position, as in {8, 9, PNG_COLOR_TYPE_RGB, 8, false, false}, so the order of
// the fields matters.
struct PngLayout {
    int width = 4;
    int height = 9;
    int colorType = PNG_COLOR_TYPE_RGB;
    int bitDepth = 8;
    bool interlaced = false;
    bool withTrns = false;  // palette only: entry 1 transparent
};

// Samples row after row at the layout's depth (16-bit samples big-endian, as PNG stores them).
inline std::vector<uint8_t> writePng(const PngLayout& s, const std::vector<uint8_t>& samples) {
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports an error by jumping back here, which frees its structs and returns an empty
    // vector. Callers can therefore test for empty.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, size_t n) {
            // libpng hands over the file in pieces; each is appended to the vector passed as the
            // io pointer.
            auto* v = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(p));
            v->insert(v->end(), data, data + n);
        },
        nullptr);
    png_set_IHDR(png, info, static_cast<png_uint_32>(s.width), static_cast<png_uint_32>(s.height),
                 s.bitDepth, s.colorType, s.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // The palette and alpha table must be set before png_write_info, which writes them ahead of
    // the image data. The alpha table covers entries 0 and 1; later entries are opaque.
    if (s.colorType == PNG_COLOR_TYPE_PALETTE) {
        png_color palette[4] = {{0, 0, 0}, {10, 20, 30}, {40, 50, 60}, {70, 80, 90}};
        png_set_PLTE(png, info, palette, 4);
        if (s.withTrns) {
            png_byte alpha[2] = {255, 0};
            png_set_tRNS(png, info, alpha, 2, nullptr);
        }
    }
    png_write_info(png, info);
    const size_t rowBytes = png_get_rowbytes(png, info);
    std::vector<png_bytep> rows(static_cast<size_t>(s.height));
    std::vector<uint8_t> copy = samples;
    // Short input is padded with zeros and long input is cut, so each row pointer stays inside the
    // buffer. The resize must come before the pointers are taken, as it may move the data.
    copy.resize(rowBytes * static_cast<size_t>(s.height), 0);
    for (int r = 0; r < s.height; ++r) rows[static_cast<size_t>(r)] = copy.data() + rowBytes * r;
    // Writes all seven passes itself when the image is interlaced.
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

}  // namespace bgtest
