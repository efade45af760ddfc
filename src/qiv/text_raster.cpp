/*
 * Opens a font either from bytes in memory or through a stream on an archive file, then lays text
 * out glyph by glyph into a picture. Both loaders drop the previous face first, and whatever the
 * face reads from is held until closeFace. Rendered glyphs are cached by size and code point, so
 * repeated draws of growing text mostly copy coverage.
 */
#include "qiv/text_raster.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>

namespace qiv {

namespace {

FT_Library lib(void* p) { return static_cast<FT_Library>(p); }
FT_Face faceOf(void* p) { return static_cast<FT_Face>(p); }

// FreeType's reads of a face opened on a stream; a count of 0 is a seek (0 for success).
unsigned long readFontFile(FT_Stream stream, unsigned long offset, unsigned char* buffer,
                           unsigned long count) {
    // A read delivers the full count or reports 0, which FreeType takes as an error.
    auto* file = static_cast<ArchiveFile*>(stream->descriptor.pointer);
    if (count == 0) return offset <= stream->size ? 0 : 1;
    return file->read(offset, buffer, count) ? count : 0;
}

}  // namespace

TextRaster::~TextRaster() {
    closeFace();
    if (library) FT_Done_FreeType(lib(library));
}

// The face goes first, since it still refers to the stream, and the stream refers to the file.
// Cached glyphs belong to the old face, and a faceSize of 0 forces the next face to have its size
// set.
void TextRaster::closeFace() {
    if (face) FT_Done_Face(faceOf(face));
    face = nullptr;
    faceSize = 0;
    cache.clear();
    delete static_cast<FT_StreamRec*>(fontStream);
    fontStream = nullptr;
    fontFile.reset();
    fontBytes.clear();
}

bool TextRaster::startLibrary() {
    if (library) return true;
    FT_Library l = nullptr;
    if (FT_Init_FreeType(&l) != 0) return false;
    library = l;
    return true;
}

bool TextRaster::loadFont(std::vector<uint8_t> bytes) {
    closeFace();
    if (!startLibrary()) return false;
    // FreeType does not copy the font data, so the bytes must stay unchanged in the member while
    // the face lives.
    fontBytes = std::move(bytes);
    if (fontBytes.empty()) return false;
    FT_Face f = nullptr;
    if (FT_New_Memory_Face(lib(library), fontBytes.data(), static_cast<FT_Long>(fontBytes.size()),
                           0, &f) != 0) {
        fontBytes.clear();
        return false;
    }
    face = f;
    return true;
}

bool TextRaster::loadFont(std::unique_ptr<ArchiveFile> file) {
    closeFace();
    if (!startLibrary()) return false;
    if (!file || file->size() <= 0) return false;
    auto* stream = new FT_StreamRec{};
    stream->size = static_cast<unsigned long>(file->size());
    stream->descriptor.pointer = file.get();
    stream->read = readFontFile;
    FT_Open_Args args{};
    args.flags = FT_OPEN_STREAM;
    args.stream = stream;
    FT_Face f = nullptr;
    if (FT_Open_Face(lib(library), &args, 0, &f) != 0) {
        delete stream;
        return false;
    }
    fontStream = stream;
    // Moving the pointer does not move the file object, so the address stored in the stream's
    // descriptor stays right.
    fontFile = std::move(file);
    face = f;
    return true;
}

// Needs a loaded face; render checks that before calling.
const TextRaster::Glyph& TextRaster::glyph(char32_t cp, int size) {
    // Size in the upper half, code point in the lower: size 24 and 'A' give 0x1800000041.
    const uint64_t key = (static_cast<uint64_t>(size) << 32) | cp;
    auto it = cache.find(key);
    if (it != cache.end()) return it->second;
    Glyph g;
    FT_Face f = faceOf(face);
    if (faceSize != size) {
        FT_Set_Pixel_Sizes(f, 0, static_cast<FT_UInt>(size));
        faceSize = size;
    }
    // When loading fails the empty glyph is cached as well: it draws nothing, advances by 0 and is
    // not tried again.
    if (FT_Load_Char(f, cp, FT_LOAD_RENDER) == 0) {
        const FT_Bitmap& bm = f->glyph->bitmap;
        g.left = f->glyph->bitmap_left;
        g.top = f->glyph->bitmap_top;
        // Advances are in 1/64 pixel: 832 >> 6 is 13 pixels.
        g.advance = static_cast<int>(f->glyph->advance.x >> 6);
        g.width = static_cast<int>(bm.width);
        g.rows = static_cast<int>(bm.rows);
        g.coverage.resize(static_cast<size_t>(g.width) * static_cast<size_t>(g.rows));
        for (int y = 0; y < g.rows; ++y) {
            // Rows lie pitch bytes apart, which can differ from the width, so each row is copied
            // on its own into the tightly packed coverage.
            const unsigned char* row = bm.buffer + static_cast<ptrdiff_t>(y) * bm.pitch;
            std::copy(row, row + g.width, g.coverage.begin() + y * g.width);
        }
    }
    // References to map elements survive later insertions, so the result holds until closeFace
    // clears the cache.
    return cache.emplace(key, std::move(g)).first->second;
}

// Each glyph's place depends only on the text before it, so typed-out text does not shift or
// rewrap as count grows.
void TextRaster::render(const std::u32string& text, size_t count, int size, int lineHeight,
                        uint32_t rgb, int width, int height, Picture& pic) {
    pic.width = width;
    pic.height = height;
    pic.pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), rgb & 0xFFFFFF);
    if (!face) return;
    // The ascender below depends on the current size, and glyph may not set it when every
    // character comes from the cache.
    if (faceSize != size) {
        FT_Set_Pixel_Sizes(faceOf(face), 0, static_cast<FT_UInt>(size));
        faceSize = size;
    }
    const int ascender = static_cast<int>(faceOf(face)->size->metrics.ascender >> 6);
    int penX = 0;
    int baseline = ascender;
    count = std::min(count, text.size());
    for (size_t i = 0; i < count; ++i) {
        const char32_t cp = text[i];
        if (cp == U'\n') {
            penX = 0;
            baseline += lineHeight;
            continue;
        }
        const Glyph& g = glyph(cp, size);
        // With width 100, a pen at 90 and an advance of 13 wraps, as 103 is past the edge. At pen
        // 0 nothing wraps, so a glyph wider than the picture does not leave an empty line first.
        if (penX > 0 && penX + g.advance > width) {
            penX = 0;
            baseline += lineHeight;
        }
        for (int gy = 0; gy < g.rows; ++gy) {
            // top counts upwards from the baseline: baseline 20 and top 15 put the first row at 5.
            const int py = baseline - g.top + gy;
            if (py < 0 || py >= height) continue;
            for (int gx = 0; gx < g.width; ++gx) {
                const int px = penX + g.left + gx;
                if (px < 0 || px >= width) continue;
                const uint32_t c = g.coverage[static_cast<size_t>(gy * g.width + gx)];
                uint32_t& dst = pic.pixels[static_cast<size_t>(py * width + px)];
                // overlapping glyphs keep the stronger coverage
                if (c > (dst >> 24)) dst = (c << 24) | (rgb & 0xFFFFFF);
            }
        }
        penX += g.advance;
    }
}

}  // namespace qiv
