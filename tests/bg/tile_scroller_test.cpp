/*
 * Drives TileScroller with a small cloud map whose blue and green values are known by formula, so
 * the tiles it builds can be predicted. The fixture loads the map, seeds the shared random
 * generator and resets the scroller, which builds ten rows; scroll then moves the band, recycles
 * tiles left behind and may spawn rows at the far end. Tiles move between an active and a free
 * list whose sizes must add up to the pool size. Size and scatter are random, so they are checked
 * as ranges, and a test that resets again seeds first to get known clouds.
 */
#include "bg/tile_scroller.h"

#include <gtest/gtest.h>

#include <string>

#include "core/game_error.h"
#include "core/random.h"
#include "platform/render/recording/recording_device.h"
#include "png_fixture.h"

namespace {

constexpr int kWidth = 16;
constexpr int kGapColumn = 3;

// Column c: clouds in rows 0 and 8 (and 4 in even columns), green 10 * c + row; column 3 empty.
// Rows in between carry blue too, to show they are never read.
uint8_t blueAt(int c, int r) {
    // Rows 0, 4 and 8 are zero here; the 200 in between would produce clouds if a wrong row were
    // read.
    if (c == kGapColumn) return r % 4 == 0 ? 0 : 200;
    if (r == 4) return c % 2 == 0 ? 255 : 0;
    return 255;
}
// The largest value is 10 * 15 + 8 = 158, so the cast to a byte loses nothing.
uint8_t greenAt(int c, int r) { return static_cast<uint8_t>(10 * c + r); }

std::vector<uint8_t> cloudMap() {
    bgtest::PngLayout s{kWidth, 9, PNG_COLOR_TYPE_RGB, 8, false, false};
    std::vector<uint8_t> samples;
    for (int r = 0; r < 9; ++r) {
        for (int c = 0; c < kWidth; ++c)
            samples.insert(samples.end(), {99, greenAt(c, r), blueAt(c, r)});
    }
    return bgtest::writePng(s, samples);
}

// Even columns give 3, odd ones 2 and the gap column 0. The column wraps at the map width, so 19
// counts as 3.
int cloudsInColumn(int c) {
    int n = 0;
    for (int r : {0, 4, 8}) n += blueAt(c % kWidth, r) != 0;
    return n;
}

class TileScrollerTest : public ::testing::Test {
protected:
    // The order matters: reset builds rows from the loaded map and draws from the generator, so
    // both must be ready before it.
    void SetUp() override {
        const std::vector<uint8_t> file = cloudMap();
        clouds.loadColorMap("bg01_cmap.png", file.data(), file.size(), {100, 12, 30});
        scenery.seed(235);
        clouds.reset({0, -3, 40});
    }
    int total() const {
        return static_cast<int>(clouds.activeTiles().size() + clouds.freeTiles().size());
    }

