/*
 * Drives a SpriteBatch through real sprites and checks what reaches a recording device, so drawing
 * order is judged from the submitted indices and not from the batch's internals. Sprites are made
 * on the fixture's pool, linked by show() and unlinked by hide(), and frame() then draws once and
 * turns each draw call back into a list of sprites. Layers of zero and up share one alpha-blended
 * pass, while negative layers go to a second, additive one. The remaining tests build small pools
 * of their own to check how vertices are handed out and what happens when they run out.
 */
#include "gfx/sprite_batch.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "core/game_error.h"
#include "gfx/sprite.h"
#include "platform/render/recording/recording_device.h"

namespace {

Fixed fi(int v) { return Fixed::fromInt(v); }

class SpriteBatchTest : public ::testing::Test {
protected:
    // The blend pair is set before any draw because the tests compare against it: the destination
    // blend has to be back at this value after each frame, and the source blend has to survive the
    // additive pass.
    void SetUp() override {
        device.setVertexFormat(kFvfXyzRhwDiffuseTex1);
        device.setRenderState(RenderState::srcBlend, kBlendSrcAlpha);
        device.setRenderState(RenderState::destBlend, kBlendInvSrcAlpha);
    }

    // The sprite is returned hidden, so a test decides the order of show() calls itself. The raw
    // pointer stays good while the vector grows, since only the unique_ptr moves and not the
    // sprite.
    Sprite* make(int layer) {
        sprites.push_back(std::make_unique<Sprite>(&batch));
        Sprite* s = sprites.back().get();
        s->set(fi(10), fi(10), 4, 4, UvRect(), false);
        s->setLayer(layer);
        return s;
    }

    // The sprites each pass drew, in drawing order (known by their first index).
    std::vector<std::vector<const Sprite*>> frame() {
        // Dropping the earlier calls leaves just this frame in the log, which lets tests count
        // calls exactly afterwards.
        device.clearCalls();
        batch.draw(device);
        std::vector<std::vector<const Sprite*>> passes;
        for (const RecordedCall* call :
             device.callsOf(RecordedCall::Kind::drawIndexedPrimitiveUp)) {
            std::vector<const Sprite*> order;
            EXPECT_EQ(call->indices.size() % 6, 0u);
            for (size_t i = 0; i < call->indices.size(); i += 6) {
                for (const auto& s : sprites) {
                    // Twelve bytes are six 16-bit indices, one whole sprite. No two sprites share
                    // vertices, so at most one can match, and an unmatched group would show up as
                    // a missing entry in the order.
                    if (std::memcmp(s->indices(), &call->indices[i], 12) == 0) {
                        order.push_back(s.get());
                    }
                }
            }
            passes.push_back(order);
        }
        return passes;
    }
    // The one alpha-blended pass of a frame without additive objects.
    std::vector<const Sprite*> layered() {
        auto passes = frame();
        EXPECT_EQ(passes.size(), 1u);
        // EXPECT_EQ does not stop the test, so an empty frame must not reach passes[0].
        return passes.empty() ? std::vector<const Sprite*>{} : passes[0];
    }

