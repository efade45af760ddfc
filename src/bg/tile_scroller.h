// The cloud layer: a band of upright quads ahead of the camera laid out row by row from a
// colour map. Each map column is one row of clouds across the band's depth; a pixel's blue byte
// says whether a cloud stands there, its green byte how high (dark is high). Clouds that fall
// behind go back to the pool; a new row joins at the far end as the band moves on.
#pragma once

#include <memory>
#include <vector>

#include "bg/color_map.h"
#include "gfx/pooled_quad.h"
#include "gfx/sprite_batch_3d.h"
#include "platform/render/matrix_math.h"
#include "platform/render/render_types.h"

class Random;
class RenderDevice;

class TileScroller {
public:
    static constexpr int kBatchQuads = 200;
    static constexpr int kPoolSize = 60;

    // scenery: the application's scenery generator, which every row draws from.
    explicit TileScroller(Random& scenery);
    virtual ~TileScroller();
    TileScroller(const TileScroller&) = delete;
    TileScroller& operator=(const TileScroller&) = delete;

    // The map from the file's bytes, which the owner reads through its file source; name is
    // for the message only. GameError "%sのロードに失敗しました。" when the bytes are empty,
    // damaged or too small.
    void loadColorMap(const char* name, const uint8_t* data, size_t size, const Vec3& scale);

    // The band around a camera point, with its first ten rows.
    void reset(const Vec3& camera);
    // One row, ahead row spacings right of the origin, in every 12 / every image rows.
    void buildRow(int ahead, int every);
    void scroll(float dx, bool spawn);
    // Colours every cloud by the brightness and draws them farthest first. The caller has set
    // the texture, blending, fog and world transform.
    RenderResult draw(RenderDevice& device, int brightness);

    int width() const { return map_.width(); }
    int height() const { return map_.height(); }
    const Vec3& origin() const { return origin_; }
    const Vec3& cell() const { return cell_; }
    int rowCounter() const { return rowCounter_; }
    const std::vector<PooledQuad*>& activeTiles() const { return active_; }
    const std::vector<PooledQuad*>& freeTiles() const { return free_; }
    const SpriteBatch3D& batch() const { return batch_; }

private:
    Random& scenery_;
    ColorMap map_;
    Vec3 origin_{0, 0, 0};
    Vec3 scale_{0, 0, 0};
    Vec3 cell_{0, 0, 0};
    int rowCounter_ = 0;
    SpriteBatch3D batch_;
    std::vector<std::unique_ptr<PooledQuad>> tiles_;
    // Front first; both have room for the whole pool, so moving tiles never allocates.
    std::vector<PooledQuad*> free_;
    std::vector<PooledQuad*> active_;
};