    // Must stay declared before clouds: members are built in this order and clouds takes the
    // generator in its constructor.
    Random scenery;
    TileScroller clouds{scenery};
};

// A 100 x 12 x 30 band is centred on the camera at (0, -3, 40): 0 - 50, -3 - 6 and 40 - 15 give
// the origin. A cell is a tenth of the band along x and z, and 12 / 256 = 0.046875 in height.
TEST_F(TileScrollerTest, StageOneBandAndCell) {
    EXPECT_EQ(clouds.width(), kWidth);
    EXPECT_EQ(clouds.height(), 9);
    EXPECT_FLOAT_EQ(clouds.origin().x, -50);
    EXPECT_FLOAT_EQ(clouds.origin().y, -9);
    EXPECT_FLOAT_EQ(clouds.origin().z, 25);
    EXPECT_FLOAT_EQ(clouds.cell().x, 10);
    EXPECT_FLOAT_EQ(clouds.cell().y, 0.046875f);
    EXPECT_FLOAT_EQ(clouds.cell().z, 3);
}

// Rows 0 to 9 from columns 0 to 9, slots 0, 4 and 8; green sets the height, the scenery
// generator the size and scatter.
TEST_F(TileScrollerTest, ResetBuildsTenRowsFromTheMap) {
    EXPECT_EQ(clouds.rowCounter(), 10);
    size_t t = 0;
    const auto& tiles = clouds.activeTiles();
    for (int c = 0; c < 10; ++c) {
        for (int r : {0, 4, 8}) {
            // Empty slots produce no tile, so the index moves on just for clouds and follows
            // column, then row order.
            if (blueAt(c, r) == 0) continue;
            ASSERT_LT(t, tiles.size());
            const PooledQuad* q = tiles[t++];
            const Vertex3D& a = *q->vertex(0);
            const Vertex3D& b = *q->vertex(3);
            // Greener means lower. Column 2, row 4 has green 24, so its lower edge is at 231 *
            // 0.046875 - 9 = 1.828125.
            EXPECT_FLOAT_EQ(a.y, static_cast<float>(255 - greenAt(c, r)) * 0.046875f - 9);
            const float w = b.x - a.x;
            const float h = b.y - a.y;
            EXPECT_GE(w, 16);
            EXPECT_LT(w, 18);
            EXPECT_GE(h, 8);
            EXPECT_LT(h, 9);
            const float centreX = a.x + w / 2;
            EXPECT_GE(centreX, -50 + 10.0f * static_cast<float>(c) - 5);
            EXPECT_LT(centreX, -50 + 10.0f * static_cast<float>(c) + 5);
            // The tile's z is set back by half its height from the scattered point, so that half
            // is added before checking the range.
            const float centreZ = a.z + h / 2;
            EXPECT_GE(centreZ, 25 + 3.0f * static_cast<float>(r) - 4);
            EXPECT_LT(centreZ, 25 + 3.0f * static_cast<float>(r) + 12);
            EXPECT_EQ(a.z, b.z);  // upright
            // the texture's top row along the lower edge
            EXPECT_EQ(a.u, 0);
            EXPECT_EQ(a.v, 0);
            EXPECT_EQ(b.v, 1);
            EXPECT_TRUE(q->isShown());
        }
    }
    EXPECT_EQ(t, tiles.size());
    EXPECT_EQ(total(), TileScroller::kPoolSize);
}

// With the same seed, reset must draw the same random numbers in the same order, so the x values
// are compared exactly. The total shows that the old tiles went back to the pool.
TEST_F(TileScrollerTest, ARestartRepeatsTheSameClouds) {
    std::vector<float> first;
    for (const PooledQuad* q : clouds.activeTiles()) first.push_back(q->vertex(0)->x);
    scenery.seed(235);
    clouds.reset({0, -3, 40});
    std::vector<float> again;
    for (const PooledQuad* q : clouds.activeTiles()) again.push_back(q->vertex(0)->x);
    EXPECT_EQ(first, again);
    EXPECT_EQ(total(), TileScroller::kPoolSize);
}

// The quotient of origin x by the cell width goes from -5 to -4, which spawns one row. Column 10
// is even and adds three tiles at the end of the list, the last from row 8. The row is placed ten
// cells from the moved origin: -49 + 100, less at most 5 of scatter.
TEST_F(TileScrollerTest, TheFirstSpawnedRowReadsColumnTenAtTheFarEnd) {
    const size_t before = clouds.activeTiles().size();
    clouds.scroll(1, true);  // -50 -> -49 crosses a row boundary
    EXPECT_EQ(clouds.rowCounter(), 11);
    const auto& tiles = clouds.activeTiles();
    ASSERT_EQ(tiles.size(), before + static_cast<size_t>(cloudsInColumn(10)));
    const Vertex3D& a = *tiles.back()->vertex(0);
    EXPECT_FLOAT_EQ(a.y, static_cast<float>(255 - greenAt(10, 8)) * 0.046875f - 9);
    EXPECT_GE(a.x + (tiles.back()->vertex(3)->x - a.x) / 2, -49 + 100 - 5);
}

// The boundary quotient truncates toward zero, so it stays 0 from -10 to 10 exclusive.
TEST_F(TileScrollerTest, SpawnTestTruncatesTowardZero) {
    struct Case {
        float cameraX;  // origin.x = cameraX - 50
        int steps;
        int rows;
    };
    // Origins run from -9 to 9 (quotient stays 0), 11 to 29 (1 to 2), -89 to -71 (-8 to -7) and
    // -10 to 10 (-1, 0, 1), giving 0, 1, 1 and 2 rows.
    for (Case c : {Case{41, 18, 0}, Case{61, 18, 1}, Case{-39, 18, 1}, Case{40, 20, 2}}) {
        scenery.seed(235);
        clouds.reset({c.cameraX, -3, 40});
        for (int i = 0; i < c.steps; ++i) clouds.scroll(1, true);
        EXPECT_EQ(clouds.rowCounter() - 10, c.rows) << c.cameraX;
        EXPECT_EQ(total(), TileScroller::kPoolSize);
    }
}

TEST_F(TileScrollerTest, CloudsBehindReturnToThePoolWithOrWithoutSpawning) {
    for (bool spawn : {false, true}) {
        scenery.seed(235);
        clouds.reset({0, -3, 40});
        for (int i = 0; i < 300; ++i) {
            clouds.scroll(0.5f, spawn);
            for (const PooledQuad* q : clouds.activeTiles()) {
                // A tile is kept until its right edge falls behind the origin, so the right corner
                // is the one tested.
                ASSERT_GE(q->vertex(3)->x, clouds.origin().x);
            }
            for (const PooledQuad* q : clouds.freeTiles()) ASSERT_FALSE(q->isShown());
            ASSERT_EQ(total(), TileScroller::kPoolSize);
        }
        if (spawn) {
            // -50 to 100: quotients -5 to 10, one change short through the wide zero
            EXPECT_EQ(clouds.rowCounter(), 25);
            EXPECT_FALSE(clouds.activeTiles().empty());
        } else {
            // Without spawning the band still moves and recycles, but the row counter stands
            // still.
            EXPECT_EQ(clouds.rowCounter(), 10);
            // the band has moved 150 units: every row of the reset has fallen behind
            EXPECT_TRUE(clouds.activeTiles().empty());
        }
    }
}

TEST_F(TileScrollerTest, AnEmptyColumnLeavesAGapButCounts) {
    // column 3 holds no clouds
    int built = 0;
    for (int c = 0; c < 10; ++c) built += cloudsInColumn(c);
    EXPECT_EQ(cloudsInColumn(kGapColumn), 0);
    EXPECT_EQ(static_cast<int>(clouds.activeTiles().size()), built);
    // the map repeats: row 19 reads column 3 again
    scenery.seed(1);
    clouds.reset({0, -3, 40});
    // Nine calls take the counter from 10 to 19. The next row reads column 19 % 16 = 3, adds no
    // tile and still moves the counter to 20.
    for (int i = 10; i < kWidth + kGapColumn; ++i) clouds.buildRow(10, 3);
    const size_t before = clouds.activeTiles().size();
    clouds.buildRow(10, 3);
    EXPECT_EQ(clouds.activeTiles().size(), before);
    EXPECT_EQ(clouds.rowCounter(), kWidth + kGapColumn + 1);
}

// All active tiles go out in a single indexed draw. Brightness 128 must give an opaque grey of 110
// on each of them.
TEST_F(TileScrollerTest, DrawColoursByBrightnessInOneCall) {
    RecordingDevice device;
    device.setVertexFormat(kFvfXyzDiffuseTex1);
    device.clearCalls();
    ASSERT_EQ(clouds.draw(device, 128), RenderResult::ok);
    EXPECT_EQ(device.callsOf(RecordedCall::Kind::drawIndexedPrimitiveUp).size(), 1u);
    for (const PooledQuad* q : clouds.activeTiles()) {
        EXPECT_EQ(q->vertex(2)->color, Color(255, 110, 110, 110));
    }
}

TEST(TileScrollerLoadTest, UnreadableMapsFailWithTheirName) {
    Random scenery;
    const std::vector<uint8_t> good = cloudMap();
    // 60 bytes keep the signature and header whole but end inside the image data, so this case
    // fails later in decoding than the junk bytes do.
    std::vector<uint8_t> cut(good.begin(), good.begin() + 60);
    const uint8_t junk[] = {1, 2, 3};
    struct Case {
        const uint8_t* data;
        size_t size;
    };
    for (Case c : {Case{junk, 0}, Case{junk, sizeof junk}, Case{cut.data(), cut.size()}}) {
        TileScroller clouds(scenery);
        try {
            clouds.loadColorMap("bg01_cmap.png", c.data, c.size, {100, 12, 30});
            // Reached just when loading did not throw; it records the failure and lets the
            // remaining cases run.
            ADD_FAILURE() << "accepted " << c.size << " bytes";
        } catch (const GameError& e) {
            EXPECT_EQ(std::string(e.what()), "bg01_cmap.pngのロードに失敗しました。");
        }
    }
}

}  // namespace
