// Every form a PNG may take decodes, built here byte by byte so each texel is known: the decoder
// refuses a header its data cannot fill, and that guard must never turn a sound file away.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/render/png_codec.h"

namespace {

enum Colour : int { kGrey = 0, kRgb = 2, kPalette = 3, kGreyAlpha = 4, kRgba = 6 };

int channels(int colour) {
    switch (colour) {
        case kRgb:
            return 3;
        case kGreyAlpha:
            return 2;
        case kRgba:
            return 4;
        default:
            return 1;
    }
}

struct Form {
    const char* name;
    int width;
    int height;
    int depth;
    int colour;
    bool interlaced;
    size_t idatSize;  // the image data cut into chunks of this many bytes
};

// Channel c of the texel at (x, y) as the file holds it: depth bits.
uint32_t sample(const Form& f, int x, int y, int c) {
    const uint32_t v = static_cast<uint32_t>(x * 1031 + y * 257 + c * 4099 + x * y);
    return f.depth == 16 ? v & 0xFFFFu : v & ((1u << f.depth) - 1);
}

uint32_t toByte(const Form& f, uint32_t s) {
    return f.depth == 16 ? s >> 8 : s * 255 / ((1u << f.depth) - 1);
}

uint32_t paletteEntry(uint32_t i) { return (i * 3 % 256) << 16 | (i * 5 % 256) << 8 | i * 7 % 256; }
uint32_t paletteAlpha(uint32_t i) { return 255 - i; }

// The texel the decoder must give for (x, y).
uint32_t expected(const Form& f, int x, int y) {
    auto ch = [&](int c) { return toByte(f, sample(f, x, y, c)); };
    switch (f.colour) {
        case kGrey:
            return 0xFF000000u | ch(0) * 0x010101u;
        case kGreyAlpha:
            return ch(1) << 24 | ch(0) * 0x010101u;
        case kRgb:
            return 0xFF000000u | ch(0) << 16 | ch(1) << 8 | ch(2);
        case kRgba:
            return ch(3) << 24 | ch(0) << 16 | ch(1) << 8 | ch(2);
        default: {
            const uint32_t i = sample(f, x, y, 0);
            return paletteAlpha(i) << 24 | paletteEntry(i);
        }
    }
}

// The scanlines (filter 0, samples packed from the high bit) of the texels from (x0, y0) on, every
// dx-th of a row and every dy-th row: the whole image, or one pass of Adam7 (none when empty).
void appendRows(const Form& f, int x0, int y0, int dx, int dy, std::vector<uint8_t>& raw) {
    if (x0 >= f.width) return;
    for (int y = y0; y < f.height; y += dy) {
        raw.push_back(0);
        uint32_t acc = 0;
        int held = 0;
        for (int x = x0; x < f.width; x += dx) {
            for (int c = 0; c < channels(f.colour); ++c) {
                acc = acc << f.depth | sample(f, x, y, c);
                held += f.depth;
                while (held >= 8) {
                    held -= 8;
                    raw.push_back(static_cast<uint8_t>(acc >> held));
                }
            }
        }
        if (held > 0) raw.push_back(static_cast<uint8_t>(acc << (8 - held)));
    }
}

std::vector<uint8_t> scanlines(const Form& f) {
    std::vector<uint8_t> raw;
    if (!f.interlaced) {
        appendRows(f, 0, 0, 1, 1, raw);
        return raw;
    }
    static constexpr int kPasses[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                          {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    for (const auto& p : kPasses) appendRows(f, p[0], p[1], p[2], p[3], raw);
    return raw;
}

uint32_t adler32(const std::vector<uint8_t>& d) {
    uint32_t a = 1;
    uint32_t b = 0;
    for (uint8_t v : d) {
        a = (a + v) % 65521;
        b = (b + a) % 65521;
    }
    return b << 16 | a;
}

void put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<uint8_t>(v >> s));
}

// A zlib stream of stored blocks: the data as it stands.
std::vector<uint8_t> stored(const std::vector<uint8_t>& raw) {
    std::vector<uint8_t> z{0x78, 0x01};
    size_t at = 0;
    do {
        const size_t n = std::min<size_t>(65535, raw.size() - at);
        z.push_back(at + n == raw.size() ? 1 : 0);
        z.push_back(static_cast<uint8_t>(n));
        z.push_back(static_cast<uint8_t>(n >> 8));
        z.push_back(static_cast<uint8_t>(~n));
        z.push_back(static_cast<uint8_t>(~n >> 8));
        z.insert(z.end(), raw.begin() + static_cast<std::ptrdiff_t>(at),
                 raw.begin() + static_cast<std::ptrdiff_t>(at + n));
        at += n;
    } while (at < raw.size());
    put32(z, adler32(raw));
    return z;
}

class BitWriter {
public:
    void bits(uint32_t v, int n) {
        acc_ |= static_cast<uint64_t>(v) << held_;
        held_ += n;
        while (held_ >= 8) {
            out_.push_back(static_cast<uint8_t>(acc_));
            acc_ >>= 8;
            held_ -= 8;
        }
    }
    // A Huffman code goes in from its first bit.
    void code(uint32_t c, int n) {
        for (int i = n - 1; i >= 0; --i) bits(c >> i & 1, 1);
    }
    std::vector<uint8_t> done() {
        if (held_ > 0) out_.push_back(static_cast<uint8_t>(acc_));
        return out_;
    }

private:
    std::vector<uint8_t> out_;
    uint64_t acc_ = 0;
    int held_ = 0;
};

// The densest deflate stream of `size` zero bytes: one literal, then copies of 258 bytes at
// distance 1 coded in two bits each (1032 bytes from each byte of the stream).
std::vector<uint8_t> densest(size_t size) {
    const size_t copies = (size - 1) / 258;
    const size_t literals = size - copies * 258;
    BitWriter w;
    w.bits(1, 1);   // the last block
    w.bits(2, 2);   // its own codes
    w.bits(29, 5);  // 286 literal/length codes
    w.bits(0, 5);   // one distance code
    w.bits(14, 4);  // 18 code length codes
    // in their stored order 16 17 18 0 8 7 9 6 10 5 11 4 12 3 13 2 14 1: 18 -> "0", 1 -> "10",
    // 2 -> "11"
    for (int len : {0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2}) w.bits(len, 3);
    // literal 0: 2 bits, 1..255 unused, end of block: 2 bits, 257..284 unused, 258 bytes: 1 bit
    w.code(3, 2);
    w.code(0, 1);
    w.bits(127, 7);  // 138 unused
    w.code(0, 1);
    w.bits(106, 7);  // 117 unused
    w.code(3, 2);
    w.code(0, 1);
    w.bits(17, 7);  // 28 unused
    w.code(2, 2);
    w.code(2, 2);  // the distance code: 1 bit
    for (size_t i = 0; i < literals; ++i) w.code(2, 2);
    for (size_t i = 0; i < copies; ++i) w.code(0, 2);  // 258 bytes, distance 1
    w.code(3, 2);
    std::vector<uint8_t> z{0x78, 0xDA};
    const std::vector<uint8_t> body = w.done();
    z.insert(z.end(), body.begin(), body.end());
    put32(z, adler32(std::vector<uint8_t>(size, 0)));
    return z;
}

uint32_t crc32(const uint8_t* p, size_t n) {
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i) {
        c ^= p[i];
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    return ~c;
}

void putChunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
    put32(out, static_cast<uint32_t>(data.size()));
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    put32(out, crc32(&out[start], out.size() - start));
}

