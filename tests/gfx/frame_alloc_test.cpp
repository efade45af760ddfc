// A busy frame of sprites, text and 3-D quads allocates nothing once the batches are built.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "gfx/sprite.h"
#include "gfx/sprite_batch.h"
#include "gfx/sprite_batch_3d.h"
#include "gfx/sprite_text.h"
#include "platform/render/null/null_device.h"
#include "support/alloc_counter.h"

namespace {

Fixed fi(int v) { return Fixed::fromInt(v); }

TEST(FrameAllocation, DrawingAndUpdatingAllocateNothing) {
    NullDevice device;
    device.setVertexFormat(kFvfXyzRhwDiffuseTex1);
    device.beginScene();
    SpriteBatch batch(4096 * 4 + 64, (4096 * 4 + 64) * 3 / 2);
    std::vector<std::unique_ptr<Sprite>> sprites;
    for (int i = 0; i < 4096; ++i) {
        auto s = std::make_unique<Sprite>(&batch);
        s->set(fi(i % 640), fi(i % 480), 16, 16, UvRect::fromPixels(512, 0, 0, 16, 16), false);
        s->setLayer(i % 9 - 2);  // two additive layers among seven
        sprites.push_back(std::move(s));
    }
    SpriteText score(&batch, 12, glyphCellSmall, true, -4);
    score.setLayer(0);
    SpriteBatch3D clouds(200);
    std::vector<std::unique_ptr<PooledQuad>> quads;
    for (int i = 0; i < 60; ++i) {
        quads.push_back(std::make_unique<PooledQuad>(&clouds));
    }

    auto frame = [&](int n) {
        for (size_t i = 0; i < sprites.size(); ++i) {
            Sprite& s = *sprites[i];
            // bullets come and go: whole layers empty and reopen within the frame
            if ((i + static_cast<size_t>(n)) % 3 == 0) {
                s.hide();
            } else {
                s.show();
            }
            s.move(fi(1), fi(0));
            s.rotate(fi(n * 3 + static_cast<int>(i)));
            s.setAlpha(static_cast<int>(i) & 255);
        }
        score.printf("%012d", n * 1234);
        score.setPos(fi(320), fi(20));
        score.show();
        for (size_t i = 0; i < quads.size(); ++i) {
            PooledQuad& q = *quads[i];
            q.hide();
            float z = static_cast<float>((i * 7 + static_cast<size_t>(n)) % 13);
            q.setCorners({0, 0, z}, {8, 8, z});
            q.show();
        }
        batch.draw(device);
        clouds.draw(device);
    };

    frame(0);  // the first frame opens the layer chains
    std::size_t before = alloc_counter::count();
    for (int n = 1; n <= 60; ++n) {
        frame(n);
    }
    EXPECT_EQ(alloc_counter::count() - before, 0u);

    // clearing and refilling a batch (a stage set-up) keeps the chain storage too
    batch.clearLists();
    before = alloc_counter::count();
    frame(61);
    EXPECT_EQ(alloc_counter::count() - before, 0u);
    batch.clearLists();
    clouds.clearLists();
}

TEST(FrameAllocation, TheCounterSeesAllocations) {
    std::size_t before = alloc_counter::count();
    auto p = std::make_unique<int>(3);
    EXPECT_EQ(alloc_counter::count() - before, 1u);
    EXPECT_EQ(*p, 3);
}

}  // namespace
