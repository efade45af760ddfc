/*
 * Exercises a batch that draws pooled quads with one indexed call, farthest first. A quad takes
 * its vertices from the batch when constructed and joins a chain of equal depth when shown, so its
 * corners are set before show() files it. The fixture's make() builds a quad at a given depth
 * without showing it; frame() draws and turns the recorded indices back into a list of quads,
 * which the order tests compare with the expected one.
 */
#include "gfx/sprite_batch_3d.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "core/game_error.h"
#include "platform/render/recording/recording_device.h"

namespace {

class SpriteBatch3DTest : public ::testing::Test {
protected:
    void SetUp() override { device.setVertexFormat(kFvfXyzDiffuseTex1); }

    PooledQuad* make(float z) {
        quads.push_back(std::make_unique<PooledQuad>(&batch));
        PooledQuad* q = quads.back().get();
        q->setCorners({0, 0, z}, {1, 1, z});
        return q;
    }

    // Quads in drawing order, known by their first vertex index.
    std::vector<const PooledQuad*> frame() {
        device.clearCalls();
        EXPECT_EQ(batch.draw(device), RenderResult::ok);
        std::vector<const PooledQuad*> order;
        auto draws = device.callsOf(RecordedCall::Kind::drawIndexedPrimitiveUp);
        if (draws.empty()) {
            return order;
        }
        EXPECT_EQ(draws.size(), 1u);
        const std::vector<uint16_t>& ix = draws[0]->indices;
        // Six indices make up one quad, and the first of them points at its vertex 0; comparing
        // addresses within the batch's pool tells which quad it is.
        for (size_t i = 0; i < ix.size(); i += 6) {
            for (const auto& q : quads) {
                if (&batch.vertices()[ix[i]] == q->vertex(0)) {
                    order.push_back(q.get());
                }
            }
        }
        return order;
    }

    RecordingDevice device;
    SpriteBatch3D batch{200};
    // Declared after the batch and so destroyed before it: each quad was built with a pointer to
    // that batch.
    std::vector<std::unique_ptr<PooledQuad>> quads;
};

using Order = std::vector<const PooledQuad*>;

TEST_F(SpriteBatch3DTest, FarQuadsAreDrawnFirst) {
    PooledQuad* near = make(5);
    PooledQuad* far = make(10);
    PooledQuad* between = make(7.5f);
    near->show();
    far->show();
    between->show();
    // The quad at 7.5 was shown last yet lands in the middle, so depth decides and not the order
    // of showing.
    EXPECT_EQ(frame(), (Order{far, between, near}));
    EXPECT_EQ(batch.depthChainCount(), 3);
}

TEST_F(SpriteBatch3DTest, EqualDepthsShareAChainNewestFirst) {
    PooledQuad* a = make(3);
    PooledQuad* b = make(3);
    PooledQuad* c = make(3);
    a->show();
    b->show();
    c->show();
    EXPECT_EQ(batch.depthChainCount(), 1);
    EXPECT_EQ(frame(), (Order{c, b, a}));
    c->hide();  // the head: its follower takes over
    EXPECT_EQ(frame(), (Order{b, a}));
    a->hide();
    EXPECT_EQ(frame(), (Order{b}));
    b->hide();
    EXPECT_EQ(batch.depthChainCount(), 0);
    EXPECT_TRUE(frame().empty());
}

TEST_F(SpriteBatch3DTest, HidingAnUnshownQuadAndShowingTwiceChangeNothing) {
    PooledQuad* a = make(2);
    PooledQuad* b = make(2);
    PooledQuad* loose = make(9);
    a->show();
    b->show();
    // Filing a again would put it ahead of b as the newest; the expected order {b, a} shows that
    // the second show() leaves it in place.
    a->show();
    loose->hide();
    EXPECT_EQ(batch.depthChainCount(), 1);
    EXPECT_EQ(frame(), (Order{b, a}));
}

TEST_F(SpriteBatch3DTest, OneIndexedDrawOfTheUsedPoolWithTheQuadStride) {
    PooledQuad* a = make(1);
    a->setColor(Color(255, 1, 2, 3));
    a->show();
    ASSERT_EQ(batch.draw(device), RenderResult::ok);
    auto draws = device.callsOf(RecordedCall::Kind::drawIndexedPrimitiveUp);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0]->stride, 24u);
    EXPECT_EQ(draws[0]->primitiveCount, 2u);
    // The pool of 200 * 4 = 800 vertices is handed out from the top, so the first quad gets 796 to
    // 799, with its vertex 0 at 799.
    EXPECT_EQ(draws[0]->minIndex, 796u);
    EXPECT_EQ(draws[0]->numVertices, 4u);
    const uint16_t expected[6] = {799, 798, 797, 796, 797, 798};
    EXPECT_EQ(draws[0]->indices, std::vector<uint16_t>(expected, expected + 6));
    EXPECT_EQ(device.calls().size(), 2u);  // the vertex format and the draw: no state changed
}

