// The five stage backgrounds on the recording device: what each draws, how each moves, and how
// each answers the stage script's registers.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <thread>

#include "bg/bg01.h"
#include "bg/bg02.h"
#include "bg/bg03.h"
#include "bg/bg04.h"
#include "bg/bg05.h"
#include "bg/stage_background.h"
#include "bg/tile_scroller.h"
#include "bg/tri_strip.h"
#include "bg/water_mesh.h"
#include "bg_fixture.h"
#include "core/game_error.h"

namespace {

using bgtest::describe;

// Fixture shared by the five stages. A background takes its device, files and scenery from here,
// and its sound callback captures the fixture itself, so a background may not outlive the test
// that made it. The tests keep theirs as locals, which go before the fixture's members do.
class BackgroundTest : public ::testing::Test {
protected:
    // Builds one background ready to step: constructor, then loadTextures, then restart. Both
    // flags go into the services before construction, because the background is handed them only
    // there.
    template <typename T>
    std::unique_ptr<T> make(bool lowEffect = false, bool noFog = false) {
        BgServices s = bgtest::makeServices(device, files, scenery);
        s.lowEffect = lowEffect;
        s.noFog = noFog;
        // The sound is stamped with the running update number, which lets a test pin it to a
        // frame. Only run() advances that number, so a test that calls bg.update() directly leaves
        // it standing.
        s.playSound = [this](int index, int pan) { sounds.push_back({index, pan, updates}); };
        auto bg = std::make_unique<T>(s, &side0, &side1);
        bg->loadTextures();
        bg->restart();
        return bg;
    }
    // Counts before it steps, so whatever happens in the very first update is stamped 1, not 0.
    void run(BGBase& bg, int n) {
        for (int i = 0; i < n; ++i) {
            ++updates;
            bg.update();
        }
    }
    // Turns one frame's device calls into text, with textures shown by the labels in names instead
    // of their addresses. The record is cleared first, so states sent earlier by update() are not
    // in the text. The overlay is a separate call and is drawn only on request.
    std::string drawn(BGBase& bg, const std::map<const void*, std::string>& names,
                      bool overlay = false) {
        device.clearCalls();
        bg.draw();
        if (overlay) bg.drawOverlay();
        return describe(device.calls(), names);
    }
    // What every background leaves behind, and that no screen-space draw ever had fog on.
    void expectEndState() {
        EXPECT_EQ(device.renderState(RenderState::fogEnable), 0u);
        EXPECT_EQ(device.renderState(RenderState::alphaBlendEnable), 1u);
        EXPECT_EQ(device.renderState(RenderState::srcBlend), kBlendSrcAlpha);
        EXPECT_EQ(device.renderState(RenderState::destBlend), kBlendInvSrcAlpha);
        EXPECT_TRUE(device.transform(TransformKind::world) == Matrix::identity());
        // Looks at the state each draw was made under, not at the final state, so fog left on for
        // a single screen-space draw is caught even if it is switched off later. It covers the
        // calls since the last clearCalls(), which after drawn() means one frame.
        for (const RecordedCall& c : device.calls()) {
            if (c.kind != RecordedCall::Kind::drawPrimitiveUp &&
                c.kind != RecordedCall::Kind::drawIndexedPrimitiveUp)
                continue;
            if (c.snapshot.fvf == kFvfXyzRhwDiffuseTex1) {
                EXPECT_EQ(c.snapshot.render[static_cast<size_t>(RenderState::fogEnable)], 0u);
            }
        }
    }
    // Direct3D passes fog distances as the bits of a float inside a 32-bit state value, so the
    // stored integer must be turned back before it is compared.
    float fogStart() const { return bitsFloat(device.renderState(RenderState::fogStart)); }
    float fogEnd() const { return bitsFloat(device.renderState(RenderState::fogEnd)); }

    struct Sound {
        int index, pan, update;
    };
    RecordingDevice device;
    bgtest::FakeFiles files;
    Random scenery;
    bgtest::FakeField side0, side1;
    std::vector<Sound> sounds;
    int updates = 0;

