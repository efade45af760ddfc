// Shared by the fuzz targets that feed PNG files: libpng is not built for coverage, so the
// fuzzer cannot see its chunk CRC checks, and nearly every mutated file stops at the first
// chunk it touched. Signing each chunk again lets a mutated header or palette reach the rows,
// the row guard and whatever loads the picture.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace fuzzpng {

inline uint32_t crc(const uint8_t* p, size_t n) {
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i) {
        c ^= p[i];
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    return ~c;
}

// Rewrites the CRC of every whole chunk after the signature; a chunk cut short is left as it is.
inline void resign(std::vector<uint8_t>& png) {
    size_t at = 8;
    while (at + 12 <= png.size()) {
        const size_t length = static_cast<size_t>(png[at]) << 24 |
                              static_cast<size_t>(png[at + 1]) << 16 |
                              static_cast<size_t>(png[at + 2]) << 8 | png[at + 3];
        if (length > png.size() - at - 12) return;
        const uint32_t c = crc(&png[at + 4], length + 4);
        const size_t slot = at + 8 + length;
        for (int i = 0; i < 4; ++i)
            png[slot + static_cast<size_t>(i)] = static_cast<uint8_t>(c >> (24 - 8 * i));
        at = slot + 4;
    }
}

}  // namespace fuzzpng
