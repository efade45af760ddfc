// PNG bytes to straight 8-bit pixels (0xAARRGGBB words).
#pragma once

#include <cstdint>
#include <vector>

#include "qiv/entry_table.h"

namespace qiv {

// False for data that is not a PNG or is damaged; pic is then empty.
bool decodePng(const std::vector<uint8_t>& bytes, Picture& pic);

}  // namespace qiv
