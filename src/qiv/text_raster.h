// Turns text into CPU-side pixels with FreeType: straight alpha, the text's colour, the glyph
// coverage as alpha. Glyphs are cached per size.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "qiv/archive.h"
#include "qiv/entry_table.h"

namespace qiv {

class TextRaster {
public:
    TextRaster() = default;
    ~TextRaster();
    TextRaster(const TextRaster&) = delete;
    TextRaster& operator=(const TextRaster&) = delete;

    // Takes a TrueType or OpenType font file's bytes. False when FreeType cannot read it.
    bool loadFont(std::vector<uint8_t> bytes);
    // Reads the face from the file in place, a table or a glyph at a time as FreeType asks,
    // instead of keeping the whole font in memory.
    bool loadFont(std::unique_ptr<ArchiveFile> file);
    bool ready() const { return face != nullptr; }

    // Draws the first count code points into pic (resized to width x height and cleared),
    // wrapping at the width and at '\n'.
    void render(const std::u32string& text, size_t count, int size, int lineHeight, uint32_t rgb,
                int width, int height, Picture& pic);

private:
    struct Glyph {
        int left = 0, top = 0, advance = 0, width = 0, rows = 0;
        std::vector<uint8_t> coverage;
    };
    const Glyph& glyph(char32_t cp, int size);

    void* library = nullptr;  // FT_Library
    void* face = nullptr;     // FT_Face
    int faceSize = 0;
    void closeFace();
    // FreeType, started on the first font and kept.
    bool startLibrary();

    std::vector<uint8_t> fontBytes;         // FreeType reads the face from these, or
    std::unique_ptr<ArchiveFile> fontFile;  // from this through fontStream
    void* fontStream = nullptr;             // FT_StreamRec
    std::unordered_map<uint64_t, Glyph> cache;
};

}  // namespace qiv
