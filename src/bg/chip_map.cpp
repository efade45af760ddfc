/*
 * Keeps a sideways window of map chips alive in a fixed pool of sprites and tests points against
 * them. check vets the bytes, so the code after load reads cells without bounds tests of its own.
 * reset places the first eleven columns; scroll then adds one at the right when a 64-pixel
 * boundary is passed, moves the live chips and retires those gone on the left. Only scroll files
 * chips into the buckets hitTest reads, so hitTest finds nothing between a reset and the next
 * scroll.
 */
#include "bg/chip_map.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "core/game_error.h"
#include "platform/render/render_device.h"

namespace {

// A chip's hit shape is two discs round these offsets; equal offsets make it a single disc.
struct ShapePoints {
    int x1, y1, x2, y2;
};

// Two sample points per atlas cell, from the chip's centre; rows 0-1 and 2-3 share a shape.
constexpr ShapePoints kShapes[2][4] = {
    {{0, 0, 0, 0}, {0, -16, 0, 16}, {0, -16, 0, 16}, {-16, 0, 16, 0}},
    {{16, 0, 0, -16}, {0, -16, -16, 0}, {-16, 0, 0, 16}, {0, 16, 16, 0}},
};
// Compared with a strict less-than: a squared distance of 361 (19 pixels) hits, 400 (20 pixels)
// does not.
constexpr int kHitRadiusSq = 400;

// The neighbourhood of a grid cell, by its class (3 x 3 by edge), as the collision grids use.
struct Neighbourhood {
    int count;
    // Offsets into the row-major bucket array: 1 is a column and 9 a row, so the table relies on
    // kGridColumns being 9. Entries past count are not read.
    int steps[9];
};
constexpr Neighbourhood kNeighbours[9] = {
    {4, {0, 1, 9, 10}},                      // top-left corner
    {6, {0, -1, 1, 9, 8, 10}},               // top edge
    {4, {0, -1, 9, 8}},                      // top-right corner
    {6, {0, 1, -9, 9, -8, 10}},              // left edge
    {9, {0, -1, 1, -9, 9, -10, 8, -8, 10}},  // inside
    {6, {0, -1, -9, 9, -10, 8}},             // right edge
    {4, {0, 1, -9, -8}},                     // bottom-left corner
    {6, {0, -1, 1, -9, -10, -8}},            // bottom edge
    {4, {0, -1, -9, -10}},                   // bottom-right corner
};

uint32_t readU32(const uint8_t* p) {
    return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}
uint16_t readU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

[[noreturn]] void loadFailed(const char* name) {
    throw GameError("%sのロードに失敗しました。", name);
}

// Bucket column or row of a screen coordinate; the division truncates toward zero, so -119
// still lands in column 0.
int gridIndex(int pixel) { return (pixel + 40) / 80; }

}  // namespace

ChipMap::ChipMap() : batch_(4 * kPoolSize, 8 * kPoolSize) {
    sprites_.reserve(kPoolSize);
    free_.reserve(kPoolSize);
    active_.reserve(kPoolSize);
    for (auto& b : buckets_) b.reserve(kPoolSize);
    for (int i = 0; i < kPoolSize; ++i) {
        sprites_.push_back(std::make_unique<Sprite>(&batch_));
        free_.push_back(sprites_.back().get());
    }
}

// sprites_ is declared after batch_ and so is destroyed first; the batch's lists are emptied while
// the sprites still exist.
ChipMap::~ChipMap() { batch_.clearLists(); }

bool ChipMap::check(const uint8_t* data, size_t size) {
    if (data == nullptr || size < static_cast<size_t>(kHeaderSize)) return false;
    const uint64_t w = readU32(data + 8);
    const uint64_t h = readU32(data + 12);
    if (w < 1 || h < 1) return false;
    // w * h fits in 64 bits, twice that may not: compare against half the cells' bytes
    if (w * h > (size - kHeaderSize) / 2) return false;
    std::vector<int> perColumn(static_cast<size_t>(w), 0);
    for (uint64_t y = 0; y < h; ++y) {
        for (uint64_t x = 0; x < w; ++x) {
            const uint16_t v = readU16(data + kHeaderSize + 2 * (x + y * w));
            if (v == 0) continue;
            if ((v & 0xFF) > 3 || (v >> 8) > 3) return false;
            ++perColumn[static_cast<size_t>(x)];
        }
    }
    // The map repeats sideways, so the window wraps (several times over a narrow map).
    for (uint64_t s = 0; s < w; ++s) {
        int chips = 0;
        for (uint64_t k = 0; k < static_cast<uint64_t>(kLiveColumns); ++k) {
            // On a map 5 columns wide, the window from s = 0 counts columns 0 to 2 three times and
            // columns 3 and 4 twice.
            chips += perColumn[static_cast<size_t>((s + k) % w)];
        }
        if (chips > kPoolSize) return false;
    }
    return true;
}

void ChipMap::load(const char* name, const uint8_t* data, size_t size) {
    // Throws before anything is stored, so a bad file leaves the former map in use. After a good
    // load, chips already placed stay until reset.
    if (size > static_cast<size_t>(kFileCapacity) || !check(data, size)) loadFailed(name);
    map_.assign(data, data + size);
    width_ = readU32(map_.data() + 8);
    height_ = readU32(map_.data() + 12);
}

uint16_t ChipMap::cell(int x, int y) const {
    const size_t i = static_cast<size_t>(x) + static_cast<size_t>(y) * width_;
    return readU16(map_.data() + kHeaderSize + 2 * i);
}

