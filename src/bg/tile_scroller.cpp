/*
 * Lays out cloud quads from a fixed pool, row by row, and recycles those that fall behind.
 * loadColorMap must come first, since buildRow wraps its row counter by the map's width. reset
 * then places ten rows, and scroll moves the band's origin rather than the quads, adding a row at
 * the far end when a spacing is crossed. Between calls each quad sits in either free_ or active_.
 */
#include "bg/tile_scroller.h"

#include <algorithm>

#include "core/game_error.h"
#include "core/random.h"

namespace {

constexpr Color kCloudColor{255, 220, 220, 220};

[[noreturn]] void loadFailed(const char* name) {
    throw GameError("%sのロードに失敗しました。", name);
}

}  // namespace

TileScroller::TileScroller(Random& scenery) : scenery_(scenery), batch_(kBatchQuads) {
    tiles_.reserve(kPoolSize);
    free_.reserve(kPoolSize);
    active_.reserve(kPoolSize);
    for (int i = 0; i < kPoolSize; ++i) {
        tiles_.push_back(std::make_unique<PooledQuad>(&batch_));
        free_.push_back(tiles_.back().get());
    }
}

TileScroller::~TileScroller() {
    batch_.clearLists();
    free_.insert(free_.begin(), active_.begin(), active_.end());
    active_.clear();
}

void TileScroller::loadColorMap(const char* name, const uint8_t* data, size_t size,
                                const Vec3& scale) {
    if (size == 0 || !map_.decode(data, size)) loadFailed(name);
    scale_ = scale;
    cell_ = Vec3{scale.x / 10, scale.y / 256, scale.z / 10};
    // The spawn test divides by the row spacing's integer part.
    if (static_cast<int>(cell_.x) < 1) throw GameError("TileScrollerの列間隔が1未満です。");
}

void TileScroller::reset(const Vec3& camera) {
    origin_ = Vec3{camera.x - scale_.x / 2, camera.y - scale_.y / 2, camera.z - scale_.z / 2};
    rowCounter_ = 0;
    batch_.clearLists();
    free_.insert(free_.begin(), active_.begin(), active_.end());
    active_.clear();
    for (int i = 0; i < 10; ++i) buildRow(i, 3);
}

void TileScroller::buildRow(int ahead, int every) {
    // An every of 3 gives a step of 4 and so image rows 0, 4 and 8. It must be 1 to 12: a larger
    // value makes the step 0 and the loop endless.
    const int step = 12 / every;
    const int column = rowCounter_ % map_.width();
    for (int j = 0; j < 12 && j < map_.height(); j += step) {
        const uint32_t p = map_.pixel(column, j);
        const int blue = static_cast<int>(p & 0xFF);
        const int green = static_cast<int>((p >> 8) & 0xFF);
        // A skipped pixel takes nothing from the generator; a placed cloud calls it four times,
        // for width, height, z and x in that order. Reordering those calls changes the layout a
        // seed gives.
        if (blue == 0 || free_.empty()) continue;
        PooledQuad* tile = free_.front();
        free_.erase(free_.begin());
        const float w = 16 + scenery_.below(Fixed::fromInt(2)).toFloat();
        const float h = 8 + scenery_.below(Fixed::fromInt(1)).toFloat();
        const float z = scenery_.range(Fixed::fromInt(-4), Fixed::fromInt(12)).toFloat() +
                        cell_.z * static_cast<float>(j) + origin_.z - h / 2;
        const float y = static_cast<float>(255 - green) * cell_.y + origin_.y;
        const float x = scenery_.range(Fixed::fromInt(-5), Fixed::fromInt(5)).toFloat() +
                        cell_.x * static_cast<float>(ahead) + origin_.x - w / 2;
        tile->setCorners(Vec3{x, y, z}, Vec3{x + w, y + h, z});
        tile->setUV(UvRect(0, 0, 1, 1));
        tile->show();
        active_.push_back(tile);
    }
    ++rowCounter_;
}

void TileScroller::scroll(float dx, bool spawn) {
    const int spacing = static_cast<int>(cell_.x);
    const int before = static_cast<int>(origin_.x) / spacing;
    origin_.x += dx;
    const int after = static_cast<int>(origin_.x) / spacing;
    // With a spacing of 16, moving the origin from 30 to 33 takes the quotient from 1 to 2 and
    // adds a row, placed from the origin already moved.
    if (spawn && after != before) buildRow(10, 3);

    // Applied twice, first to hide and free the quads, then to drop them from active_; both passes
    // must see the same vertices and origin, or a quad ends up in both lists or neither.
    auto behind = [this](PooledQuad* q) { return q->vertex(3)->x < origin_.x; };
    for (PooledQuad* q : active_) {
        if (!behind(q)) continue;
        q->hide();
        free_.push_back(q);
    }
    active_.erase(std::remove_if(active_.begin(), active_.end(), behind), active_.end());
}

RenderResult TileScroller::draw(RenderDevice& device, int brightness) {
    const Color c = Color(kCloudColor).scaleRgb(brightness);
    for (PooledQuad* q : active_) q->setColor(c);
    return batch_.draw(device);
}