    void SetUp() override { bgtest::applyFrameStates(device); }
};

// ---------------------------------------------------------------- stage 1

std::map<const void*, std::string> names(const BG01& bg) {
    // The labels hang on texture addresses, so the map has to be built anew after textures are
    // reloaded. As the labels are the same for every BG01, the texts of two separate backgrounds
    // can be compared directly.
    return {{bg.cloudTexture(), "cloud"}, {bg.sunTexture(), "sun"}, {bg.seaTexture(), "sea"}};
}

TEST_F(BackgroundTest, StageOneDrawsSkySeaCloudsThenTheAdditiveSun) {
    auto bg = make<BG01>();
    run(*bg, 1);  // the fog states reach the device on the main thread
    EXPECT_EQ(device.renderState(RenderState::fogColor), 0xFFC8C8C8u);
    EXPECT_EQ(fogStart(), 50.0f);
    EXPECT_EQ(fogEnd(), 100.0f);
    EXPECT_EQ(device.renderState(RenderState::fogVertexMode), kFogLinear);
    EXPECT_EQ(device.renderState(RenderState::fogTableMode), kFogNone);
    // 128 is about half of 255. The fog colour expected from draw below, 6E, is 110 a channel,
    // while the C8 (200) seen after the update would give 200 * 128 / 255 = 100. Draw therefore
    // does not just dim the value the update sent.
    bg->setBrightness(128);
    // The number of clouds comes from the generated scenery, so the expected text is built from
    // the live count, two triangles to a cloud. The assertion below keeps an empty sky from
    // passing unnoticed.
    const int clouds = static_cast<int>(bg->clouds().activeTiles().size());
    ASSERT_GT(clouds, 0);
    // Draws read as primitive count/vertex stride. Format 0x142 is position, colour and one
    // texture coordinate: 12 + 4 + 8 = 24 bytes. 0x144 is the screen-space kind with a fourth
    // position value, 28 bytes. Blend 5 with 2 is source alpha plus one, which adds the sun and
    // its flares to the picture; 6 puts the ordinary inverse source alpha back.
    const std::string expected =
        "rs fogColor=FF6E6E6E\ntf projection\ntf view\nrs alphaBlend=0\n"
        "rs fog=1\nfvf 0x142\ntf world\ntex null\ndraw strip 12/24 null\n"
        "tex sea\ndraw strip 12/24 sea\ntf world\nrs fog=0\n"
        "rs alphaBlend=1\ntex cloud\nlist " +
        std::to_string(2 * clouds) +
        "/24 cloud\nrs srcBlend=5\nrs destBlend=2\ntex sun\n"
        "fvf 0x144\ndraw strip 2/28 sun\ndraw strip 2/28 sun\n"
        "draw strip 2/28 sun\ndraw strip 2/28 sun\nrs destBlend=6\n";
    EXPECT_EQ(drawn(*bg, names(*bg)), expected);
    expectEndState();
    // The sea and sky move with the camera through the world transform.
    const auto worlds = device.callsOf(RecordedCall::Kind::transform);
    // The transforms arrive as projection, view, then world, so index 2 is the first world matrix.
    // It follows the camera in x only.
    EXPECT_TRUE(worlds[2]->matrix == translation(bg->eye().x, 0, 0));
    // Colours scaled by the brightness, the sun left alone.
    EXPECT_EQ(bg->sky().vertex(0).color, Color(255, 0, 16, 100));
    EXPECT_EQ(bg->sea().vertex(3).color, Color(255, 128, 128, 128));
    EXPECT_EQ(bg->sun().vertexColor(0), Color(255, 255, 255, 255));
}

// Takes the text of a plain background and removes the one line that fog accounts for; whatever
// else the two flags changed in the calls would show as a difference. Both are drawn straight
// after their restart, so they hold the same number of clouds.
TEST_F(BackgroundTest, StageOneNoFogDropsOnlyTheFogAndLowEffectOnlyTheSea) {
    auto plain = make<BG01>();
    const std::string normal = drawn(*plain, names(*plain));
    // Without this the plain background's request for bg01_sea.png would still be listed and the
    // check that it was not asked for would fail.
    files.requested.clear();
    auto bg = make<BG01>(true, true);
    EXPECT_TRUE(files.wasRequested("bg01_sea_low.png"));
    EXPECT_FALSE(files.wasRequested("bg01_sea.png"));
    EXPECT_TRUE(files.wasRequested("bg01_clowd.png"));
    EXPECT_TRUE(files.wasRequested("bg01_sun.png"));
    std::string withoutFog = normal;
    // The removed line is 9 characters with its newline. Should the text not contain it, find
    // gives npos and erase throws, so the test cannot pass on an unchanged string. The later line
    // that turns fog off stays, since it is sent either way.
    withoutFog.erase(withoutFog.find("rs fog=1\n"), 9);
    EXPECT_EQ(drawn(*bg, names(*bg)), withoutFog);
    expectEndState();
}

// Follows the sun for 700 updates and notes only the first and last update of each phase. It
// climbs from -918 to above -128 and is back at -164 by the end.
TEST_F(BackgroundTest, StageOneSunRisesThroughThePicture) {
    auto bg = make<BG01>();
    run(*bg, 1);
    EXPECT_EQ(bg->sunY(), -918);
    EXPECT_EQ(bg->sunX(), 360);
    EXPECT_EQ(bg->flareAlpha(), 0);
    int firstInView = 0, lastInView = 0, firstCap = 0, lastCap = 0;
    for (int u = 2; u <= 700; ++u) {
        run(*bg, 1);
        EXPECT_EQ(bg->sunX(), 360);
        if (bg->sunY() > -128) {
            // Zero stands for not seen yet, which works because the loop starts at update 2.
            if (firstInView == 0) firstInView = u;
            lastInView = u;
        }
        if (bg->flareAlpha() == 80) {
            if (firstCap == 0) firstCap = u;
            lastCap = u;
        }
    }
    EXPECT_EQ(firstInView, 110);
    EXPECT_EQ(lastInView, 419);
    // The flares hold their full alpha of 80 from update 169 to 244, which is 76 updates if both
    // ends are counted.
    EXPECT_EQ(firstCap, 169);
    EXPECT_EQ(lastCap, 244);
    EXPECT_EQ(bg->sunY(), -164);
    EXPECT_NEAR(bg->eye().y, -18.0f / 540, 1e-3);
    EXPECT_NEAR(bg->at().y, -36.0f / 240, 1e-3);
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_EQ(sounds[0].index, 51);
    EXPECT_EQ(sounds[0].pan, 0);
    EXPECT_EQ(sounds[0].update, 80);
    EXPECT_NEAR(bg->velocity(BGBase::kEye).x, 0.1f, 1e-6);
    // The far flares are mirrored: their size is negative.
    const Quad& flare3 = bg->flare(2);
    // The cast is there only to reach vertex() through a const reference; nothing is written.
    // Corner 2 lying left of corner 0 is what a negative size looks like.
    EXPECT_LT(const_cast<Quad&>(flare3).vertex(2)->x, const_cast<Quad&>(flare3).vertex(0)->x);
}

TEST_F(BackgroundTest, StageOneCloudsStopWhenRegisterZeroRises) {
    auto bg = make<BG01>();
    run(*bg, 900);
    // The count must have been growing before the register is raised, or finding it unchanged
    // afterwards would prove nothing.
    const int rowsBefore = bg->clouds().rowCounter();
    ASSERT_GT(rowsBefore, 10);  // the camera flies on and new rows have come
    // The tests steer the script through the registers of the second side; side0's are left at
    // their initial values.
    side1.regs[0] = Fixed::fromInt(1);
    run(*bg, 600);
    EXPECT_EQ(bg->clouds().rowCounter(), rowsBefore);
    // Those made drift out of view: the band moves on without them.
    run(*bg, 1500);
    EXPECT_TRUE(bg->clouds().activeTiles().empty());
}

// A camera path and the scenery, frame by frame, for the restart checks.
template <typename Scenery>
std::vector<float> record(BGBase& bg, int frames, Scenery scenery) {
    // Each frame adds nine camera floats and then whatever the scenery callback appends. The
    // vectors are later compared exactly, so a difference in the last bit of one value in one
    // frame is enough to fail.
    std::vector<float> out;
    for (int i = 0; i < frames; ++i) {
        bg.update();
        for (const Vec3& v : {bg.eye(), bg.at(), bg.up()}) out.insert(out.end(), {v.x, v.y, v.z});
        scenery(out);
    }
    return out;
}

// For each stage: record a run, restart, record again, compare. The recording starts right after a
// restart both times, the first one being the restart inside make().
TEST_F(BackgroundTest, RestartedStagesRepeatCameraAndScenery) {
    {
        auto bg = make<BG01>();
        auto clouds = [&](std::vector<float>& out) {
            for (const PooledQuad* q : bg->clouds().activeTiles()) {
                out.insert(out.end(), {q->vertex(0)->x, q->vertex(0)->y, q->vertex(0)->z});
            }
        };
        const auto first = record(*bg, 1200, clouds);
        // The generator is shared through the services, so its position at restart is arbitrary.
        // Reseeding it with something else shows that restart() must bring back its own sequence
        // and may not rely on where the last run left off.
        scenery.seed(99);  // whatever drew from it since
        bg->restart();
        EXPECT_EQ(record(*bg, 1200, clouds), first) << "stage 1";
    }
    {
        auto bg = make<BG02>();
        auto trees = [&](std::vector<float>& out) {
            for (int i = 0; i < BG02::kTrees; ++i) {
                const Vec3& b = bg->tree(i).base();
                out.insert(out.end(), {b.x, b.y, b.z});
            }
        };
        const auto first = record(*bg, 1500, trees);
        bg->restart();
        EXPECT_EQ(record(*bg, 1500, trees), first) << "stage 2";
    }
    {
        auto bg = make<BG04>();
        auto flowers = [&](std::vector<float>& out) {
            for (int i = 0; i < BG04::kFlowers; ++i) {
                const Vec3& b = bg->flower(i).base();
                out.insert(out.end(), {b.x, b.y, b.z});
            }
            for (int i = 0; i < BG04::kStreaks; ++i) out.push_back(bg->streakHead(i).x);
        };
        const auto first = record(*bg, 1500, flowers);
        bg->restart();
        EXPECT_EQ(record(*bg, 1500, flowers), first) << "stage 4";
    }
    // These two stages are compared by camera alone, so the callback adds nothing to the nine
    // floats.
    for (int stage : {3, 5}) {
        std::unique_ptr<BGBase> bg;
        if (stage == 3) bg = make<BG03>();
        if (stage == 5) bg = make<BG05>();
        auto nothing = [](std::vector<float>&) {};
        const auto first = record(*bg, 600, nothing);
        bg->restart();
        EXPECT_EQ(record(*bg, 600, nothing), first) << "stage " << stage;
    }
}

// ---------------------------------------------------------------- stage 2

std::map<const void*, std::string> names(const BG02& bg) {
    return {{bg.groundTexture(), "ground"}, {bg.treeTexture(), "tree"}};
}

// The backdrop is drawn before fog goes on, the grounds after it with blending still off, and the
// trees last with blending on. Blended quads only come out right over what is behind them, which
// is why the order by distance matters.
TEST_F(BackgroundTest, StageTwoDrawsBackdropGroundsThenTreesFarToNear) {
    auto bg = make<BG02>();
    run(*bg, 1);
    EXPECT_EQ(device.renderState(RenderState::fogColor), 0xFFA0A0A0u);
    EXPECT_EQ(fogStart(), 2.0f);
    EXPECT_EQ(fogEnd(), 10.0f);
    std::string expected =
        "rs fogColor=FFA0A0A0\ntf projection\ntf view\nrs alphaBlend=0\n"
        "fvf 0x142\ntex null\ndraw strip 2/24 null\nrs fog=1\ntex ground\n"
        "draw strip 20/24 ground\ndraw strip 20/24 ground\nrs alphaBlend=1\n"
        "tex tree\n";
    // Each tree is a pair of quads and each quad is its own strip of two triangles, so 32 trees
    // make 64 draws.
    for (int i = 0; i < 2 * BG02::kTrees; ++i) expected += "draw strip 2/24 tree\n";
    expected += "rs fog=0\n";
    EXPECT_EQ(drawn(*bg, names(*bg)), expected);
    expectEndState();
    // Far to near, as the set orders them.
    float z = 1e9f;
    // Starts from a z beyond any tree, so the first comparison always holds. Equal distances are
    // allowed.
    for (const BillboardPair* t : bg->treeOrder()) {
        EXPECT_LE(t->base().z, z);
        z = t->base().z;
    }
    EXPECT_EQ(bg->treeOrder().size(), 32u);
    // NoFog is not read here; LowEffect takes both "_low" files.
    auto foggy = make<BG02>(true, true);
    EXPECT_TRUE(files.wasRequested("bg02_ground_low.png"));
    EXPECT_TRUE(files.wasRequested("bg02_tree2_low.png"));
    // The expected text contains the fog lines, so the same string for a background with noFog set
    // shows that the flag has no effect on this stage.
    run(*foggy, 1);
    EXPECT_EQ(drawn(*foggy, names(*foggy)), expected);
}

// Trees stand still in the world while the camera flies past them; one that falls more than 10
// behind in x is set down again 10 to 10.5 ahead. The two ground pieces likewise move on in turns
// as the camera passes them.
TEST_F(BackgroundTest, StageTwoTreesRespawnAheadAndGroundsLeapfrog) {
    auto bg = make<BG02>();
    for (int i = 0; i < BG02::kTrees; ++i) {
        EXPECT_EQ(bg->tree(i).base().y, 0);
        EXPECT_GE(bg->tree(i).base().z, 3);
        EXPECT_LT(bg->tree(i).base().z, 9.5f);
    }
    int respawns = 0;
    float jump0 = 0, jump1 = 0;
    for (int u = 0; u < 12000; ++u) {
        std::vector<Vec3> before;
        for (int i = 0; i < BG02::kTrees; ++i) before.push_back(bg->tree(i).base());
        const float eyeX = bg->eye().x;
        const float g0 = bg->ground(0).origin().x, g1 = bg->ground(1).origin().x;
        bg->update();
        for (int i = 0; i < BG02::kTrees; ++i) {
            const Vec3& b = bg->tree(i).base();
            // A changed x is the only sign of a respawn. The distances are measured from the eye
            // position taken before the update, which is the one the limits below fit.
            if (b.x == before[static_cast<size_t>(i)].x) continue;
            ++respawns;
            EXPECT_LT(before[static_cast<size_t>(i)].x - eyeX, -10);
            EXPECT_GE(b.x - eyeX, 10);
            EXPECT_LT(b.x - eyeX, 10.5f);
            EXPECT_GE(b.z, 3);
            EXPECT_LT(b.z, 10);
            // Respawned trees stand slightly lower than the first set, which starts at y 0.
            EXPECT_EQ(b.y, -0.06f);
        }
        if (jump0 == 0 && bg->ground(0).origin().x != g0) jump0 = eyeX;
        if (jump1 == 0 && bg->ground(1).origin().x != g1) jump1 = eyeX;
    }
    // More respawns than there are trees means at least one tree has been reused more than once.
    EXPECT_GT(respawns, 32);
    EXPECT_GT(jump0, 100);
    EXPECT_LT(jump0, 100.03f);
    // The upper bounds sit just 0.03 past 100 and 200, so each piece must jump on the first update
    // after the camera has crossed its mark.
    EXPECT_GT(jump1, 200);
    EXPECT_LT(jump1, 200.03f);
    EXPECT_EQ(bg->ground(0).origin().x, 150);
    EXPECT_EQ(bg->ground(1).origin().x, 250);
    // The dip is over: eye and look-at stand lower by 1.2 and 1.65.
    EXPECT_NEAR(bg->eye().y, 1.8f, 1e-3);
    EXPECT_NEAR(bg->at().y, 1.35f, 1e-3);
    EXPECT_TRUE(bg->scriptDone());
}

// ---------------------------------------------------------------- stage 3

std::map<const void*, std::string> names(const BG03& bg) {
    return {{bg.groundTexture(), "ground"},
            {bg.backTexture(), "back"},
            {bg.thornTexture(), "thorn"},
            {bg.chipTexture(), "chip"}};
}

// The expected text is kept in pieces because the thorns and chips vanish once the flash covers
// them, while the scene itself never changes. The overlay goes over the play field and so belongs
// to the separate drawOverlay() call.
TEST_F(BackgroundTest, StageThreeDrawsTheSceneThenChipsAndFlashOverThePlay) {
    auto bg = make<BG03>();
    run(*bg, 1);
    const std::string scene =
        "tf projection\ntf view\nrs alphaBlend=0\nfvf 0x142\ntex ground\n"
        "draw strip 2/24 ground\ntex back\ndraw strip 2/24 back\n"
        "rs alphaBlend=1\ndraw strip 2/24 back\nfvf 0x144\n";
    const std::string thorns = "tex thorn\ndraw strip 2/28 thorn\n";
    // Two triangles to a chip make 4 for the two chips in view. The filters drop to 0, none, for
    // the chips and return to 2, linear. The switch to additive blending and back is sent even
    // though no list lies between.
    const std::string chips =
        "fvf 0x144\ntex chip\nss min=0\nss mag=0\nlist 4/28 chip\nrs destBlend=2\nrs destBlend=6\n"
        "ss min=2\nss mag=2\n";
    EXPECT_EQ(drawn(*bg, names(*bg), true), scene + thorns + chips + "tex null\n");
    expectEndState();
    // No fog states at all.
    for (const RecordedCall& c : device.calls()) {
        if (c.kind == RecordedCall::Kind::renderState) {
            EXPECT_NE(c.state, static_cast<int>(RenderState::fogEnable));
        }
    }
    EXPECT_EQ(device.samplerState(SamplerState::minFilter), kFilterLinear);

    side1.regs[0] = Fixed::fromInt(1);
    run(*bg, 30);  // flash rising
    EXPECT_EQ(drawn(*bg, names(*bg), true),
              scene + thorns + chips + "tex null\nfvf 0x144\ndraw strip 2/28 null\n");
    // 130 updates since the register rose: the scenery has been hidden since update 61 and the
    // flash has been fading since 121, so only the flash remains over the scene.
    run(*bg, 100);  // thorns gone, flash fading
    EXPECT_TRUE(bg->hidden());
    EXPECT_EQ(drawn(*bg, names(*bg), true), scene + "tex null\nfvf 0x144\ndraw strip 2/28 null\n");
    run(*bg, 200);
    EXPECT_EQ(drawn(*bg, names(*bg), true), scene + "tex null\n");
    expectEndState();
}

// Walks the whole flash: 60 updates of rising, a stretch at full strength, 120 updates of fading.
// The scenery disappears while the flash hides the change, and the camera starts to sink only once
// the flash has gone.
TEST_F(BackgroundTest, StageThreeFlashHidesTheThornsAndTheCameraSinks) {
    auto bg = make<BG03>();
    run(*bg, 50);
    EXPECT_FALSE(bg->flash().visible());
    EXPECT_EQ(bg->velocity(BGBase::kEye).y, 0);
    side1.regs[0] = Fixed::fromInt(1);
    // Here u counts from the first update that sees the raised register, which is 0. The values
    // for 61 to 120 are not compared.
    for (int u = 0; u <= 260; ++u) {
        run(*bg, 1);
        const int alpha = bg->flash().vertexAlpha(0);
        if (u <= 60) {
            // Integer division: update 0 gives 0, update 30 gives 127 and update 60 gives the full
            // 255.
            EXPECT_EQ(alpha, u * 255 / 60) << u;
        } else if (u >= 121 && u <= 241) {
            // The same in reverse over 120 steps: update 121 still gives 255, 181 gives 127 and
            // 241 gives 0. The flash is dropped on the next update, 242.
            EXPECT_EQ(alpha, (120 - (u - 121)) * 255 / 120) << u;
        }
        EXPECT_EQ(bg->hidden(), u >= 61) << u;
        EXPECT_EQ(bg->flash().visible(), u < 242) << u;
        if (u < 242) {
            EXPECT_EQ(bg->velocity(BGBase::kEye).y, 0) << u;
        }
    }
    EXPECT_LT(bg->velocity(BGBase::kEye).y, 0);  // sinking
    run(*bg, 300);
    EXPECT_NEAR(bg->eye().y, 1.6f, 1e-3);
    EXPECT_NEAR(bg->at().y, 1.6f, 1e-3);
    EXPECT_NEAR(bg->velocity(BGBase::kEye).x, 0.04f, 1e-6);
}

// The register works as a one-time order. Zero and negative values are ignored and left as they
// are; a positive value moves the map and is then cleared, so the move is not repeated on every
// later update.
TEST_F(BackgroundTest, StageThreeRegisterOneRepositionsTheChipMap) {
    auto bg = make<BG03>();
    run(*bg, 10);
    const float before = bg->chipMap().scrollX();
    side1.regs[1] = Fixed::fromInt(0);
    run(*bg, 1);
    EXPECT_FLOAT_EQ(bg->chipMap().scrollX(), before + 1.6f);  // 0 does nothing
    side1.regs[1] = Fixed::fromInt(-5);
    run(*bg, 1);
    EXPECT_FLOAT_EQ(bg->chipMap().scrollX(), before + 3.2f);
    EXPECT_EQ(side1.regs[1], -5);
    side1.regs[1] = Fixed::fromInt(100);
    run(*bg, 1);
    // The new position and the usual scroll step fall in the same update, so the map is already
    // 1.6 past 160 when it is read.
    EXPECT_FLOAT_EQ(bg->chipMap().scrollX(), 160 + 1.6f);
    EXPECT_FLOAT_EQ(bg->chipMap().scrollY(), 48);
    EXPECT_EQ(side1.regs[1], 0);
    EXPECT_EQ(side0.regs[1], 0);
}

// Places players and shots around one ball and calls collideFields() by hand. A player is hit only
// with hit points left and while not invincible; a shot is ended only once. Both sides are tested
// against the same chips.
TEST_F(BackgroundTest, StageThreeChipsHurtPlayersAndEndShotsOnBothSides) {
    auto bg = make<BG03>();
    run(*bg, 1);
    // The thorn ball of map column 2, row 3 stands at about (190.4, 144) now.
    const Sprite* ball = nullptr;
    for (const ChipMap::Chip& c : bg->chipMap().activeChips()) {
        if (c.column == 0 && c.row == 1) ball = c.sprite;
    }
    ASSERT_NE(ball, nullptr);
    // The ball stands at a fraction of a pixel, and toInt() drops it. The points below are whole
    // offsets from the cut value, so true distances in x may differ by a few tenths; the shot at
    // 19 stays inside the radius of 20 either way.
    const int bx = ball->x().toInt(), by = ball->y().toInt();
    EXPECT_EQ(by, 144);

    side0.px = Fixed::fromInt(bx + 10);
    side0.py = Fixed::fromInt(by + 10);  // 200 squared: inside the radius of 20
    side1.px = Fixed::fromInt(bx);
    side1.py = Fixed::fromInt(by + 25);  // outside
    side0.shots = {{Fixed::fromInt(bx - 19), Fixed::fromInt(by)},
                   {Fixed::fromInt(bx), Fixed::fromInt(by - 20)},
                   {Fixed::fromInt(300), Fixed::fromInt(400)}};
    side1.shots = {{Fixed::fromInt(bx + 5), Fixed::fromInt(by + 5)}};
    bg->collideFields();
    EXPECT_EQ(side0.hits, 1);
    EXPECT_EQ(side0.hitPoints, 2);
    EXPECT_EQ(side1.hits, 0);
    EXPECT_EQ(side0.shots[0].kills, 1);
    EXPECT_EQ(side0.shots[0].type, 280);
    EXPECT_EQ(side0.shots[0].size, 32);
    EXPECT_TRUE(side0.shots[0].runFinal);
    EXPECT_TRUE(side0.shots[0].explode);
    EXPECT_EQ(side0.shots[1].kills, 0);  // exactly 20 away
    EXPECT_EQ(side0.shots[2].kills, 0);
    EXPECT_EQ(side1.shots[0].kills, 1);

    // Invincible now: not hit again; shots already ending are not ended twice.
    bg->collideFields();
    EXPECT_EQ(side0.hits, 1);
    EXPECT_EQ(side0.shots[0].kills, 1);
    // A player without lives is not tested.
    side1.py = side0.py;
    // side1 now stands 10 below the ball's centre, well inside the radius. Its zero hit points are
    // therefore all that keeps it from being hit, and giving one back below confirms that.
    side1.hitPoints = 0;
    bg->collideFields();
    EXPECT_EQ(side1.hits, 0);
    side1.hitPoints = 1;
    bg->collideFields();
    EXPECT_EQ(side1.hits, 1);

    // After the flash the chips touch nobody, though they still stand where they stopped.
    side0.invincible = false;
    side1.invincible = false;
    side1.regs[0] = Fixed::fromInt(1);
    // These are updates 0 to 60 of the flash, so the chips are on their last frame before they are
    // hidden.
    run(*bg, 61);
    ASSERT_FALSE(bg->hidden());
    // The frame of update 61 still collides before that update hides the chips.
    auto onAChip = [&](bgtest::FakeField& side) {
        // Moves the player and one fresh shot onto the first active chip, so the shot's kill count
        // starts from zero again. The assertion can only leave the lambda, not the test.
        const Sprite* chip = bg->chipMap().activeChips().front().sprite;
        side.px = chip->x();
        side.py = chip->y();
        side.shots = {{chip->x(), chip->y()}};
        ASSERT_TRUE(bg->chipMap().hitTest(side.px, side.py));
    };
    onAChip(side0);
    bg->collideFields();
    EXPECT_EQ(side0.hits, 2);
    EXPECT_EQ(side0.shots[0].kills, 1);
    run(*bg, 1);
    ASSERT_TRUE(bg->hidden());
    for (bgtest::FakeField* side : {&side0, &side1}) {
        side->invincible = false;
        onAChip(*side);
    }
    // The chips are still in place and hitTest() still answers yes for both players, so unchanged
    // counts show that collideFields() itself stops once the scenery is hidden.
    const int hits0 = side0.hits, hits1 = side1.hits;
    bg->collideFields();
    EXPECT_EQ(side0.hits, hits0);
    EXPECT_EQ(side1.hits, hits1);
    EXPECT_EQ(side0.shots[0].kills, 0);
    EXPECT_EQ(side1.shots[0].kills, 0);
}

// ---------------------------------------------------------------- stage 4

std::map<const void*, std::string> names(const BG04& bg) {
    return {{bg.backTexture(), "back"}, {bg.flowerTexture(), "flower"}};
}

// This stage fogs by table and switches vertex fog off, the reverse of stage one. The streaks are
// drawn as one batch of 50 lines, after the flowers and still inside the fog.
TEST_F(BackgroundTest, StageFourDrawsInTableFogWithStreaksLast) {
    auto bg = make<BG04>(true);
    EXPECT_TRUE(files.wasRequested("bg04_flower_low.png"));
    EXPECT_TRUE(files.wasRequested("bg04_back.png"));
    run(*bg, 1);
    EXPECT_EQ(device.renderState(RenderState::fogTableMode), kFogLinear);
    EXPECT_EQ(device.renderState(RenderState::fogVertexMode), kFogNone);
    EXPECT_EQ(device.renderState(RenderState::rangeFogEnable), 0u);
    std::string expected =
        "rs fogColor=FFA0A0A0\ntf projection\ntf view\nrs alphaBlend=0\n"
        "fvf 0x142\nrs fog=1\ntex back\ndraw strip 2/24 back\ntex null\n"
        "draw strip 2/24 null\ndraw strip 2/24 null\nrs alphaBlend=1\n"
        "tex flower\n";
    for (int i = 0; i < 2 * BG04::kFlowers; ++i) expected += "draw strip 2/24 flower\n";
    expected += "tex null\ndraw lines 50/24 null\nrs fog=0\n";
    EXPECT_EQ(drawn(*bg, names(*bg)), expected);
    expectEndState();
    // Streak ends keep their own alpha under the brightness.
    bg->setBrightness(102);
    drawn(*bg, names(*bg));
    EXPECT_EQ(bg->streakTail(0).color, Color(40, 102, 102, 102));
    EXPECT_EQ(bg->streakHead(0).color, Color(192, 102, 102, 102));
    EXPECT_EQ(bg->ground(0).vertex(0).color, Color(255, 16, 23, 3));
}

// Checks the streaks in two phases: falling and respawning while the register is 0, then running
// out one at a time once it is raised.
TEST_F(BackgroundTest, StageFourStreaksFallRespawnAndThin) {
    auto bg = make<BG04>();
    for (int i = 0; i < BG04::kStreaks; ++i) {
        // Spreads the starting heights over five columns and ten rows. Streak 7, for example,
        // starts at 2 * 2 + 1 * 0.4 = 4.4, and the last, 49, at 8 + 3.6 = 11.6.
        EXPECT_FLOAT_EQ(bg->streakHead(i).y, (i % 5) * 2 + (i / 5) * 0.4f);
    }
    int respawns = 0;
    for (int u = 0; u < 200; ++u) {
        std::vector<Vertex3D> before;
        for (int i = 0; i < BG04::kStreaks; ++i) before.push_back(bg->streakHead(i));
        const float eyeX = bg->eye().x;
        bg->update();
        for (int i = 0; i < BG04::kStreaks; ++i) {
            const Vertex3D& h = bg->streakHead(i);
            const Vertex3D& t = bg->streakTail(i);
            // The tail lies 0.6 above and 0.03 beside the head, the same slope of 20 to 1 as the
            // fall of 0.2 and 0.01 per update, so a streak moves along its own line.
            EXPECT_NEAR(t.y - h.y, 0.6f, 1e-4);
            EXPECT_NEAR(t.x - h.x, 0.03f, 1e-4);
            // A respawn sets the head to exactly 10, hence the exact comparison. All others must
            // have moved by one falling step.
            if (h.y == 10) {
                ++respawns;
                EXPECT_GE(h.z, 1);
                EXPECT_LT(h.z, 10);
                EXPECT_LE(std::fabs(h.x - eyeX), 5);
            } else {
                EXPECT_NEAR(h.y - before[static_cast<size_t>(i)].y, -0.2f, 1e-4);
                EXPECT_NEAR(h.x - before[static_cast<size_t>(i)].x, -0.01f, 1e-4);
            }
        }
    }
    EXPECT_GT(respawns, 50);

    side1.regs[0] = Fixed::fromInt(2);  // 2 counts as reaching 1 as well
    run(*bg, 1);
    EXPECT_EQ(bg->activeStreaks(), 49);
    run(*bg, 59);
    EXPECT_EQ(bg->activeStreaks(), 49);
    run(*bg, 1);
    EXPECT_EQ(bg->activeStreaks(), 48);
    // One streak goes on the first update and one more every 60 after it, so 49 - k are left from
    // update 1 + 60k. The last goes at 1 + 60 * 49 = 2941, and this stops one update short of
    // that.
    run(*bg, 2940 - 61);
    EXPECT_EQ(bg->activeStreaks(), 1);
    run(*bg, 1);
    EXPECT_EQ(bg->activeStreaks(), 0);
    // Without respawns they all fall away below the ground.
    run(*bg, 100);
    for (int i = 0; i < BG04::kStreaks; ++i) EXPECT_LT(bg->streakTail(i).y, 0);
}

// The countdown of 3000 updates starts when the register reaches 1, not when it reaches 2. The 100
// updates spent at 1 count towards it, so after 2899 more the total is 2999 and the fog has not
// moved.
TEST_F(BackgroundTest, StageFourFogRecedesOnlyAfterTheCountdown) {
    auto bg = make<BG04>();
    run(*bg, 130);
    side1.regs[0] = Fixed::fromInt(1);
    run(*bg, 100);
    side1.regs[0] = Fixed::fromInt(2);
    run(*bg, 2899);
    EXPECT_EQ(fogStart(), 8.0f);  // still counting down
    EXPECT_EQ(fogEnd(), 20.0f);
    run(*bg, 2);  // the first step of the recession is 8 itself
    EXPECT_EQ(fogStart(), 8.0f);
    run(*bg, 1);
    EXPECT_FLOAT_EQ(fogStart(), 8.02f);
    EXPECT_FLOAT_EQ(fogEnd(), 20.02f);
    run(*bg, 200);
    const float running = fogStart();
    // A device reset puts 8..20 back; the running recession sets its value again next frame.
    device.reset(PresentParams{});
    bg->releaseTextures();
    bg->loadTextures();
    // Drawing after the reload sends the fog states again, at their starting values. The recession
    // keeps its own progress, so the next update carries on from where it was and not from 8.
    drawn(*bg, names(*bg));  // a frame drawn before the next update
    EXPECT_EQ(fogStart(), 8.0f);
    EXPECT_EQ(fogEnd(), 20.0f);
    run(*bg, 1);
    EXPECT_NEAR(fogStart(), running + 0.02f, 1e-4);
    run(*bg, 400);
    // The fog moves 0.02 per update and the first step is 8 itself, so 500 steps end at 8 + 499 *
    // 0.02 = 17.98, with the far distance always 12 beyond.
    EXPECT_NEAR(fogStart(), 17.98f, 1e-4);
    EXPECT_NEAR(fogEnd(), 29.98f, 1e-4);
    EXPECT_TRUE(bg->scriptDone());
    // A restart brings back 8..20 and all streaks.
    side1.regs[0] = Fixed::fromInt(0);
    // The register is cleared before the restart; left at 2, it would set the thinning and the
    // countdown going again at once.
    bg->restart();
    EXPECT_EQ(bg->activeStreaks(), 50);
    run(*bg, 1);
    EXPECT_EQ(fogStart(), 8.0f);
    EXPECT_EQ(fogEnd(), 20.0f);
}

// The recession needs two things, a finished countdown and a register of 2. With the countdown
// long over, raising the register starts it at once: the first update sends 8, the second 8.02.
TEST_F(BackgroundTest, StageFourFogStaysWhileRegisterZeroIsOne) {
    auto bg = make<BG04>();
    run(*bg, 130);
    side1.regs[0] = Fixed::fromInt(1);
    run(*bg, 3000 + 200);  // the countdown is over, and 1 is not 2
    EXPECT_EQ(bg->activeStreaks(), 0);
    EXPECT_EQ(fogStart(), 8.0f);
    EXPECT_EQ(fogEnd(), 20.0f);
    side1.regs[0] = Fixed::fromInt(2);
    run(*bg, 2);
    EXPECT_FLOAT_EQ(fogStart(), 8.02f);
    EXPECT_FLOAT_EQ(fogEnd(), 20.02f);
}

// ---------------------------------------------------------------- stage 5

std::map<const void*, std::string> names(const BG05& bg) {
    return {{bg.waterTexture(), "water"}, {bg.moonTexture(), "moon"}};
}

TEST_F(BackgroundTest, StageFiveDrawsSkyMoonFloorAndWater) {
    auto bg = make<BG05>();
    run(*bg, 1);
    EXPECT_EQ(device.renderState(RenderState::fogColor), 0xFF000000u);
    EXPECT_EQ(fogStart(), 20.0f);
    EXPECT_EQ(fogEnd(), 100.0f);
    // The moon is added with both blend factors at one, sky and floor are drawn without blending,
    // and only floor and water lie in fog. The water is a grid of 32 by 32 points: 1024 vertices
    // and 31 * 31 * 2 = 1922 triangles.
    const std::string expected =
        "tf projection\ntf view\nrs alphaBlend=0\nfvf 0x142\ntex null\ndraw strip 2/24 null\n"
        "rs alphaBlend=1\ntex moon\nrs srcBlend=2\nrs destBlend=2\ndraw strip 2/24 moon\n"
        "rs srcBlend=5\nrs destBlend=6\nrs alphaBlend=0\nrs fog=1\ntex water\n"
        "draw strip 2/24 water\nrs alphaBlend=1\nfvf 0x142\nmesh 1922/24 v1024 water\nrs fog=0\n"
        "rs alphaBlend=1\n";
    EXPECT_EQ(drawn(*bg, names(*bg)), expected);
    expectEndState();
    // LowEffect changes nothing here.
    files.requested.clear();
    auto low = make<BG05>(true);
    EXPECT_TRUE(files.wasRequested("bg05_water.png"));
    EXPECT_TRUE(files.wasRequested("bg05_moon.png"));
    run(*low, 1);
    EXPECT_EQ(drawn(*low, names(*low)), expected);
    // The mesh keeps its own colours, the rest is dimmed.
    bg->setBrightness(51);
    drawn(*bg, names(*bg));
    EXPECT_EQ(bg->water().vertex(0).color, Color(128, 160, 160, 200));
    EXPECT_EQ(bg->floor().vertex(0).color, Color(255, 18, 18, 18));
}

// First checks how a ripple spreads over the water, then the camera move the register sets off:
// the look-at point rises first, the eye follows 100 updates later, and both arrive together.
TEST_F(BackgroundTest, StageFiveRipplesThenTiltsUpToTheMoon) {
    auto bg = make<BG05>();
    run(*bg, 1);
    // Vertex 528 is 16 * 32 + 16, in the middle of the 32 by 32 grid. Only that point is lifted at
    // first; an update later its four neighbours, one to either side and 32 before and after, have
    // moved as well.
    EXPECT_NEAR(bg->water().vertex(528).y, 0.8f, 1e-6);
    EXPECT_EQ(bg->water().vertex(527).y, 0);
    run(*bg, 1);
    for (int k : {496, 527, 529, 560}) EXPECT_NE(bg->water().vertex(k).y, 0) << k;
    run(*bg, 200);
    const Vec3 eye0 = bg->eye(), at0 = bg->at();
    side1.regs[0] = Fixed::fromInt(1);
    run(*bg, 1);
    EXPECT_GT(bg->at().y, at0.y);
    EXPECT_EQ(bg->eye().y, eye0.y);
    run(*bg, 99);
    EXPECT_EQ(bg->eye().y, eye0.y);
    run(*bg, 1);
    EXPECT_GT(bg->eye().y, eye0.y);
    // Update 400 of the move. Eye and look-at have both risen by 80 and stand at 85, so the view
    // is level again and only the steady drift of 0.02 in x goes on. The script ends one update
    // later.
    run(*bg, 299);
    EXPECT_NEAR(bg->eye().y - eye0.y, 80, 0.05);
    EXPECT_NEAR(bg->at().y - at0.y, 80, 0.05);
    EXPECT_NEAR(bg->eye().z - eye0.z, 40, 0.05);
    EXPECT_NEAR(bg->eye().y, 85, 0.05);
    EXPECT_NEAR(bg->at().y, 85, 0.05);
    EXPECT_NEAR(bg->velocity(BGBase::kEye).x, 0.02f, 1e-6);
    EXPECT_NEAR(bg->velocity(BGBase::kAt).x, 0.02f, 1e-6);
    EXPECT_NEAR(bg->velocity(BGBase::kEye).y, 0, 1e-5);
    EXPECT_FALSE(bg->scriptDone());
    run(*bg, 1);
    EXPECT_TRUE(bg->scriptDone());
}

// A device whose late buffer copies fail, as a GL out of memory would.
class NoBufferMemoryDevice : public RecordingDevice {
public:
    // Only the indexed draw is replaced, so creation, textures and every other call still succeed
    // and the failure first shows while drawing.
    RenderResult drawIndexedPrimitive(PrimitiveType, int, uint32_t, uint32_t, uint32_t,
                                      uint32_t) override {
        return RenderResult::outOfVideoMemory;
    }
};

// Draws on a device that refuses the water. The error must reach the caller with the result's name
// on a second line, and fog, which is on while the water is drawn, must be off again after the
// exception.
TEST_F(BackgroundTest, StageFiveStopsWhenTheWaterCannotReachTheDevice) {
    NoBufferMemoryDevice failing;
    BgServices s = bgtest::makeServices(failing, files, scenery);
    BG05 bg(s, &side0, &side1);
    bg.loadTextures();
    bg.restart();
    bg.update();
    try {
        bg.draw();
        ADD_FAILURE() << "drawn without its water";
    } catch (const GameError& e) {
        EXPECT_EQ(std::string(e.text()),
                  "WaterMeshのバッファ作成に失敗しました。\nD3DERR_OUTOFVIDEOMEMORY");
    }
    // The draw still left the device as every draw does.
    EXPECT_EQ(failing.renderState(RenderState::fogEnable), 0u);
}

// ---------------------------------------------------------------- the scene's calls

TEST_F(BackgroundTest, FactoryGivesEachStageItsBackground) {
    BgServices s = bgtest::makeServices(device, files, scenery);
    // dynamic_cast yields null for a null pointer as well as for another type, so one check covers
    // both. The temporary owner lives until the end of the statement, long enough for the cast.
    EXPECT_NE(dynamic_cast<BG01*>(createBackground(1, s, &side0, &side1).get()), nullptr);
    EXPECT_NE(dynamic_cast<BG02*>(createBackground(2, s, &side0, &side1).get()), nullptr);
    EXPECT_NE(dynamic_cast<BG03*>(createBackground(3, s, &side0, &side1).get()), nullptr);
    EXPECT_NE(dynamic_cast<BG04*>(createBackground(4, s, &side0, &side1).get()), nullptr);
    EXPECT_NE(dynamic_cast<BG05*>(createBackground(5, s, &side0, &side1).get()), nullptr);
    for (int bad : {0, 6, -1}) {
        try {
            createBackground(bad, s, &side0, &side1);
            ADD_FAILURE() << bad;
        } catch (const GameError& e) {
            EXPECT_EQ(std::string(e.text()),
                      "ステージ" + std::to_string(bad) + "の背景は存在しません。");
        }
    }
}

// Setting up the stage that is already loaded keeps the object and its textures and only restarts
// it; another number replaces it. The last part takes the background through a lost device:
// textures released, device reset, textures loaded again.
TEST_F(BackgroundTest, SameStageRestartsNewStageRebuilds) {
    StageBackground stage(bgtest::makeServices(device, files, scenery), &side0, &side1);
    stage.setUpStage(3);
    BGBase* first = stage.background();
    ASSERT_NE(dynamic_cast<BG03*>(first), nullptr);
    EXPECT_NE(static_cast<BG03*>(first)->chipTexture(), nullptr);  // textures loaded
    for (int i = 0; i < 20; ++i) stage.update();
    const float x = first->eye().x;
    files.requested.clear();
    stage.setUpStage(3);
    EXPECT_EQ(stage.background(), first);
    EXPECT_TRUE(files.requested.empty());  // restart only
    // The 20 updates carried the camera forward in x, so a smaller value means the restart took it
    // back.
    EXPECT_LT(first->eye().x, x);
    stage.setUpStage(5);
    EXPECT_NE(dynamic_cast<BG05*>(stage.background()), nullptr);
    EXPECT_EQ(stage.stage(), 5);
    EXPECT_TRUE(files.wasRequested("bg05_moon.png"));

    // A drawn frame dims first; device loss releases and reloads the textures.
    device.clearCalls();
    stage.draw(76800);
    EXPECT_EQ(stage.background()->brightness(), 251);
    EXPECT_FALSE(device.callsOf(RecordedCall::Kind::drawIndexedPrimitive).empty());
    auto* bg5 = static_cast<BG05*>(stage.background());
    stage.onLostDevice();
    EXPECT_EQ(bg5->waterTexture(), nullptr);
    EXPECT_EQ(bg5->moonTexture(), nullptr);
    device.reset(PresentParams{});
    stage.onResetDevice();
    EXPECT_NE(bg5->waterTexture(), nullptr);
    stage.update();
    EXPECT_EQ(fogStart(), 20.0f);
}

// A device that counts the render states set from any thread but the one that made it.
class MainThreadDevice : public RecordingDevice {
public:
    void setRenderState(RenderState state, uint32_t value) override {
        if (std::this_thread::get_id() != owner) ++offThread;
        RecordingDevice::setRenderState(state, value);
    }
    std::thread::id owner = std::this_thread::get_id();
    // A plain int is enough: the worker may raise it, but the main thread reads it only after
    // join(), which orders the two.
    int offThread = 0;
};

// Loading may run on a worker, but fog states may be sent to the device only from the main thread.
// They are therefore held back at set-up and arrive with the first update, which is where this
// test looks for them.
TEST_F(BackgroundTest, SetUpOnTheWorkerLeavesTheDeviceStatesToTheMainThread) {
    struct Case {
        int stage;
        uint32_t tableMode;
        float start, end;
    };
    for (const Case& c :
         {Case{1, kFogNone, 50, 100}, Case{2, kFogNone, 2, 10}, Case{3, kFogNone, 0, 1},
          Case{4, kFogLinear, 8, 20}, Case{5, kFogNone, 20, 100}}) {
        MainThreadDevice main;
        bgtest::applyFrameStates(main);
        StageBackground stage(bgtest::makeServices(main, files, scenery), &side0, &side1);
        // The loading wipe draws on the main thread meanwhile, reading these states.
        std::thread worker([&] { stage.setUpStage(c.stage); });
        worker.join();
        EXPECT_EQ(main.offThread, 0) << "stage " << c.stage;
        stage.update();
        EXPECT_EQ(main.renderState(RenderState::fogTableMode), c.tableMode) << c.stage;
        EXPECT_EQ(bitsFloat(main.renderState(RenderState::fogStart)), c.start) << c.stage;
        EXPECT_EQ(bitsFloat(main.renderState(RenderState::fogEnd)), c.end) << c.stage;
        // The same stage again: restart only, on the worker as well.
        std::thread again([&] { stage.setUpStage(c.stage); });
        again.join();
        EXPECT_EQ(main.offThread, 0) << "stage " << c.stage << " again";
    }
}

// When a texture fails after others have loaded, the background is dropped and the stage number
// returns to 0. If the number stayed at 5, trying stage 5 again would count as the same stage and
// be answered with a mere restart.
TEST_F(BackgroundTest, AFailedSetUpKeepsNoHalfLoadedBackground) {
    StageBackground stage(bgtest::makeServices(device, files, scenery), &side0, &side1);
    files.files["bg05_moon.png"] = {1, 2, 3, 4};  // the water loads, then the moon fails
    EXPECT_THROW(stage.setUpStage(5), GameError);
    EXPECT_EQ(stage.background(), nullptr);
    EXPECT_EQ(stage.stage(), 0);
    stage.update();  // nothing to step
    // With the broken entry gone the fake serves its usual texture for that name again.
    files.files.erase("bg05_moon.png");
    stage.setUpStage(5);  // tried again: built afresh, with all its textures
    auto* bg = dynamic_cast<BG05*>(stage.background());
    ASSERT_NE(bg, nullptr);
    EXPECT_NE(bg->waterTexture(), nullptr);
    EXPECT_NE(bg->moonTexture(), nullptr);
}

// The steps share one set of fake files and build on each other's changes, so their order matters:
// the services made here see each file as it is at the time of the call.
TEST_F(BackgroundTest, MissingAndBrokenFilesFailTheSetUpInJapanese) {
    auto expectError = [&](auto build, const std::string& text) {
        try {
            build();
            ADD_FAILURE() << text;
        } catch (const GameError& e) {
            EXPECT_EQ(std::string(e.text()), text);
        }
    };
    BgServices s = bgtest::makeServices(device, files, scenery);
    files.files.erase("bg01_cmap.png");
    // The colour map is read by the constructor, so the error comes without a call to
    // loadTextures(). The map of stage three behaves the same way, and a map of zero width gives
    // the same message as a file that is not there.
    expectError([&] { BG01 bg(s, &side0, &side1); }, "bg01_cmap.pngのロードに失敗しました。");
    files.files["map03.fmf"] = bgtest::writeFmf(0, 9, {});
    expectError([&] { BG03 bg(s, &side0, &side1); }, "map03.fmfのロードに失敗しました。");
    // From here on a texture without an entry of its own is missing. Textures are read in
    // loadTextures(), so the constructor alone would not throw.
    files.anyTexture = false;
    expectError(
        [&] {
            BG05 bg(s, &side0, &side1);
            bg.loadTextures();
        },
        "bg05_water.pngのロードに失敗しました。");
    // The file is found now but holds no picture, which gives a different message that ends with
    // the decoder's result.
    files.files["bg05_water.png"] = {1, 2, 3, 4};
    expectError(
        [&] {
            BG05 bg(s, &side0, &side1);
            bg.loadTextures();
        },
        "bg05_water.pngからのテクスチャ作成に失敗しました\nD3DXERR_INVALIDDATA");
    // The primitives' own checks speak Japanese too.
    expectError(
        [] {
            TriStrip t;
            t.allocate(0);
        },
        "TriStripの段数0が不正です。");
    expectError(
        [&] {
            WaterMesh w;
            w.create(device, 1, 32, {100, 0, 100});
        },
        "WaterMeshの格子1×32が不正です。");
    struct NoBuffers : RecordingDevice {
        // Creation returning null is a different failure from the late one in the stage five test:
        // there is no device result to name, so the message has no second line. The grid passed
        // below is a valid 32 by 32, so the call gets as far as asking for the buffer.
        std::unique_ptr<GpuBuffer> createVertexBuffer(size_t) override { return nullptr; }
    } noBuffers;
    expectError(
        [&] {
            WaterMesh w;
            w.create(noBuffers, 32, 32, {100, 0, 100});
        },
        "WaterMeshのバッファ作成に失敗しました。");
    expectError(
        [&] {
            Random r;
            TileScroller t(r);
            const std::vector<uint8_t> map = bgtest::testColorMap();
            t.loadColorMap("bg01_cmap.png", map.data(), map.size(), {5, 12, 30});
        },
        "TileScrollerの列間隔が1未満です。");
}

}  // namespace
