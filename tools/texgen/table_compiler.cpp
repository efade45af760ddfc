// velko_tablec: compiles the readable object-type table (TOML) into bullet.dat, 512 rows of 60
// little-endian bytes. Texture rectangles come from the named cells of sprite.png.
//   velko_tablec <bullet.toml> <bullet.dat>
#include <toml++/toml.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/fixed_math.h"
#include "sprite_atlas.h"

namespace {

constexpr int kRows = 512;
// Four floats and eleven 32-bit integers, 15 * 4 bytes. A new field in Row must change this and
// encode() together.
constexpr int kRowBytes = 60;

// One object type. The zero defaults matter: a row that the input never names is still written, as
// 60 zero bytes.
struct Row {
    std::array<float, 4> uv{};
    int32_t width = 0, height = 0, rotationMode = 0, hitFactor = 0, elongation = 0;
    int32_t hitPoints = 0, layer = 0, score = 0, animFrames = 0, animInterval = 0, sound = 0;
};

// The texture coordinates of a pixel rectangle, shifted by half a texel, as the game computes
// them for a square texture.
std::array<float, 4> uvFromPixels(int t, int x, int y, int w, int h) {
    // For a cell at x 0 with w 8 on the 1024 sheet, u runs from -1/2048 to 15/2048. The shift
    // moves both edges, so the width stays 8/1024.
    const float f = 1.0f / static_cast<float>(t);
    const float g = f / 2.0f;
    return {static_cast<float>(x) * f - g, static_cast<float>(y) * f - g,
            static_cast<float>(x + w) * f - g, static_cast<float>(y + h) * f - g};
}

int32_t fixedOf(const toml::table& t, const char* key, double fallback) {
    return fxm::fromDouble(t[key].value_or(fallback));
}

int32_t intOf(const toml::table& t, const char* key, int64_t fallback) {
    const auto node = t[key];
    // Checked before value_or(), which would quietly take the fallback for a string or for 1.5. A
    // missing key passes and gets the fallback.
    if (node && !node.is_integer()) {
        throw std::runtime_error(std::string("'") + key + "' must be an integer");
    }
    return static_cast<int32_t>(node.value_or(fallback));
}

std::vector<const atlas::Cell*> cellsOf(const toml::table& t) {
    std::vector<const atlas::Cell*> out;
    if (auto name = t["cell"].value<std::string>()) {
        const atlas::Cell* c = atlas::find(*name);
        if (!c) throw std::runtime_error("no cell named " + *name);
        out.push_back(c);
    }
    if (auto fam = t["family"].value<std::string>()) {
        // Replaces what "cell" gave, while "cells" below adds to the list. With none of the three
        // keys the result is empty, and fill() then makes rows without a texture.
        out = atlas::family(*fam);
        if (out.empty()) throw std::runtime_error("no cell family " + *fam);
    }
    if (const toml::array* list = t["cells"].as_array()) {
        for (const toml::node& n : *list) {
            const auto name = n.value<std::string>();
            // An entry that is not a string ends as null too and is reported as "?".
            const atlas::Cell* c = name ? atlas::find(*name) : nullptr;
            if (!c) throw std::runtime_error("no cell named " + name.value_or("?"));
            out.push_back(c);
        }
    }
    return out;
}

void fill(const toml::table& t, std::array<Row, kRows>& rows, std::array<bool, kRows>& used) {
    const int64_t first = t["first"].value_or(int64_t{-1});
    std::vector<const atlas::Cell*> cells = cellsOf(t);
    // Cells decide the number of rows, and "count" is read only when there are none. With first =
    // 10 and family = "dot", rows 10 to 17 are filled and dot.green lands in row 13.
    const int64_t count =
        cells.empty() ? t["count"].value_or(int64_t{1}) : static_cast<int64_t>(cells.size());
    // A missing "first" arrives as -1 and fails here. Eight cells fit from row 504, as 504 + 8 =
    // 512, but not from 505.
    if (first < 0 || count < 1 || first + count > kRows) {
        throw std::runtime_error("rows " + std::to_string(first) + " (+" + std::to_string(count) +
                                 ") lie outside 0 to 511");
    }
    for (int64_t i = 0; i < count; ++i) {
        const int index = static_cast<int>(first + i);
        // used is shared by all groups, so this also finds rows claimed by an earlier group.
        if (used[index]) throw std::runtime_error("row " + std::to_string(index) + " given twice");
        used[index] = true;
        Row& r = rows[index];
        const atlas::Cell* c = cells.empty() ? nullptr : cells[i];
        if (c) {
            // The rectangle of the first frame only; later frames lie to its right, one cell width
            // apart.
            r.uv = uvFromPixels(atlas::kSheetSize, c->x, c->y, c->w, c->h);
        }
        r.width = intOf(t, "width", c ? c->w : 0);
        r.height = intOf(t, "height", c ? c->h : 0);
        r.rotationMode = intOf(t, "rotation", 0);
        r.hitFactor = fixedOf(t, "hit_factor", 0.0);
        r.elongation = fixedOf(t, "elongation", 0.0);
        r.hitPoints = intOf(t, "hit_points", 0);
        r.layer = intOf(t, "layer", 0);
        r.score = intOf(t, "score", 0);
        // A cell with several frames is animated by default, so its group must also give
        // "anim_interval", or set "anim_frames" to 0 for a still picture.
        r.animFrames = intOf(t, "anim_frames", c && c->frames > 1 ? c->frames : 0);
        r.animInterval = intOf(t, "anim_interval", 0);
        r.sound = intOf(t, "sound", 0);
        // Frames must stay within the cell's strip and the row must be as wide as the cell. For a
        // moth, 24 wide with four frames, 5 frames or a width of 32 is refused.
        if (r.animFrames > 1 && (!c || r.animFrames > c->frames || r.width != c->w)) {
            throw std::runtime_error("row " + std::to_string(index) +
                                     ": animation frames must be cells of its own width");
        }
        if (r.animFrames > 0 && r.animInterval < 1) {
            throw std::runtime_error("row " + std::to_string(index) +
                                     ": animation needs an interval");
        }
        if (r.sound < 0 || r.sound > 69) {
            throw std::runtime_error("row " + std::to_string(index) + ": sound outside 0 to 69");
        }
        if (r.rotationMode < 0 || r.rotationMode > 2) {
            throw std::runtime_error("row " + std::to_string(index) + ": rotation outside 0 to 2");
        }
    }
}

void put32(std::vector<uint8_t>& out, uint32_t v) {
    // Shifting gives the low byte first on any host: 0x01020304 becomes 04 03 02 01.
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>((v >> (8 * i)) & 0xFF));
}

