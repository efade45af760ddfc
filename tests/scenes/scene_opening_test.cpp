/*
 * Checks the opening's timetable by stepping it an update at a time and reading back its state,
 * colours and texture positions. Left alone it runs through numbered states and asks for the title
 * at update 1262; a fresh press of SHOT by either player blacks the screen and brings the request
 * 61 updates later. The order in each step matters: keys are set, input is polled, then the scene
 * updates, since a press is the change between two polls. The host fake supplies input and texture
 * and records scene changes and image loads.
 */
#include "scenes/scene_opening.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "input/input_system.h"
#include "platform/input/scripted/scripted_input_backend.h"
#include "platform/render/recording/recording_device.h"
#include "platform/render/texture.h"
#include "scenes/scene_host.h"
#include "support/fake_scene_host.h"

namespace {

constexpr uint8_t kShotKey = 44;  // Z, SHOT of both players by default
// Player 0 has this same key on another button, so a skip made with it shows that the second
// player's SHOT is read.
constexpr uint8_t kOtherShotKey = 45;

// The application as the opening sees it: keyboard input, a recording device, one texture.
class FakeHost : public testsupport::FakeSceneHost {
public:
    FakeHost() {
        inputs.initInput();
        std::array<uint8_t, kButtonCount> keys = {200, 208, 203, 205, kShotKey, 45, 46, 42};
        inputs.player(0).configure(0, keys, 1);
        keys[kButtonShot] = kOtherShotKey;
        inputs.player(1).configure(0, keys, 1);
        inputs.pollInput();  // the first read only acquires the keyboard
    }

    void changeScene(int sceneId, bool showWipe) override {
        changes.emplace_back(sceneId, showWipe);
    }
    Texture* sharedTexture(int index) const override {
        return index == kSceneTexture ? &sceneTexture : nullptr;
    }
    void loadImageInto(Texture* texture, const Rect& rect, const char* name) override {
        loads.push_back({texture, rect, name});
    }

    struct Load {
        Texture* texture;
        Rect rect;
        std::string name;
    };

    // Mutable because sharedTexture() is const but hands out a pointer through which the texture
    // can be changed.
    mutable Texture sceneTexture{1024, 1024, TextureFormat::a8r8g8b8};
    std::vector<std::pair<int, bool>> changes;
    std::vector<Load> loads;
};

// Runs the opening a frame at a time as the application does: input first, then the update.
class OpeningTest : public testing::Test {
protected:
    // One update with the given keys down; returns the update's number (1 for the first).
    int frame(bool shot = false, bool otherShot = false) {
        // Both keys are set in every step, so leaving out an argument releases the key.
        // frame(true), frame(), frame(true) therefore makes two separate presses.
        host.backend.keyboard[kShotKey] = shot ? 0x80 : 0;
        host.backend.keyboard[kOtherShotKey] = otherShot ? 0x80 : 0;
        host.inputs.pollInput();
        opening.update();
        return ++updates;
    }
    // Updates until the title is asked for; the number of that update, or 0 within limit.
    int runUntilTitle(int limit) {
        // The limit and the result count from the scene's first update, not from this call, so
        // frames stepped earlier are included.
        while (updates < limit) {
            int n = frame();
            if (!host.changes.empty()) {
                return n;
            }
        }
        return 0;
    }
    int textAlpha() const { return opening.textStrip().vertexAlpha(0); }
    // The cast is needed because the quad is only handed out as const while vertex() is not a
    // const method; the value is only read.
    float vTop() const { return const_cast<Quad&>(opening.textStrip()).vertex(0)->v; }