std::vector<uint8_t> file(const Form& f, const std::vector<uint8_t>& z) {
    std::vector<uint8_t> out{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> ihdr;
    put32(ihdr, static_cast<uint32_t>(f.width));
    put32(ihdr, static_cast<uint32_t>(f.height));
    ihdr.insert(ihdr.end(), {static_cast<uint8_t>(f.depth), static_cast<uint8_t>(f.colour), 0, 0,
                             static_cast<uint8_t>(f.interlaced ? 1 : 0)});
    putChunk(out, "IHDR", ihdr);
    const std::string words = std::string("Comment").append(1, '\0').append(f.name);
    putChunk(out, "tEXt", {words.begin(), words.end()});
    if (f.colour == kPalette) {
        std::vector<uint8_t> plte;
        std::vector<uint8_t> trns;
        for (uint32_t i = 0; i < (1u << f.depth); ++i) {
            const uint32_t e = paletteEntry(i);
            plte.insert(plte.end(), {static_cast<uint8_t>(e >> 16), static_cast<uint8_t>(e >> 8),
                                     static_cast<uint8_t>(e)});
            trns.push_back(static_cast<uint8_t>(paletteAlpha(i)));
        }
        putChunk(out, "PLTE", plte);
        putChunk(out, "tRNS", trns);
    }
    for (size_t at = 0; at < z.size(); at += f.idatSize) {
        const size_t n = std::min(f.idatSize, z.size() - at);
        putChunk(out, "IDAT",
                 {z.begin() + static_cast<std::ptrdiff_t>(at),
                  z.begin() + static_cast<std::ptrdiff_t>(at + n)});
    }
    putChunk(out, "IEND", {});
    return out;
}

constexpr size_t kOneChunk = SIZE_MAX;

TEST(PngForms, EveryColourTypeDepthAndInterlaceDecodesTexelForTexel) {
    const Form forms[] = {
        {"grey 1-bit", 37, 19, 1, kGrey, false, kOneChunk},
        {"grey 2-bit interlaced", 37, 19, 2, kGrey, true, kOneChunk},
        {"grey 4-bit", 37, 19, 4, kGrey, false, kOneChunk},
        {"grey 8-bit interlaced", 37, 19, 8, kGrey, true, kOneChunk},
        {"grey 16-bit", 37, 19, 16, kGrey, false, kOneChunk},
        {"grey+alpha 8-bit", 33, 17, 8, kGreyAlpha, false, kOneChunk},
        {"grey+alpha 16-bit interlaced", 33, 17, 16, kGreyAlpha, true, kOneChunk},
        {"rgb 8-bit interlaced", 64, 48, 8, kRgb, true, kOneChunk},
        {"rgb 16-bit", 40, 30, 16, kRgb, false, kOneChunk},
        {"rgba 8-bit", 40, 30, 8, kRgba, false, kOneChunk},
        {"rgba 16-bit interlaced", 40, 30, 16, kRgba, true, kOneChunk},
        {"palette 1-bit interlaced", 29, 11, 1, kPalette, true, kOneChunk},
        {"palette 2-bit", 29, 11, 2, kPalette, false, kOneChunk},
        {"palette 4-bit interlaced", 29, 11, 4, kPalette, true, kOneChunk},
        {"palette 8-bit", 29, 11, 8, kPalette, false, kOneChunk},
        {"1 x 1", 1, 1, 8, kRgba, false, kOneChunk},
        {"1 x 1 interlaced", 1, 1, 1, kGrey, true, kOneChunk},
        {"4096 x 1", 4096, 1, 8, kRgb, false, kOneChunk},
        {"1 x 4096 interlaced", 1, 4096, 1, kGrey, true, kOneChunk},
        {"data in 1-byte chunks", 23, 9, 8, kRgba, true, 1},
        {"data in 100-byte chunks", 23, 9, 16, kRgb, false, 100},
    };
    for (const Form& f : forms) {
        Image out;
        const std::vector<uint8_t> png = file(f, stored(scanlines(f)));
        ASSERT_EQ(decodePng(png.data(), png.size(), out), RenderResult::ok) << f.name;
        ASSERT_EQ(out.width, f.width) << f.name;
        ASSERT_EQ(out.height, f.height) << f.name;
        int wrong = 0;
        for (int y = 0; y < f.height; ++y) {
            for (int x = 0; x < f.width; ++x) wrong += out.at(x, y) != expected(f, x, y);
        }
        EXPECT_EQ(wrong, 0) << f.name;
    }
}

TEST(PngForms, TheDensestStreamDeflateAllowsStillDecodes) {
    // Texels of zero packed near 1032 to 1 (heights picked so few literals pad the copies), the
    // widest rows there are (few filter bytes), in several colour types: the most image a sound
    // file of its size can hold. A guard a little stricter than deflate's limit refuses these.
    const Form forms[] = {
        {"rgba 16-bit", kPngMaxSide, 96, 16, kRgba, false, kOneChunk},
        {"rgba 16-bit interlaced", kPngMaxSide, 96, 16, kRgba, true, kOneChunk},
        {"grey 1-bit", kPngMaxSide, 447, 1, kGrey, false, kOneChunk},
        {"palette 8-bit in 8 KiB chunks", 4096, 491, 8, kPalette, false, 8192},
    };
    for (const Form& f : forms) {
        const size_t rowBytes =
            (static_cast<size_t>(f.width) * f.depth * channels(f.colour) + 7) / 8;
        // Adam7's passes hold at least the rows' bytes of the plain layout
        const size_t size = f.interlaced ? scanlines(f).size() : (rowBytes + 1) * f.height;
        const std::vector<uint8_t> z = densest(size);
        ASSERT_GT(static_cast<double>(size) / static_cast<double>(z.size()), 1000.0) << f.name;
        const std::vector<uint8_t> png = file(f, z);
        Image out;
        ASSERT_EQ(decodePng(png.data(), png.size(), out), RenderResult::ok) << f.name;
        ASSERT_EQ(out.width, f.width) << f.name;
        // black, opaque unless the file holds an alpha channel (palette entry 0 is opaque)
        const uint32_t black = f.colour == kRgba || f.colour == kGreyAlpha ? 0u : 0xFF000000u;
        EXPECT_EQ(std::count(out.pixels.begin(), out.pixels.end(), black),
                  static_cast<std::ptrdiff_t>(out.pixels.size()))
            << f.name;
    }
}

}  // namespace
