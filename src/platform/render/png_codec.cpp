/*
 * Turns PNG bytes in memory into ARGB texels, and images into PNG files, by driving libpng, whose
 * errors come back by longjmp. decodePng checks the signature and hands decodeInto a state object;
 * the two texture loaders build on it and write texels only after the whole picture has decoded.
 * Both public writers go through writePng, which hands encode a state object in the same way.
 * Those objects live in the caller's frame, so their destructors free the libpng structures and
 * buffers whether the work returned or jumped.
 */
#include "platform/render/png_codec.h"

#include <png.h>
#include <sys/stat.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>

#include "platform/render/render_device.h"

namespace {

constexpr uint64_t kInflateRatio = 1032;
// Added to the bytes left before multiplying, so tiny pictures pass: with nothing left the check
// still admits 64 * 1032 = 66048 bytes of rows.
constexpr uint64_t kInflateSlack = 64;

// The cursor libpng reads through. offset never exceeds size, which keeps the subtraction in
// readBounded from wrapping.
struct ReadSource {
    const uint8_t* data;
    size_t size;
    size_t offset;
};

void readBounded(png_structp png, png_bytep out, png_size_t length) {
    auto* src = static_cast<ReadSource*>(png_get_io_ptr(png));
    // Comparing with what is left, and not adding length to offset, leaves no sum that could
    // overflow. png_error does not return, so the copy below runs only when the bytes are there.
    if (length > src->size - src->offset) {
        png_error(png, "read past the end");
    }
    std::memcpy(out, src->data + src->offset, length);
    src->offset += length;
}

// libpng requires an error handler that does not return. The jump lands in the setjmp of
// decodeInto or encode, which then returns false.
void onError(png_structp png, png_const_charp) { std::longjmp(png_jmpbuf(png), 1); }
void onWarning(png_structp, png_const_charp) {}

// Everything that must survive a longjmp lives outside the setjmp frame's locals.
struct DecodeState {
    png_structp png = nullptr;
    png_infop info = nullptr;
    std::vector<uint8_t> rgba;
    std::vector<png_bytep> rows;
    // Runs before the vectors are destroyed, so the row pointers given to libpng outlive its
    // structure. Either pointer may still be null when creation failed early.
    ~DecodeState() { png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr); }
};

bool decodeInto(DecodeState& s, ReadSource& src, png_uint_32 maxSide, png_uint_32& width,
                png_uint_32& height) {
    // Must come before the libpng calls below, since an error in one of them resumes here. The
    // locals of this function are plain values, so the jump skips no destructor.
    if (setjmp(png_jmpbuf(s.png))) {
        return false;
    }
    png_set_read_fn(s.png, &src, readBounded);
    // With the limits set first, png_read_info itself refuses an oversized header; the test after
    // it holds the same bound for the values handed back.
    png_set_user_limits(s.png, maxSide, maxSide);
    png_read_info(s.png, s.info);
    width = png_get_image_width(s.png, s.info);
    height = png_get_image_height(s.png, s.info);
    if (width == 0 || height == 0 || width > maxSide || height > maxSide) {
        return false;
    }
    // The rows are made before they are read: a header must not ask for more than the data
    // left could inflate to (deflate packs at most 1032 bytes into one), so a damaged file of
    // a few bytes cannot claim a gigabyte.
    const uint64_t rowBytes = png_get_rowbytes(s.png, s.info);
    // png_read_info stops at the start of the pixel data, so this counts what follows the header
    // chunks. With 100 bytes left, (100 + 64) * 1032 = 169248 bytes of rows are allowed, measured
    // in the file's own depth before the conversions below.
    const uint64_t left = src.size - src.offset;
    if (static_cast<uint64_t>(height) * rowBytes > (left + kInflateSlack) * kInflateRatio) {
        return false;
    }
    int depth = png_get_bit_depth(s.png, s.info);
    int colour = png_get_color_type(s.png, s.info);
    // The conversions from here on bring each colour type and depth to 8-bit RGBA: palettes and
    // greys become RGB, and a tRNS chunk becomes an alpha channel.
    if (depth == 16) {
        png_set_strip_16(s.png);
    }
    if (colour == PNG_COLOR_TYPE_PALETTE) {
        png_set_palette_to_rgb(s.png);
    }
    if (colour == PNG_COLOR_TYPE_GRAY && depth < 8) {
        png_set_expand_gray_1_2_4_to_8(s.png);
    }
    if (png_get_valid(s.png, s.info, PNG_INFO_tRNS)) {
        png_set_tRNS_to_alpha(s.png);
    }
    if (colour == PNG_COLOR_TYPE_GRAY || colour == PNG_COLOR_TYPE_GRAY_ALPHA) {
        png_set_gray_to_rgb(s.png);
    }
    // Adds an opaque fourth byte only to rows that have no alpha by then; alpha from the file or
    // from tRNS is kept.
    png_set_filler(s.png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(s.png);
    png_read_update_info(s.png, s.info);
    // The row pointers below are spaced width * 4 bytes apart, so libpng must agree on that row
    // size or it would write past a row.
    if (png_get_rowbytes(s.png, s.info) != static_cast<size_t>(width) * 4) {
        return false;
    }
    s.rgba.resize(static_cast<size_t>(width) * height * 4);
    s.rows.resize(height);
    for (png_uint_32 y = 0; y < height; ++y) {
        s.rows[y] = s.rgba.data() + static_cast<size_t>(y) * width * 4;
    }
    png_read_image(s.png, s.rows.data());
    // Reads on to the closing chunk, so a file cut off after its pixels is refused too.
    png_read_end(s.png, nullptr);
    return true;
}

struct WriteState {
    FILE* file = nullptr;
    png_structp png = nullptr;
    png_infop info = nullptr;
    std::vector<uint8_t> row;
    // The libpng structure goes first because it still refers to the file. writePng normally
    // closes the file itself and leaves null here.
    ~WriteState() {
        png_destroy_write_struct(&png, info != nullptr ? &info : nullptr);
        if (file != nullptr) {
            std::fclose(file);
        }
    }
};

bool encode(WriteState& s, const Image& image, bool alpha) {
    if (setjmp(png_jmpbuf(s.png))) {
        return false;
    }
    png_init_io(s.png, s.file);
    png_set_IHDR(s.png, s.info, static_cast<png_uint_32>(image.width),
                 static_cast<png_uint_32>(image.height), 8,
                 alpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(s.png, s.info);
    size_t channels = alpha ? 4 : 3;
    // One row is reused for the whole picture; it belongs to the state object so that a jump out
    // of a write does not leak it.
    s.row.resize(static_cast<size_t>(image.width) * channels);
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            uint32_t p = image.at(x, y);
            uint8_t* o = &s.row[static_cast<size_t>(x) * channels];
            // PNG wants bytes in R, G, B, A order: the texel 0x80102030 is written as 10 20 30,
            // then 80 when alpha is kept.
            o[0] = static_cast<uint8_t>(p >> 16);
            o[1] = static_cast<uint8_t>(p >> 8);
            o[2] = static_cast<uint8_t>(p);
            if (alpha) {
                o[3] = static_cast<uint8_t>(p >> 24);
            }
        }
        png_write_row(s.png, s.row.data());
    }
    png_write_end(s.png, nullptr);
    return true;
}

