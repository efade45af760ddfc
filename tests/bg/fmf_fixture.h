// Chip-map files built in memory for the tests.
#pragma once

#include <cstdint>
#include <vector>

namespace bgtest {

inline void putU32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}

// A header for w x h, then the cells (row after row), little-endian.
inline std::vector<uint8_t> writeFmf(uint32_t w, uint32_t h, const std::vector<uint16_t>& cells) {
    std::vector<uint8_t> out(20, 0xEE);
    putU32(out, 8, w);
    putU32(out, 12, h);
    for (uint16_t c : cells) {
        out.push_back(static_cast<uint8_t>(c & 0xFF));
        out.push_back(static_cast<uint8_t>(c >> 8));
    }
    return out;
}

// Atlas column c, row r.
constexpr uint16_t chip(int c, int r) { return static_cast<uint16_t>(c | (r << 8)); }

}  // namespace bgtest
