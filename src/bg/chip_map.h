// The scrolling map of thorn chips: a grid map from the archive shown as 64 x 64 sprites over
// the play fields, scrolled sideways with the camera, and a hit test against the chips' shapes.
// Each scroll files the chips into a 9 x 7 grid of 80-pixel buckets so a test looks only nearby.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/fixed.h"
#include "core/state_hash.h"
#include "gfx/sprite.h"
#include "gfx/sprite_batch.h"

class RenderDevice;

class ChipMap {
public:
    static constexpr int kFileCapacity = 8192;
    static constexpr int kHeaderSize = 20;
    static constexpr int kPoolSize = 100;
    static constexpr int kChipSize = 64;
    // The most map columns on screen at once, whatever the scroll.
    static constexpr int kLiveColumns = 13;
    static constexpr int kGridColumns = 9;
    static constexpr int kGridRows = 7;

    ChipMap();
    ~ChipMap();
    ChipMap(const ChipMap&) = delete;
    ChipMap& operator=(const ChipMap&) = delete;

    // The map from the file's bytes, which the owner reads through its file source; name is
    // for the message only. GameError "%sのロードに失敗しました。" when the bytes are larger
    // than 8192 or fail check().
    void load(const char* name, const uint8_t* data, size_t size);
    // Whether bytes make a usable map: a header, width and height of at least 1, every cell
    // inside the bytes, atlas column and row 0 to 3, and no kLiveColumns neighbouring columns
    // (the map repeats) with more chips than the pool holds. Reads only data[0, size).
    static bool check(const uint8_t* data, size_t size);

    int width() const { return static_cast<int>(width_); }
    int height() const { return static_cast<int>(height_); }
    uint16_t cell(int x, int y) const;

    void fillColumn(int mapColumn, int screenColumn);
    void reset(float x, float y);
    void resetDefault() { reset(0, 48); }
    void scroll(float dx, float dy);
    // Within 20 whole pixels of a sample point of a chip near the screen point.
    bool hitTest(Fixed x, Fixed y) const;
    // The scroll and every chip's place and shape: what the hit test reads.
    void hashState(StateHash& h) const;
    // Nearest-texel chips; the filters go back to linear. The caller has set the chip texture
    // and the screen vertex format.
    void draw(RenderDevice& device);

    float scrollX() const { return scrollX_; }
    float scrollY() const { return scrollY_; }
    struct Chip {
        Sprite* sprite;
        int column;  // atlas column and row: the shape
        int row;
    };
    const std::vector<Chip>& activeChips() const { return active_; }
    int freeChips() const { return static_cast<int>(free_.size()); }
    const std::vector<Chip>& bucket(int i) const { return buckets_[static_cast<size_t>(i)]; }

private:
    SpriteBatch batch_;
    std::vector<std::unique_ptr<Sprite>> sprites_;
    // Front first; every list has room for the whole pool, so a scroll never allocates.
    std::vector<Sprite*> free_;
    std::vector<Chip> active_;
    std::vector<uint8_t> map_;
    uint32_t width_ = 0;
    uint32_t height_ = 0;
    float scrollX_ = 0;
    float scrollY_ = 0;
    std::array<std::vector<Chip>, kGridColumns * kGridRows> buckets_;
};