RenderResult writePng(const std::string& path, const Image& image, bool alpha) {
    // Image::at does no bounds check, so the pixel count must match the sides exactly. Testing
    // before fopen also leaves an existing file untouched when the image is refused.
    if (image.width <= 0 || image.height <= 0 ||
        image.pixels.size() != static_cast<size_t>(image.width) * image.height) {
        return RenderResult::invalidCall;
    }
    WriteState s;
    s.file = std::fopen(path.c_str(), "wb");
    if (s.file == nullptr) {
        return RenderResult::fail;
    }
    struct stat st;
    // Asked while the file is still open; the removal below is meant for ordinary files, not for a
    // device or a pipe named by the path.
    const bool regular = fstat(fileno(s.file), &st) == 0 && S_ISREG(st.st_mode);
    RenderResult r = RenderResult::ok;
    s.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, onError, onWarning);
    if (s.png == nullptr) {
        r = RenderResult::outOfMemory;
    } else if (s.info = png_create_info_struct(s.png); s.info == nullptr) {
        r = RenderResult::outOfMemory;
    } else if (!encode(s, image, alpha) || std::fflush(s.file) != 0) {
        r = RenderResult::fail;
    }
    // The exchange leaves null in the state, so its destructor does not close the file a second
    // time.
    if (std::fclose(std::exchange(s.file, nullptr)) != 0) r = RenderResult::fail;
    // a picture cut short (a full disk) would pass for one that was kept
    if (failed(r) && regular) std::remove(path.c_str());
    return r;
}

// One channel sampled bilinearly with texel centres at half-integers.
uint32_t sampleBilinear(const Image& img, float u, float v) {
    // Going from 3 texels to 4, x = 0 gives u = 0.125 and 0.375 - 0.5 = -0.125, clamped to 0; x =
    // 1 gives 0.625, a blend of texels 0 and 1. The clamp also keeps the cast to int below equal
    // to rounding down.
    float fx = std::clamp(u * static_cast<float>(img.width) - 0.5f, 0.0f,
                          static_cast<float>(img.width - 1));
    float fy = std::clamp(v * static_cast<float>(img.height) - 0.5f, 0.0f,
                          static_cast<float>(img.height - 1));
    int x0 = static_cast<int>(fx);
    int y0 = static_cast<int>(fy);
    // On the last column x1 equals x0, so the neighbour is never read outside the image.
    int x1 = std::min(x0 + 1, img.width - 1);
    int y1 = std::min(y0 + 1, img.height - 1);
    float ax = fx - static_cast<float>(x0);
    float ay = fy - static_cast<float>(y0);
    uint32_t out = 0;
    // Each pass blends one byte of the texel, alpha included, independently of the others.
    for (int shift = 0; shift < 32; shift += 8) {
        auto c = [&](int x, int y) { return static_cast<float>((img.at(x, y) >> shift) & 0xFF); };
        float top = c(x0, y0) + (c(x1, y0) - c(x0, y0)) * ax;
        float bottom = c(x0, y1) + (c(x1, y1) - c(x0, y1)) * ax;
        float value = top + (bottom - top) * ay;
        // Adding 0.5 turns the truncating cast into rounding: 127.5 becomes 128. The clamp holds
        // 255.5 at 255 so that no channel spills into the next.
        out |= static_cast<uint32_t>(std::clamp(value + 0.5f, 0.0f, 255.0f)) << shift;
    }
    return out;
}

}  // namespace

