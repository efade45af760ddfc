// The loading wipe: 16 x 12 tiles of the loading picture grow column by column from the right
// edge until the screen is covered, stay while the job runs, then shrink away the same way.
#pragma once

#include <array>
#include <memory>

#include "core/coroutine.h"
#include "gfx/sprite.h"
#include "gfx/sprite_batch.h"

class RenderDevice;
class Texture;

class SceneChange {
public:
    static constexpr int kColumns = 16;
    static constexpr int kRows = 12;
    static constexpr int kTiles = kColumns * kRows;
    static constexpr int kTileSize = 40;
    static constexpr int kMaxLevel = 30;
    static constexpr int kSteps = 62;  // resumes of one half, plus the one that finds it done

    SceneChange();
    ~SceneChange();
    SceneChange(const SceneChange&) = delete;
    SceneChange& operator=(const SceneChange&) = delete;

    // Covering (true) or uncovering (false) from its first step at the next resume; a half
    // still running is dropped.
    void start(bool cover);
    void resume();
    bool isFinished() const { return wipeTask.isDone(); }
    bool isRunning() const { return running; }
    // Only while running; the loading texture is read from the application at every draw.
    void draw(RenderDevice& device, Texture* loadingTexture);

    // A column's level 0..30 at a step of each half.
    static int coverLevel(int step, int column);
    static int uncoverLevel(int step, int column);

    const Sprite& tile(int index) const { return *tiles[static_cast<size_t>(index)]; }

private:
    int coverBody(Corocont& co);
    int uncoverBody(Corocont& co);
    void setColumnLevel(int column, int level);

    SpriteBatch batch{2048, 6144};
    std::array<std::unique_ptr<Sprite>, kTiles> tiles;
    bool running = false;
    Coroutine wipeTask{1024};
};
