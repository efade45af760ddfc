// The stage-3 chip map: 256 columns of 9 rows of thorn chips, as map03.fmf stores it.
#pragma once

#include <cstdint>
#include <vector>

namespace bgart {

constexpr int kMapWidth = 256;
constexpr int kMapHeight = 9;

// Cell value: 0 empty, else atlas column in the low byte and atlas row in the high byte.
std::vector<uint16_t> chipMapCells();
// The whole file: an 8-byte blank, width and height (u32 little-endian), 4 blank bytes, cells.
std::vector<uint8_t> chipMapFile();

}  // namespace bgart