void ChipMap::fillColumn(int mapColumn, int screenColumn) {
    if (width_ == 0) return;
    const int column = static_cast<int>(static_cast<uint32_t>(mapColumn) % width_);
    for (int r = 0; r < height(); ++r) {
        const uint16_t v = cell(column, r);
        // An empty pool cannot happen with a checked map; a chip it cannot take is not there.
        if (v == 0 || free_.empty()) continue;
        Sprite* s = free_.front();
        free_.erase(free_.begin());
        // The value 0x0203 means atlas column 3, row 2: u runs from 0.75 to 1 and v from 0.5 to
        // 0.75.
        const int c = v & 0xFF;
        const int w = v >> 8;
        // With scrollX_ at 70, screen column 0 lies at 64 - 6 = 58.
        const Fixed x = Fixed::fromDouble(screenColumn * kChipSize + kChipSize -
                                          std::fmod(static_cast<double>(scrollX_), 64.0));
        const Fixed y = -Fixed::fromDouble(scrollY_) + Fixed::fromInt(r * kChipSize);
        const float left = static_cast<float>(c) * 0.25f;
        const float top = static_cast<float>(w) * 0.25f;
        s->set(x, y, kChipSize, kChipSize, UvRect(left, top, left + 0.25f, top + 0.25f), false);
        s->show();
        active_.push_back(Chip{s, c, w});
    }
}

void ChipMap::reset(float x, float y) {
    scrollX_ = x;
    scrollY_ = y;
    // Walking backwards while inserting at the front puts the returned sprites ahead of the free
    // ones in their old order.
    for (auto it = active_.rbegin(); it != active_.rend(); ++it) {
        free_.insert(free_.begin(), it->sprite);
    }
    active_.clear();
    batch_.clearLists();
    for (auto& b : buckets_) b.clear();
    const int x0 = static_cast<int>(x / 64);
    for (int i = 0; i <= 10; ++i) fillColumn(i + x0, i);
}

void ChipMap::scroll(float dx, float dy) {
    const int before = static_cast<int>(scrollX_ / 64);
    // Runs before scrollX_ changes, because the new column is placed for the old scroll and then
    // moved with the rest: from 60 with dx 8 it starts at 708 and ends at 700. At most one column
    // is added per call, so dx must not exceed 64.
    if (before < static_cast<int>((scrollX_ + dx) / 64)) fillColumn(before + 11, 11);
    for (auto& b : buckets_) b.clear();
    scrollX_ += dx;
    scrollY_ += dy;
    const Fixed mx = Fixed::fromDouble(-dx);
    const Fixed my = Fixed::fromDouble(dy);
    size_t kept = 0;
    for (size_t i = 0; i < active_.size(); ++i) {
        Chip chip = active_[i];
        chip.sprite->move(mx, my);
        if (chip.sprite->x() < Fixed::fromInt(-64)) {
            chip.sprite->hide();
            free_.push_back(chip.sprite);
            continue;
        }
        // Survivors slide down over the retired chips and keep their order, which hashState
        // depends on.
        active_[kept++] = chip;
        const int col = gridIndex(chip.sprite->x().toInt());
        const int row = gridIndex(chip.sprite->y().toInt());
        // A chip outside the grid stays active but is in no bucket, so it cannot be hit.
        if (col >= 0 && col < kGridColumns && row >= 0 && row < kGridRows) {
            buckets_[static_cast<size_t>(row * kGridColumns + col)].push_back(chip);
        }
    }
    active_.resize(kept);
}

void ChipMap::hashState(StateHash& h) const {
    h.add(std::bit_cast<uint32_t>(scrollX_));
    h.add(std::bit_cast<uint32_t>(scrollY_));
    h.add(static_cast<uint32_t>(active_.size()));
    for (const Chip& chip : active_) {
        h.add(chip.sprite->x());
        h.add(chip.sprite->y());
        h.add(static_cast<int32_t>(chip.column));
        h.add(static_cast<int32_t>(chip.row));
    }
}

bool ChipMap::hitTest(Fixed x, Fixed y) const {
    const int tx = x.toInt();
    const int ty = y.toInt();
    const int col = gridIndex(tx);
    const int row = gridIndex(ty);
    if (col < 0 || col >= kGridColumns || row < 0 || row >= kGridRows) return false;
    // Column 8 of row 0 gives 4 + 1 - 3 = 2, the top-right corner, so buckets 8, 7, 17 and 16 are
    // searched. Adjacent buckets are enough: on each axis a sample point lies at most 16 pixels
    // from the chip's centre and a hit less than 20 from that, well within a bucket's 80.
    const int kind =
        4 - (col == 0) + (col == kGridColumns - 1) - 3 * (row == 0) + 3 * (row == kGridRows - 1);
    const Neighbourhood& n = kNeighbours[kind];
    const int home = row * kGridColumns + col;
    for (int k = 0; k < n.count; ++k) {
        for (const Chip& chip : buckets_[static_cast<size_t>(home + n.steps[k])]) {
            const ShapePoints& s = kShapes[chip.row / 2][chip.column];
            const int px = chip.sprite->x().toInt();
            const int py = chip.sprite->y().toInt();
            const int ax = px + s.x1 - tx, ay = py + s.y1 - ty;
            if (ax * ax + ay * ay < kHitRadiusSq) return true;
            const int bx = px + s.x2 - tx, by = py + s.y2 - ty;
            if (bx * bx + by * by < kHitRadiusSq) return true;
        }
    }
    return false;
}

void ChipMap::draw(RenderDevice& device) {
    device.setSamplerState(SamplerState::minFilter, kFilterNone);
    device.setSamplerState(SamplerState::magFilter, kFilterNone);
    batch_.draw(device);
    device.setSamplerState(SamplerState::minFilter, kFilterLinear);
    device.setSamplerState(SamplerState::magFilter, kFilterLinear);
}
