/*
 * Maps positions to cells, looks up the cells around one in a table computed at compile time, and
 * sorts filed objects by counting. Numbers from cellOf are what file() expects; build() turns the
 * filed pairs into the runs that cell() returns, so it must run between the last filing and the
 * first read.
 */
#include "field/collision_grid.h"

namespace {

// Index steps in visiting order and which of them each of the nine edge classes keeps.
constexpr std::array<int, 9> kSteps = {0, -1, 1, -9, 9, -10, 8, -8, 10};

constexpr CollisionGrid::Neighbours neighboursOf(int cell) {
    const int col = cell % CollisionGrid::kColumns;
    const int row = cell / CollisionGrid::kColumns;
    constexpr std::array<int, 9> dc = {0, -1, 1, 0, 0, -1, -1, 1, 1};
    constexpr std::array<int, 9> dr = {0, 0, 0, -1, 1, -1, 1, -1, 1};
    CollisionGrid::Neighbours n;
    for (size_t k = 0; k < kSteps.size(); ++k) {
        const int c = col + dc[k];
        const int r = row + dr[k];
        // Column and row are tested separately because cell 9 minus 1 is 8, a valid number at the
        // far end of the row above. Cell 0 keeps 0, 1, 9 and 10.
        if (c < 0 || c >= CollisionGrid::kColumns || r < 0 || r >= CollisionGrid::kRows) continue;
        n.cell[static_cast<size_t>(n.count)] = static_cast<int8_t>(cell + kSteps[k]);
        ++n.count;
    }
    return n;
}

constexpr std::array<CollisionGrid::Neighbours, CollisionGrid::kCells> buildTable() {
    std::array<CollisionGrid::Neighbours, CollisionGrid::kCells> t{};
    for (int i = 0; i < CollisionGrid::kCells; ++i) t[static_cast<size_t>(i)] = neighboursOf(i);
    return t;
}

constexpr std::array<CollisionGrid::Neighbours, CollisionGrid::kCells> kNeighbours = buildTable();

}  // namespace

int CollisionGrid::cellOf(Fixed x, Fixed y) {
    // Truncation widens the first column: x from -119 to 39 gives 0, and -120 gives -1.
    const int col = (x.toInt() + kCellPixels / 2) / kCellPixels;
    const int row = (y.toInt() + kCellPixels / 2) / kCellPixels;
    if (col < 0 || col >= kColumns || row < 0 || row >= kRows) return -1;
    return row * kColumns + col;
}

const CollisionGrid::Neighbours& CollisionGrid::neighbours(int cell) {
    // The cell must be on the grid, so callers filter out -1 first.
    return kNeighbours[static_cast<size_t>(cell)];
}

void CollisionGrid::build() {
    std::array<int32_t, kCells + 1> fill{};
    for (int i = 0; i < count_; ++i)
        ++fill[static_cast<size_t>(pendingCell_[static_cast<size_t>(i)]) + 1];
    // Counts of 2, 0 and 1 become starts 0, 2, 2 and end 3.
    for (size_t c = 1; c <= kCells; ++c) fill[c] += fill[c - 1];
    // Copied now because the next loop advances fill.
    start_ = fill;
    for (int i = 0; i < count_; ++i) {
        const auto c = static_cast<size_t>(pendingCell_[static_cast<size_t>(i)]);
        sorted_[static_cast<size_t>(fill[c]++)] = pending_[static_cast<size_t>(i)];
    }
}
