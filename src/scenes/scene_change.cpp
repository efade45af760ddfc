/*
 * Runs the loading wipe as a coroutine over a grid of sprites. start() installs the covering or
 * uncovering body, and resume() advances it by one step, which sets the size and alpha of the
 * tiles column by column. draw() shows the batch while running is set. That flag outlives the
 * covering half and is cleared at the end of uncovering.
 */
#include "scenes/scene_change.h"

#include <algorithm>

#include "core/geometry.h"
#include "platform/render/render_device.h"

namespace {

constexpr int kTextureSize = 1024;

}  // namespace

SceneChange::SceneChange() {
    for (int i = 0; i < kTiles; ++i) {
        // Tile 17 is column 1, row 1, with its centre at (60, 60).
        int c = i % kColumns;
        int r = i / kColumns;
        auto tile = std::make_unique<Sprite>(&batch);
        tile->set(Fixed::fromInt(kTileSize * c + kTileSize / 2),
                  Fixed::fromInt(kTileSize * r + kTileSize / 2), kTileSize, kTileSize,
                  UvRect::fromPixels(kTextureSize, kTileSize * c + 1, kTileSize * r + 1, kTileSize,
                                     kTileSize),
                  false);
        tile->setColor(Color(255, 255, 255, 255));
        tile->show();
        tiles[static_cast<size_t>(i)] = std::move(tile);
    }
}

// The tiles are declared after the batch and so destroyed before it; its lists are emptied first.
SceneChange::~SceneChange() { batch.clearLists(); }

void SceneChange::start(bool cover) {
    if (cover) {
        wipeTask.setTask([this](Corocont& co) { return coverBody(co); });
    } else {
        wipeTask.setTask([this](Corocont& co) { return uncoverBody(co); });
    }
    running = true;
}

void SceneChange::resume() { wipeTask.resume(); }

void SceneChange::draw(RenderDevice& device, Texture* loadingTexture) {
    if (!running) {
        return;
    }
    device.setVertexFormat(kFvfXyzRhwDiffuseTex1);
    device.setTexture(loadingTexture);
    batch.draw(device);
}

// Column 15 leaves 0 at step 3 and is full at step 32; column 0 starts at step 33 and is full at
// 62.
int SceneChange::coverLevel(int step, int column) {
    return std::clamp(step + 2 * column - 32, 0, kMaxLevel);
}

// Column 15 begins to shrink at step 3 and is gone at 32; column 0 follows from step 33 to 62.
int SceneChange::uncoverLevel(int step, int column) {
    return std::clamp(62 - step - 2 * column, 0, kMaxLevel);
}

void SceneChange::setColumnLevel(int column, int level) {
    // Multiplying first keeps the fraction: level 15 gives alpha 127 and side 20, where 15 / 30
    // alone would be 0.
    int alpha = level * 255 / kMaxLevel;
    Fixed side = Fixed::fromInt(level * kTileSize / kMaxLevel);
    for (int r = 0; r < kRows; ++r) {
        Sprite& t = *tiles[static_cast<size_t>(r * kColumns + column)];
        t.setAlpha(alpha);
        t.setSize(side, side);
        t.updateVertices();
    }
}

// The bodies hold no owning locals: a half that is replaced is dropped where it stands.
int SceneChange::coverBody(Corocont& co) {
    for (auto& t : tiles) {
        t->setSize(Fixed{}, Fixed{});
        t->updateVertices();
    }
    for (int step = 1; step <= kSteps; ++step) {
        for (int c = 0; c < kColumns; ++c) {
            setColumnLevel(c, coverLevel(step, c));
        }
        co.yield();
    }
    // running stays set, so the full cover is still drawn until the uncovering half ends.
    return 0;
}

int SceneChange::uncoverBody(Corocont& co) {
    for (int step = 1; step <= kSteps; ++step) {
        for (int c = 0; c < kColumns; ++c) {
            setColumnLevel(c, uncoverLevel(step, c));
        }
        co.yield();
    }
    running = false;
    return 0;
}