TEST_F(SpriteBatch3DTest, NothingShownDrawsNothing) {
    make(1);
    EXPECT_EQ(batch.draw(device), RenderResult::ok);
    EXPECT_TRUE(device.callsOf(RecordedCall::Kind::drawIndexedPrimitiveUp).empty());
}

TEST_F(SpriteBatch3DTest, TwoHundredQuadsFitAndTheNextThrows) {
    for (int i = 0; i < 200; ++i) {
        make(static_cast<float>(i));
    }
    EXPECT_EQ(batch.freeVertices(), 0);
    try {
        PooledQuad extra(&batch);
        FAIL() << "a 201st quad fitted";
    } catch (const GameError& e) {
        EXPECT_STREQ(e.what(), "Vertexが不足しました。");
    }
    quads.pop_back();  // nothing comes back
    EXPECT_THROW(PooledQuad{&batch}, GameError);
}

TEST_F(SpriteBatch3DTest, CornersAndTextureLayout) {
    PooledQuad* q = make(0);
    q->setCorners({0, 0, 5}, {2, 3, 5});
    struct P {
        float x, y, z;
    };
    // Row by row, with a at one corner and b at the opposite one: vertex 1 takes b's x, vertex 2
    // takes b's y, vertex 3 both.
    const P corners[4] = {{0, 0, 5}, {2, 0, 5}, {0, 3, 5}, {2, 3, 5}};
    q->setUV(UvRect(0.25f, 0.5f, 0.75f, 1.0f));
    const float uv[4][2] = {{0.25f, 0.5f}, {0.75f, 0.5f}, {0.25f, 1.0f}, {0.75f, 1.0f}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(q->vertex(i)->x, corners[i].x);
        EXPECT_EQ(q->vertex(i)->y, corners[i].y);
        EXPECT_EQ(q->vertex(i)->z, corners[i].z);
        EXPECT_EQ(q->vertex(i)->u, uv[i][0]);
        EXPECT_EQ(q->vertex(i)->v, uv[i][1]);
    }
    // a tilted quad keeps b's depth on the far edge: vertex 2 = (a.x, b.y, b.z)
    q->setCorners({1, 2, 3}, {4, 5, 6});
    EXPECT_EQ(q->vertex(1)->z, 3.0f);
    EXPECT_EQ(q->vertex(2)->z, 6.0f);
    EXPECT_EQ(q->vertex(2)->x, 1.0f);
    // The depth is a's z, here 3, even though the other edge lies at 6.
    EXPECT_EQ(q->depth(), 3.0f);
}

TEST_F(SpriteBatch3DTest, ClearListsHidesEveryQuad) {
    PooledQuad* a = make(1);
    PooledQuad* b = make(1);
    PooledQuad* c = make(4);
    for (PooledQuad* q : {a, b, c}) {
        q->show();
    }
    batch.clearLists();
    EXPECT_EQ(batch.depthChainCount(), 0);
    EXPECT_TRUE(frame().empty());
    for (PooledQuad* q : {a, b, c}) {
        // The quad's own shown state and link must be reset along with the chains; a quad still
        // marked as shown could have its next show() taken for a repeat and ignored.
        EXPECT_FALSE(q->isShown());
        EXPECT_EQ(q->following(), nullptr);
    }
    // a depth changed while hidden files the quad anew
    a->setCorners({0, 0, 9}, {1, 1, 9});
    a->show();
    c->show();
    // a moved from depth 1 to 9, so it now comes before c at 4; b was not shown again and is
    // absent.
    EXPECT_EQ(frame(), (Order{a, c}));
}

}  // namespace
