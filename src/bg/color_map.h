// The cloud layout image: a PNG held in memory, decoded to 32-bit pixels whose bytes lie in
// memory as blue, green, red, alpha (alpha 255 where the image has none).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class ColorMap {
public:
    // Largest side accepted, so a header cannot ask for an absurd allocation.
    static constexpr int kMaxSide = 4096;
    // Rows 0, 4 and 8 are read.
    static constexpr int kMinRows = 9;

    // False, leaving the map empty, for damaged or truncated data, a side above kMaxSide or
    // fewer than kMinRows rows. Reads only data[0, size).
    bool decode(const uint8_t* data, size_t size);

    int width() const { return width_; }
    int height() const { return height_; }
    uint32_t pixel(int x, int y) const {
        return pixels_[static_cast<size_t>(y) * static_cast<size_t>(width_) +
                       static_cast<size_t>(x)];
    }
    const std::vector<uint32_t>& pixels() const { return pixels_; }

private:
    int width_ = 0;
    int height_ = 0;
    std::vector<uint32_t> pixels_;
};