    RecordingDevice device;
    // Room for 64 sprites: 256 / 4 vertices and 384 / 6 indices.
    SpriteBatch batch{256, 384};
    // Declared after the batch, so the sprites are destroyed before the pool they point into.
    std::vector<std::unique_ptr<Sprite>> sprites;
};

using Order = std::vector<const Sprite*>;

TEST_F(SpriteBatchTest, HigherLayersAreDrawnFirst) {
    Sprite* front = make(0);
    Sprite* back = make(5);
    Sprite* middle = make(2);
    front->show();
    back->show();
    middle->show();
    EXPECT_EQ(layered(), (Order{back, middle, front}));
    // One chain per layer in use: 0, 2 and 5.
    EXPECT_EQ(batch.layerChainCount(), 3);
}

TEST_F(SpriteBatchTest, NewestFirstWithinALayer) {
    Sprite* p = make(2);
    Sprite* q = make(2);
    Sprite* r = make(2);
    p->show();
    q->show();
    r->show();
    EXPECT_EQ(layered(), (Order{r, q, p}));
    // q sits in the middle of the chain, so hiding it has to join r and p to each other. Hiding r
    // next covers removal at the head.
    q->hide();
    EXPECT_EQ(layered(), (Order{r, p}));
    r->hide();
    EXPECT_EQ(layered(), (Order{p}));
    EXPECT_EQ(p->previous(), nullptr);
    EXPECT_EQ(p->following(), nullptr);
    // A sprite shown again enters at the head; it does not return to its old place behind r.
    q->show();
    EXPECT_EQ(layered(), (Order{q, p}));
    EXPECT_EQ(p->previous(), q);
}

TEST_F(SpriteBatchTest, AnEmptiedLayerIsDroppedAndReopened) {
    Sprite* a = make(3);
    Sprite* b = make(3);
    Sprite* other = make(1);
    other->show();
    a->show();
    EXPECT_EQ(batch.layerChainCount(), 2);
    // a was the last one shown on layer 3. b has the same layer but is hidden, and a hidden sprite
    // does not keep a chain open.
    a->hide();
    EXPECT_EQ(batch.layerChainCount(), 1);
    EXPECT_EQ(layered(), (Order{other}));
    b->show();
    EXPECT_EQ(batch.layerChainCount(), 2);
    EXPECT_EQ(layered(), (Order{b, other}));
}

TEST_F(SpriteBatchTest, HidingAnUnshownObjectChangesNothing) {
    Sprite* a = make(2);
    Sprite* b = make(2);
    Sprite* add = make(-1);
    // The two loose sprites have the same kinds of layer as the shown ones, so a hide() that
    // touched the chain heads without checking for membership would lose b or add.
    Sprite* loose = make(2);
    Sprite* looseAdditive = make(-3);
    a->show();
    b->show();
    add->show();
    loose->hide();
    looseAdditive->hide();
    auto passes = frame();
    ASSERT_EQ(passes.size(), 2u);
    EXPECT_EQ(passes[0], (Order{b, a}));
    EXPECT_EQ(passes[1], (Order{add}));
    EXPECT_EQ(a->previous(), b);
    // The additive chain is not counted, only layer 2.
    EXPECT_EQ(batch.layerChainCount(), 1);
}

TEST_F(SpriteBatchTest, ShowingTwiceDrawsOnce) {
    Sprite* a = make(0);
    Sprite* b = make(0);
    a->show();
    b->show();
    a->show();  // stays behind b's place, not moved to the head
    Sprite* add = make(-1);
    add->show();
    add->show();
    auto passes = frame();
    ASSERT_EQ(passes.size(), 2u);
    EXPECT_EQ(passes[0], (Order{b, a}));
    EXPECT_EQ(passes[1], (Order{add}));
}

TEST_F(SpriteBatchTest, NegativeLayersGoToTheAdditivePassAndTheBlendIsRestored) {
    Sprite* glowOld = make(-1);
    // The two negative layers differ on purpose: -7 and -1 share one chain, where the newest comes
    // first and the layer number has no say.
    Sprite* glowNew = make(-7);
    Sprite* plain = make(4);
    glowOld->show();
    glowNew->show();
    plain->show();
    auto passes = frame();
    ASSERT_EQ(passes.size(), 2u);
    EXPECT_EQ(passes[0], (Order{plain}));
    EXPECT_EQ(passes[1], (Order{glowNew, glowOld}));

    auto draws = device.callsOf(RecordedCall::Kind::drawIndexedPrimitiveUp);
    auto destBlend = [](const RecordedCall* c) {
        // The snapshot holds the render states as they were at the moment of the draw call. The
        // device's current state would only show the value after the restore.
        return c->snapshot.render[static_cast<size_t>(RenderState::destBlend)];
    };
    EXPECT_EQ(destBlend(draws[0]), kBlendInvSrcAlpha);
    EXPECT_EQ(destBlend(draws[1]), kBlendOne);
    EXPECT_EQ(draws[1]->snapshot.render[static_cast<size_t>(RenderState::srcBlend)],
              kBlendSrcAlpha);
    EXPECT_EQ(device.renderState(RenderState::destBlend), kBlendInvSrcAlpha);
    // the whole frame: draw, destination blend one, draw, destination blend back
    auto states = device.callsOf(RecordedCall::Kind::renderState);
    ASSERT_EQ(states.size(), 2u);
    EXPECT_EQ(states[0]->state, static_cast<int>(RenderState::destBlend));
    EXPECT_EQ(states[0]->value, kBlendOne);
    EXPECT_EQ(states[1]->value, kBlendInvSrcAlpha);
    // Two draws and two state changes. A source blend set again, or any other extra call, would
    // raise this count.
    EXPECT_EQ(device.calls().size(), 4u);
    EXPECT_EQ(device.calls()[0].kind, RecordedCall::Kind::drawIndexedPrimitiveUp);
    EXPECT_EQ(device.calls()[1].kind, RecordedCall::Kind::renderState);
    EXPECT_EQ(device.calls()[2].kind, RecordedCall::Kind::drawIndexedPrimitiveUp);
}

// The switch to additive and back does not depend on there being anything to draw, so two state
// changes are logged with no draw between them.
TEST_F(SpriteBatchTest, AnEmptyBatchStillRestoresTheBlend) {
    device.clearCalls();
    batch.draw(device);
    EXPECT_TRUE(device.callsOf(RecordedCall::Kind::drawIndexedPrimitiveUp).empty());
    EXPECT_EQ(device.renderState(RenderState::destBlend), kBlendInvSrcAlpha);
    EXPECT_EQ(device.callsOf(RecordedCall::Kind::renderState).size(), 2u);
}

TEST_F(SpriteBatchTest, TheDrawSendsThePoolWithTheSpritesVertices) {
    Sprite* a = make(0);
    a->set(fi(100), fi(50), 16, 8, UvRect(0, 0, 1, 1), false);
    a->setAlpha(99);
    a->show();
    batch.draw(device);
    auto draws = device.callsOf(RecordedCall::Kind::drawIndexedPrimitiveUp);
    ASSERT_EQ(draws.size(), 1u);
    const RecordedCall& d = *draws[0];
    EXPECT_EQ(d.primitive, PrimitiveType::triangleList);
    EXPECT_EQ(d.primitiveCount, 2u);
    EXPECT_EQ(d.stride, 28u);
    // the vertices handed out so far, all of them at the top of the pool
    EXPECT_EQ(d.minIndex, 252u);
    EXPECT_EQ(d.numVertices, 4u);
    // The whole pool is sent, not just the four used vertices, which lets the indices stay
    // absolute positions in the pool.
    ASSERT_EQ(d.vertices.size(), 256u * 28);
    QuadVertex v0;
    // The recorded vertices are plain bytes, so the first corner is found at index times stride,
    // here 255 * 28 = 7140, and copied out.
    std::memcpy(&v0, &d.vertices[a->indices()[0] * 28u], sizeof v0);
    // Half the size is taken off the centre: 100 - 16 / 2 = 92 and 50 - 8 / 2 = 46.
    EXPECT_EQ(v0.x, 92.0f);
    EXPECT_EQ(v0.y, 46.0f);
    EXPECT_EQ(v0.color, Color(99, 255, 255, 255));
}

TEST_F(SpriteBatchTest, VerticesComeFromTheTopOfThePool) {
    SpriteBatch pool(16, 24);
    EXPECT_EQ(pool.freeVertices(), 16);
    // Each vertex has its constant fields filled in before any sprite exists.
    for (int i = 0; i < 16; ++i) {
        const QuadVertex& v = pool.vertices()[i];
        EXPECT_EQ(v.rhw, 1.0f);
        EXPECT_EQ(v.color, Color());
    }
    Sprite first(&pool);
    Sprite second(&pool);
    // In terms of the sprite's corners this is 0, 1, 2 and then 3, 2, 1, with corner 0 at the
    // highest index. The second sprite has the same pattern four lower.
    const uint16_t expectFirst[6] = {15, 14, 13, 12, 13, 14};
    const uint16_t expectSecond[6] = {11, 10, 9, 8, 9, 10};
    EXPECT_EQ(std::memcmp(first.indices(), expectFirst, 12), 0);
    EXPECT_EQ(std::memcmp(second.indices(), expectSecond, 12), 0);
    EXPECT_EQ(first.vertex(0), &pool.vertices()[15]);
    EXPECT_EQ(first.vertex(3), &pool.vertices()[12]);
    EXPECT_EQ(second.vertex(1), &pool.vertices()[10]);
    EXPECT_EQ(pool.freeVertices(), 8);

    QuadVertex* v[3];
    uint16_t ix[3];
    // Any count can be requested, not just four. The eight vertices left are 7 down to 0, so three
    // of them give 7, 6 and 5.
    pool.allocVertices(3, v, ix);
    EXPECT_EQ(ix[0], 7);
    EXPECT_EQ(ix[2], 5);
    EXPECT_EQ(v[2], &pool.vertices()[5]);
}

TEST_F(SpriteBatchTest, RunningOutOfVerticesThrowsAndTakesNothing) {
    // Eight vertices hold exactly two sprites, so the third constructor has to throw.
    SpriteBatch pool(8, 12);
    auto a = std::make_unique<Sprite>(&pool);
    Sprite b(&pool);
    auto expectThrow = [&pool] {
        try {
            Sprite c(&pool);
            FAIL() << "a third sprite fitted";
        } catch (const GameError& e) {
            EXPECT_STREQ(e.what(), "Vertexが不足しました。");
        }
    };
    expectThrow();
    // The pool size therefore limits how many sprites are ever constructed on it, not how many are
    // alive at once.
    a.reset();  // nothing comes back
    expectThrow();

    SpriteBatch six(6, 9);
    Sprite one(&six);
    QuadVertex* v[4];
    uint16_t ix[4];
    // One sprite leaves 6 - 4 = 2 free. The request for four is refused as a whole, and the next
    // one can still use up those two exactly.
    EXPECT_THROW(six.allocVertices(4, v, ix), GameError);
    EXPECT_EQ(six.freeVertices(), 2);  // the failed request took none
    six.allocVertices(2, v, ix);
    EXPECT_EQ(six.freeVertices(), 0);
}

TEST_F(SpriteBatchTest, ClearListsUnlinksEveryObject) {
    Sprite* a = make(1);
    Sprite* b = make(1);
    Sprite* c = make(-1);
    Sprite* d = make(-1);
    for (Sprite* s : {a, b, c, d}) {
        s->show();
    }
    batch.clearLists();
    EXPECT_EQ(batch.layerChainCount(), 0);
    for (Sprite* s : {a, b, c, d}) {
        EXPECT_FALSE(s->isShown());
        EXPECT_EQ(s->previous(), nullptr);
        EXPECT_EQ(s->following(), nullptr);
    }
    EXPECT_TRUE(frame().empty());
    EXPECT_EQ(batch.additiveArea(), 0);
    // The sprites are still usable after clearLists(): showing them again builds a fresh chain,
    // newest first as usual.
    b->show();
    a->show();
    EXPECT_EQ(layered(), (Order{a, b}));
}

TEST_F(SpriteBatchTest, AdditiveAreaSumsTheAdditiveChain) {
    Sprite* big = make(-1);
    big->setSize(fi(16), fi(8));
    Sprite* small = make(-2);
    small->setSize(fi(10), fi(10));
    Sprite* layeredSprite = make(0);
    layeredSprite->setSize(fi(100), fi(100));
    big->show();
    small->show();
    layeredSprite->show();
    // 16 * 8 + 10 * 10 = 228. The sprite on layer 0 would add 10000 if it were counted.
    EXPECT_EQ(batch.additiveArea(), 228);
    big->hide();
    EXPECT_EQ(batch.additiveArea(), 100);
}

TEST_F(SpriteBatchTest, ALayerChangedWhileHiddenIsFiledUnderTheNewLayer) {
    Sprite* a = make(0);
    Sprite* b = make(3);
    a->show();
    b->show();
    a->hide();
    // The layer is changed only between hide() and show(), so show() is what picks the chain.
    // Under its old layer 0, a would be drawn after b.
    a->setLayer(6);
    a->show();
    EXPECT_EQ(layered(), (Order{a, b}));
    a->hide();
    a->setLayer(-1);
    a->show();
    auto passes = frame();
    ASSERT_EQ(passes.size(), 2u);
    EXPECT_EQ(passes[1], (Order{a}));
}

}  // namespace
