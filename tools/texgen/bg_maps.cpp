#include "bg_maps.h"

#include "paint.h"

namespace bgart {

namespace {

constexpr uint16_t cell(int column, int row) { return static_cast<uint16_t>(column | (row << 8)); }
// Atlas cells by shape (the second row of each pair is a variant of the same shape).
constexpr uint16_t kBall = cell(0, 1);
uint16_t vertical(int v) { return cell(1 + (v & 1), (v >> 1) & 1); }
uint16_t horizontal(int v) { return cell(3, v & 1); }
constexpr uint16_t kRightUp = cell(0, 2);
constexpr uint16_t kUpLeft = cell(1, 2);
constexpr uint16_t kLeftDown = cell(2, 2);
constexpr uint16_t kDownRight = cell(3, 2);

}  // namespace

std::vector<uint16_t> chipMapCells() {
    std::vector<uint16_t> cells(kMapWidth * kMapHeight, 0);
    auto put = [&](int x, int y, uint16_t v) {
        if (x >= 0 && x < kMapWidth && y >= 1 && y < kMapHeight) cells[x + y * kMapWidth] = v;
    };
    paint::Noise n(303);
    // Row 0 lies above the screen; rows 1 to 8 cover it. A feature every eight columns or so,
    // never more than four chips a column, so there is always a way through.
    for (int x = 6; x < kMapWidth - 8;) {
        const int kind = static_cast<int>(n.next() * 4);
        const int v = static_cast<int>(n.next() * 4);
        if (kind == 0) {  // a vine hanging from the top, a ball at its end
            const int len = 1 + static_cast<int>(n.next() * 2);
            for (int r = 1; r <= len; ++r) put(x, r, vertical(v + r));
            put(x, len + 1, kBall);
        } else if (kind == 1) {  // one rising from the bottom
            const int len = 1 + static_cast<int>(n.next() * 2);
            for (int r = 8; r > 8 - len; --r) put(x, r, vertical(v + r));
            put(x, 8 - len, kBall);
        } else if (kind == 2) {  // a creeper along a row, turning down at the left, up at the right
            const int row = 3 + static_cast<int>(n.next() * 3);
            put(x, row, kLeftDown);
            put(x, row + 1, vertical(v));
            put(x, row + 2, kBall);
            put(x + 1, row, horizontal(v));
            put(x + 2, row, horizontal(v + 1));
            put(x + 3, row, kUpLeft);
            put(x + 3, row - 1, vertical(v + 1));
            put(x + 3, row - 2, kBall);
            x += 3;
        } else {  // a hook: down from the top, then off to the right and down again
            put(x, 1, vertical(v));
            put(x, 2, kRightUp);
            put(x + 1, 2, horizontal(v));
            put(x + 2, 2, kDownRight);
            put(x + 2, 3, kBall);
            x += 2;
        }
        x += 6 + static_cast<int>(n.next() * 5);
    }
    // The shapes not used above stand alone now and then, so each atlas cell appears.
    put(kMapWidth - 4, 4, kDownRight);
    put(kMapWidth - 3, 4, horizontal(0));
    put(kMapWidth - 2, 4, kUpLeft);
    put(kMapWidth - 2, 3, kBall);
    put(kMapWidth - 4, 5, kBall);
    return cells;
}

std::vector<uint8_t> chipMapFile() {
    const std::vector<uint16_t> cells = chipMapCells();
    std::vector<uint8_t> out(20, 0);
    auto u32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
    };
    u32(8, kMapWidth);
    u32(12, kMapHeight);
    for (uint16_t c : cells) {
        out.push_back(static_cast<uint8_t>(c & 0xFF));
        out.push_back(static_cast<uint8_t>(c >> 8));
    }
    return out;
}

}  // namespace bgart
