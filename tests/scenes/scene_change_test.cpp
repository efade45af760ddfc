/*
 * Steps the tile wipe between scenes through both halves, covering and uncovering, and reads the
 * result back from the tiles' vertices and the recorded draw calls. A half is chosen with start
 * and moved on by one step per resume. After the last step one more resume is needed to mark it
 * finished, and the loops here count on that.
 */
#include "scenes/scene_change.h"

#include <gtest/gtest.h>

#include "platform/render/recording/recording_device.h"
#include "platform/render/texture.h"

namespace {

// Level of a tile read back from its vertices: the side it shows and its alpha.
struct TileLook {
    int side;
    int alpha;
};

// Vertex 0 is the top left corner and vertex 3 the bottom right, so their x distance is the tile's
// width, cut to whole pixels.
TileLook look(const SceneChange& wipe, int column, int row) {
    const Sprite& t = wipe.tile(row * SceneChange::kColumns + column);
    return {static_cast<int>(t.vertex(3)->x - t.vertex(0)->x), t.alpha()};
}

// A level from 0 to 30 scales side and alpha alike, rounding down: level 15 gives 20 pixels and
// alpha 127. The top and bottom rows must agree, as the level depends on the column alone. A
// failed ASSERT leaves this helper but not the calling test.
void expectColumnsAt(const SceneChange& wipe, int step, bool covering) {
    for (int c = 0; c < SceneChange::kColumns; ++c) {
        int level =
            covering ? SceneChange::coverLevel(step, c) : SceneChange::uncoverLevel(step, c);
        for (int r : {0, SceneChange::kRows - 1}) {
            TileLook l = look(wipe, c, r);
            ASSERT_EQ(l.side, level * 40 / 30) << "step " << step << " column " << c;
            ASSERT_EQ(l.alpha, level * 255 / 30) << "step " << step << " column " << c;
        }
    }
}

// A tile is two triangles, six indices, so the count holds however the tiles are split over draw
// calls. Calls recorded earlier are left out.
int drawnTiles(RecordingDevice& device, SceneChange& wipe, Texture* texture) {
    size_t before = device.calls().size();
    wipe.draw(device, texture);
    int indices = 0;
    for (size_t i = before; i < device.calls().size(); ++i) {
        indices += static_cast<int>(device.calls()[i].indices.size());
    }
    return indices / 6;
}

TEST(SceneChange, ColumnLevelsFollowTheStepWithTheRightColumnFirst) {
    struct Case {
        int step;
        int column;
        int cover;
        int uncover;
    };
    // The rows fit step - 2 - 2 * (15 - column), held within 0 to 30, with uncover as 30 minus
    // cover. Step 40, column 4: 40 - 2 - 22 = 16, and 30 - 16 = 14.
    const Case cases[] = {
        {1, 15, 0, 30}, {2, 15, 0, 30}, {3, 15, 1, 29},  {17, 15, 15, 15},
        {17, 8, 1, 29}, {17, 7, 0, 30}, {32, 15, 30, 0}, {32, 0, 0, 30},
        {33, 0, 1, 29}, {62, 0, 30, 0}, {62, 15, 30, 0}, {40, 4, 16, 14},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SceneChange::coverLevel(c.step, c.column), c.cover) << c.step << "/" << c.column;
        EXPECT_EQ(SceneChange::uncoverLevel(c.step, c.column), c.uncover)
            << c.step << "/" << c.column;
    }
}

TEST(SceneChange, RightAfterStartUpItIsFinishedAndDrawsNothing) {
    SceneChange wipe;
    RecordingDevice device;
    Texture texture(1024, 1024, TextureFormat::a8r8g8b8);
    EXPECT_TRUE(wipe.isFinished());
    EXPECT_FALSE(wipe.isRunning());
    wipe.resume();
    EXPECT_TRUE(wipe.isFinished());
    EXPECT_TRUE(device.calls().empty());
    wipe.draw(device, &texture);
    EXPECT_TRUE(device.calls().empty());
}