void putFloat(std::vector<uint8_t>& out, float f) {
    uint32_t bits;
    static_assert(sizeof bits == sizeof f);
    // Copies the bit pattern; a cast would convert the number instead.
    std::memcpy(&bits, &f, sizeof bits);
    put32(out, bits);
}

std::vector<uint8_t> encode(const std::array<Row, kRows>& rows) {
    std::vector<uint8_t> out;
    out.reserve(kRows * kRowBytes);
    for (const Row& r : rows) {
        for (float f : r.uv) putFloat(out, f);
        // This order is the file format, so it may not change without the reader of bullet.dat.
        // The coordinates take bytes 0 to 15 of a row, and the integers follow from 16.
        for (int32_t v : {r.width, r.height, r.rotationMode, r.hitFactor, r.elongation, r.hitPoints,
                          r.layer, r.score, r.animFrames, r.animInterval, r.sound}) {
            put32(out, static_cast<uint32_t>(v));
        }
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: velko_tablec <bullet.toml> <bullet.dat>\n");
        return 2;
    }
    try {
        const toml::table doc = toml::parse_file(argv[1]);
        const toml::array* groups = doc["rows"].as_array();
        if (!groups) throw std::runtime_error("no [[rows]] in the table");
        std::array<Row, kRows> rows{};
        std::array<bool, kRows> used{};
        for (const toml::node& g : *groups) {
            const toml::table* t = g.as_table();
            if (!t) throw std::runtime_error("[[rows]] entries must be tables");
            try {
                fill(*t, rows, used);
            } catch (const std::exception& e) {
                const auto where = t->source().begin;
                // Adds the line where the group starts, since the errors from fill() name only a
                // row or key.
                throw std::runtime_error("line " + std::to_string(where.line) + ": " + e.what());
            }
        }
        const std::vector<uint8_t> bytes = encode(rows);
        // Opened only after every group has passed and been encoded, so a faulty table leaves an
        // existing output file as it was.
        std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        // The one check for all output errors: a failed open or write leaves the stream in a
        // failed state, which shows here.
        if (!out.flush()) throw std::runtime_error(std::string("cannot write ") + argv[2]);
        return 0;
    } catch (const toml::parse_error& e) {
        // This handler stands before the general one because toml::parse_error derives from
        // std::exception. The description is a string view without a promised end mark, so it is
        // copied into a string for %s.
        std::fprintf(stderr, "velko_tablec: %s: line %u: %s\n", argv[1],
                     static_cast<unsigned>(e.source().begin.line),
                     std::string(e.description()).c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "velko_tablec: %s: %s\n", argv[1], e.what());
    }
    // Both handlers end here with 1; wrong usage returns 2 and success 0.
    return 1;
}