    // Host must stay above opening: the scene is built with a reference to it and has to be
    // destroyed first.
    FakeHost host;
    SceneOpening opening{host};
    int updates = 0;
};

TEST_F(OpeningTest, StartsBlackWithTheTextHiddenAndLoadsItsPicture) {
    EXPECT_EQ(opening.backdrop().vertexColor(0), Color(255, 0, 0, 0));
    EXPECT_FALSE(opening.textStrip().visible());
    EXPECT_EQ(textAlpha(), 0);
    // The picture is loaded here and not by the constructor; the single load expected below would
    // otherwise be two.
    opening.onResetDevice();
    ASSERT_EQ(host.loads.size(), 1u);
    EXPECT_EQ(host.loads[0].texture, &host.sceneTexture);
    EXPECT_EQ(host.loads[0].rect, Rect(0, 0, 1024, 1024));
    EXPECT_EQ(host.loads[0].name, "backOP.png");
}

TEST_F(OpeningTest, UninterruptedItAsksForTheTitleWithoutWipeAtUpdate1262) {
    EXPECT_EQ(runUntilTitle(2000), 1262);
    ASSERT_EQ(host.changes.size(), 1u);
    EXPECT_EQ(host.changes[0], std::make_pair(1, false));
    EXPECT_EQ(opening.state(), SceneOpening::kDone);
    // The scene keeps being updated after it has asked, and must not ask a second time.
    for (int i = 0; i < 100; ++i) {
        frame();
    }
    EXPECT_EQ(host.changes.size(), 1u);
}

TEST_F(OpeningTest, ASkipAsksForTheTitleSixtyOneUpdatesAfterThePress) {
    struct Case {
        int pressAt;
        bool secondPlayer;
    };
    // The presses fall at different points of the sequence, from the very first update on. The
    // last gives 1200 + 61 = 1261, one update before the title would have come by itself.
    for (Case c : {Case{1, false}, Case{100, false}, Case{700, true}, Case{1200, false}}) {
        SCOPED_TRACE(c.pressAt);
        // Each case needs a new host and scene, because a scene runs through its sequence once.
        FakeHost h;
        SceneOpening o(h);
        int asked = 0;
        for (int n = 1; n <= 1400 && asked == 0; ++n) {
            // The key is down for a single update, so the wait that follows goes on without it
            // being held.
            bool down = n == c.pressAt;
            h.backend.keyboard[c.secondPlayer ? kOtherShotKey : kShotKey] = down ? 0x80 : 0;
            h.inputs.pollInput();
            o.update();
            if (n == c.pressAt) {
                EXPECT_EQ(o.state(), SceneOpening::kSkipped);
                EXPECT_EQ(o.backdrop().vertexColor(0), Color(255, 0, 0, 0));
                EXPECT_EQ(o.textStrip().vertexAlpha(0), 0);
            }
            if (!h.changes.empty()) {
                asked = n;
            }
        }
        EXPECT_EQ(asked, c.pressAt + 61);
    }
}

TEST_F(OpeningTest, APressDuringTheWaitStartsItAgain) {
    frame(true);
    for (int i = 0; i < 29; ++i) {
        frame();
    }
    int second = frame(true);  // update 31
    // The second press comes at update 31, so the title is due at 92. Had the first press kept its
    // own wait, it would come at 62.
    EXPECT_EQ(runUntilTitle(400), second + 61);
}

TEST_F(OpeningTest, AHeldShotDoesNotSkip) {
    struct Case {
        int downFrom;  // 0: already down before the first update
        int asked;
    };
    for (Case c : {Case{0, 1262}, Case{100, 161}}) {
        SCOPED_TRACE(c.downFrom);
        FakeHost h;
        SceneOpening o(h);
        // This extra poll makes the key old news by the first update. No press is seen, and the
        // opening runs its full 1262 updates.
        if (c.downFrom == 0) {
            h.backend.keyboard[kShotKey] = 0x80;
            h.inputs.pollInput();
        }
        int asked = 0;
        for (int n = 1; n <= 1400 && asked == 0; ++n) {
            if (n == c.downFrom) {
                // The key stays down from here on. It counts as one press, giving 100 + 61 = 161;
                // if each held frame counted, the wait would restart again and again and the title
                // would never come.
                h.backend.keyboard[kShotKey] = 0x80;
            }
            h.inputs.pollInput();
            o.update();
            if (!h.changes.empty()) {
                asked = n;
            }
        }
        EXPECT_EQ(asked, c.asked);
    }
}

TEST_F(OpeningTest, TheLogoFadesInAndOutOnBlack) {
    frame();
    EXPECT_TRUE(opening.textStrip().visible());
    EXPECT_FLOAT_EQ(const_cast<Quad&>(opening.textStrip()).vertex(0)->x, 176.0f);
    EXPECT_FLOAT_EQ(const_cast<Quad&>(opening.textStrip()).vertex(3)->y, 288.0f);
    for (int n = 2; n <= 16; ++n) {
        frame();
    }
    // The fade-in takes 30 counts, so count 15 gives 15 * 255 / 30 = 127 in whole numbers.
    EXPECT_EQ(textAlpha(), 15 * 255 / 30);  // update 16: count 15 of state 1
    while (updates < 121) {
        frame();
    }
    EXPECT_EQ(textAlpha(), 255);
    for (int i = 0; i < 11; ++i) {
        frame();
    }
    // The fade-out takes 20 counts, and count 11 leaves 9 * 255 / 20 = 114.
    EXPECT_EQ(textAlpha(), (20 - 11) * 255 / 20);  // update 132: count 11 of state 3
    EXPECT_EQ(opening.backdrop().vertexColor(0), Color(255, 0, 0, 0));
}

TEST_F(OpeningTest, TheScrollRestartsAndTheBackdropBrightensInStateFour) {
    while (opening.state() != 4) {
        frame();
    }
    EXPECT_EQ(updates, 211);
    EXPECT_EQ(opening.scrollFrame(), 0);
    frame();  // count 1: window at 0, grey 4
    EXPECT_EQ(opening.backdrop().vertexColor(0), Color(255, 4, 4, 4));
    for (int i = 0; i < 40; ++i) {
        frame();
    }
    // window s = scrollFrame / 4 of the update: 40 / 4 = 10 pixels on
    Quad& b = const_cast<Quad&>(opening.backdrop());
    // The extra 0.5 is half a texel, which the quad adds to its texture position; multiplying by
    // 1024 turns the coordinate back into pixels.
    EXPECT_NEAR(b.vertex(0)->u * 1024.0f, 10.0f + 0.5f, 1e-3f);
    while (opening.state() == 4) {
        frame();
    }
    EXPECT_EQ(opening.backdrop().vertexColor(0), Color(255, 255, 255, 255));
}

TEST_F(OpeningTest, TheLinesChangeAtCounts270And540WhileInvisible) {
    while (opening.state() != 5) {
        frame();
    }
    auto lineOf = [this] {
        float v = vTop() * 1024.0f;
        return static_cast<int>((v - 604.0f) / 48.0f + 0.5f);
    };
    EXPECT_EQ(lineOf(), 0);
    std::vector<std::pair<int, int>> changes;  // count, new line
    int line = 0;
    while (opening.state() == 5) {
        frame();
        // The update raises the count after using it, so the value it worked with is one less than
        // what is read now.
        int count = opening.count() - 1;  // the value during that update
        if (opening.state() == 5 && lineOf() != line) {
            line = lineOf();
            changes.emplace_back(count, line);
            // A line may only be swapped while the strip is fully transparent, or the player would
            // see the text jump.
            EXPECT_EQ(textAlpha(), 0) << count;
        }
        // The update that leaves state 5 is skipped, because the strip then no longer belongs to
        // this timetable.
        if (count % 270 == 90 && opening.state() == 5) {
            EXPECT_EQ(textAlpha(), 255) << count;
        }
        // Each line has a cycle of 270 counts. At 165 it is halfway through a fade of 30, which
        // gives 127.
        if (count % 270 == 165) {
            EXPECT_EQ(textAlpha(), 15 * 255 / 30) << count;
        }
    }
    EXPECT_EQ(changes, (std::vector<std::pair<int, int>>{{270, 1}, {540, 2}}));
}

TEST_F(OpeningTest, DrawsTheBackdropThenTheStripFromTheSceneTexture) {
    // The strip is hidden until the first update, so without this step the two draw calls expected
    // below would not both be made.
    frame();
    opening.draw();
    auto draws = host.device.callsOf(RecordedCall::Kind::drawPrimitiveUp);
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(host.device.texture(), &host.sceneTexture);
    EXPECT_EQ(host.device.vertexFormat(), kFvfXyzRhwDiffuseTex1);
}

}  // namespace