TEST(SceneChange, CoveringTakesSixtyTwoStepsAndStaysCovered) {
    SceneChange wipe;
    wipe.start(true);
    EXPECT_TRUE(wipe.isRunning());
    EXPECT_FALSE(wipe.isFinished());
    for (int step = 1; step <= SceneChange::kSteps; ++step) {
        wipe.resume();
        expectColumnsAt(wipe, step, true);
        ASSERT_FALSE(wipe.isFinished()) << step;
    }
    // the resume that finds it done; the screen stays covered
    wipe.resume();
    EXPECT_TRUE(wipe.isFinished());
    EXPECT_TRUE(wipe.isRunning());
    for (int c = 0; c < SceneChange::kColumns; ++c) {
        EXPECT_EQ(look(wipe, c, 5).side, 40);
        EXPECT_EQ(look(wipe, c, 5).alpha, 255);
    }
}

TEST(SceneChange, AtStepSeventeenTheRightColumnIsHalfGrown) {
    SceneChange wipe;
    wipe.start(true);
    for (int i = 0; i < 17; ++i) {
        wipe.resume();
    }
    EXPECT_EQ(look(wipe, 15, 0).alpha, 127);
    EXPECT_EQ(look(wipe, 15, 0).side, 20);
    for (int c = 0; c <= 7; ++c) {
        EXPECT_EQ(look(wipe, c, 3).side, 0) << c;
    }
    // centred on its place
    const Sprite& t = wipe.tile(15);
    // Column 15 spans x 600 to 640. A side of 20 around its centre, 620, gives 610 to 630, and in
    // row 0 the top is 20 - 10 = 10.
    EXPECT_FLOAT_EQ(t.vertex(0)->x, 610.0f);
    EXPECT_FLOAT_EQ(t.vertex(3)->x, 630.0f);
    EXPECT_FLOAT_EQ(t.vertex(0)->y, 10.0f);
}

TEST(SceneChange, UncoveringShrinksAwayAndStopsDrawing) {
    SceneChange wipe;
    RecordingDevice device;
    Texture texture(1024, 1024, TextureFormat::a8r8g8b8);
    wipe.start(true);
    // Runs kSteps + 1 times, so that the covering half is finished and not merely at its last
    // step.
    for (int i = 0; i <= SceneChange::kSteps; ++i) {
        wipe.resume();
    }
    EXPECT_EQ(drawnTiles(device, wipe, &texture), SceneChange::kTiles);
    EXPECT_EQ(device.texture(), &texture);
    EXPECT_EQ(device.vertexFormat(), kFvfXyzRhwDiffuseTex1);

    wipe.start(false);
    for (int step = 1; step <= SceneChange::kSteps; ++step) {
        wipe.resume();
        expectColumnsAt(wipe, step, false);
        ASSERT_TRUE(wipe.isRunning()) << step;
    }
    EXPECT_FALSE(wipe.isFinished());
    // Finishing this half also clears isRunning, unlike covering, whose tiles must go on being
    // drawn to hide the screen.
    wipe.resume();
    EXPECT_TRUE(wipe.isFinished());
    EXPECT_FALSE(wipe.isRunning());
    EXPECT_EQ(drawnTiles(device, wipe, &texture), 0);
}

TEST(SceneChange, StartingAHalfMidwayBeginsTheNewBodyFromItsFirstStep) {
    SceneChange wipe;
    wipe.start(false);
    for (int i = 0; i < 40; ++i) {
        wipe.resume();
    }
    wipe.start(true);
    wipe.resume();
    // At step 1 each column has level 0, so a tile with any size left would come from the
    // abandoned half.
    expectColumnsAt(wipe, 1, true);
    for (int c = 0; c < SceneChange::kColumns; ++c) {
        EXPECT_EQ(look(wipe, c, 0).side, 0);
    }
}

TEST(SceneChange, TilesShowTheirSquareOfTheLoadingPicture) {
    SceneChange wipe;
    const Sprite& t = wipe.tile(2 * SceneChange::kColumns + 3);  // column 3, row 2
    // Squares are 40 pixels apart and start at pixel 1: 3 * 40 + 1 = 121 across and 2 * 40 + 1 =
    // 81 down.
    UvRect uv = UvRect::fromPixels(1024, 121, 81, 40, 40);
    EXPECT_FLOAT_EQ(t.vertex(0)->u, uv.left);
    EXPECT_FLOAT_EQ(t.vertex(0)->v, uv.top);
    EXPECT_FLOAT_EQ(t.vertex(3)->u, uv.right);
    EXPECT_FLOAT_EQ(t.vertex(3)->v, uv.bottom);
    EXPECT_EQ(t.vertex(0)->color, Color(255, 255, 255, 255));
    EXPECT_EQ(t.layer(), 0);
    EXPECT_TRUE(t.isShown());
}

}  // namespace