RenderResult decodePng(const uint8_t* data, size_t size, Image& out, int maxSide) {
    out = Image{};
    if (maxSide < 1 || maxSide > kPngMaxSide) {
        return RenderResult::invalidCall;
    }
    // The size test must precede png_sig_cmp, which reads eight bytes. The cursor below still
    // starts at 0, because libpng reads the signature again itself.
    if (data == nullptr || size < 8 || png_sig_cmp(data, 0, 8) != 0) {
        return RenderResult::invalidData;
    }
    DecodeState s;
    s.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, onError, onWarning);
    if (s.png == nullptr) {
        return RenderResult::outOfMemory;
    }
    s.info = png_create_info_struct(s.png);
    if (s.info == nullptr) {
        return RenderResult::outOfMemory;
    }
    ReadSource src{data, size, 0};
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    if (!decodeInto(s, src, static_cast<png_uint_32>(maxSide), width, height)) {
        return RenderResult::invalidData;
    }
    out.width = static_cast<int>(width);
    out.height = static_cast<int>(height);
    out.pixels.resize(static_cast<size_t>(width) * height);
    for (size_t i = 0; i < out.pixels.size(); ++i) {
        const uint8_t* p = &s.rgba[i * 4];
        // The bytes 10 20 30 FF become 0xFF102030. The casts come before the shifts because a
        // promoted byte is a signed int, which a shift by 24 could overflow.
        out.pixels[i] = static_cast<uint32_t>(p[3]) << 24 | static_cast<uint32_t>(p[0]) << 16 |
                        static_cast<uint32_t>(p[1]) << 8 | p[2];
    }
    return RenderResult::ok;
}

RenderResult writePngRgb(const std::string& path, const Image& image) {
    return writePng(path, image, false);
}

RenderResult writePngRgba(const std::string& path, const Image& image) {
    return writePng(path, image, true);
}

RenderResult textureFromPng(RenderDevice& device, const uint8_t* data, size_t size,
                            TextureFormat format, std::unique_ptr<Texture>& out) {
    // The caller's earlier texture is released even when the decoding then fails.
    out.reset();
    Image image;
    RenderResult r = decodePng(data, size, image);
    if (failed(r)) {
        return r;
    }
    int w = roundUpPow2(image.width);
    int h = roundUpPow2(image.height);
    std::unique_ptr<Texture> texture = device.createTexture(w, h, format, &r);
    if (texture == nullptr) {
        return r;
    }
    if (w == image.width && h == image.height) {
        texture->writeRect(0, 0, w, h, image.pixels.data(), w);
    } else {
        std::vector<uint32_t> scaled(static_cast<size_t>(w) * static_cast<size_t>(h));
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                // Samples at the centre of each target texel, which matches the half-texel offset
                // in sampleBilinear.
                float u = (static_cast<float>(x) + 0.5f) / static_cast<float>(w);
                float v = (static_cast<float>(y) + 0.5f) / static_cast<float>(h);
                scaled[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)] =
                    sampleBilinear(image, u, v);
            }
        }
        texture->writeRect(0, 0, w, h, scaled.data(), w);
    }
    out = std::move(texture);
    return RenderResult::ok;
}

RenderResult loadPngInto(Texture& texture, int left, int top, int width, int height,
                         const uint8_t* data, size_t size) {
    if (width <= 0 || height <= 0) {
        return RenderResult::invalidCall;
    }
    Image image;
    RenderResult r = decodePng(data, size, image);
    if (failed(r)) {
        return r;
    }
    // Zero is transparent black. The whole block is written, so texels already in the rectangle
    // are replaced even where the image does not reach: a 40x100 image in a 64x64 rectangle copies
    // 40 columns and 64 rows, and columns 40 to 63 become zero.
    std::vector<uint32_t> block(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    int cw = std::min(width, image.width);
    int ch = std::min(height, image.height);
    for (int y = 0; y < ch; ++y) {
        std::copy_n(&image.pixels[static_cast<size_t>(y) * static_cast<size_t>(image.width)], cw,
                    &block[static_cast<size_t>(y) * static_cast<size_t>(width)]);
    }
    texture.writeRect(left, top, width, height, block.data(), width);
    return RenderResult::ok;
}
