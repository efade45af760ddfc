// The coarse collision grids: 9 x 7 cells of 80 pixels, one grid per object list. Objects are
// filed in list order during the field's update and sorted into their cells by counting, so
// a cell can hold every object of the field and keeps the order of the list.
#pragma once

#include <array>
#include <cstdint>

#include "core/fixed.h"

class Bullet;

// One cell: a run of object pointers in list order.
struct CellList {
    Bullet* const* first = nullptr;
    Bullet* const* last = nullptr;

    Bullet* const* begin() const { return first; }
    Bullet* const* end() const { return last; }
    bool empty() const { return first == last; }
    int size() const { return static_cast<int>(last - first); }
};

class CollisionGrid {
public:
    static constexpr int kColumns = 9;
    static constexpr int kRows = 7;
    static constexpr int kCells = kColumns * kRows;
    static constexpr int kCellPixels = 80;
    static constexpr int kCapacity = 2401;  // every pooled object and the player

    // The cell of a position, or -1 off the grid: (whole pixels + 40) / 80, truncating.
    static int cellOf(Fixed x, Fixed y);
    // Neighbours of a cell in visiting order (itself, left, right, up, down, up-left,
    // down-left, up-right, down-right), those outside the grid left out.
    struct Neighbours {
        std::array<int8_t, 9> cell{};
        int count = 0;
    };
    static const Neighbours& neighbours(int cell);

    // Empties every cell.
    void clear() { count_ = 0; }
    // Files the object in the cell; cell order is filing order. Beyond the capacity the
    // object is dropped (only the pool and the player are ever filed, so it is never reached).
    void file(Bullet* b, int cell) {
        if (count_ >= kCapacity) return;
        pending_[static_cast<size_t>(count_)] = b;
        pendingCell_[static_cast<size_t>(count_)] = static_cast<int8_t>(cell);
        ++count_;
    }
    // Sorts the filed objects into their cells; call once after the filing.
    void build();

    CellList cell(int i) const {
        return {sorted_.data() + start_[static_cast<size_t>(i)],
                sorted_.data() + start_[static_cast<size_t>(i) + 1]};
    }
    int count() const { return count_; }

private:
    int count_ = 0;
    std::array<Bullet*, kCapacity> pending_{};
    std::array<int8_t, kCapacity> pendingCell_{};
    std::array<Bullet*, kCapacity> sorted_{};
    std::array<int32_t, kCells + 1> start_{};
};
