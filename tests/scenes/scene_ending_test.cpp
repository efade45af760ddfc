/*
 * Checks what finishing the game changes. Constructing the scene already counts the clear, sets
 * the unlocks, picks the message and layout, and saves; update() only runs the layout and asks for
 * the title when it ends. The host fake holds the progress and counts saves, while the engine fake
 * records strings, layouts and draws.
 */
#include "scenes/scene_ending.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fake_scene_engine.h"
#include "support/fake_scene_host.h"

namespace {

// A layout that runs for a set number of updates, and the input the scene passed each frame.
class EndingHost : public testsupport::FakeSceneHost {
public:
    // The increment comes first, so with layoutFrames = 4 the calls give true, true, true, false.
    // Later calls keep returning false and keep being counted.
    bool updateQiv() override { return ++qivUpdates < layoutFrames; }
    int layoutFrames = 3;
    int qivUpdates = 0;
};

class SceneEndingTest : public testing::Test {
protected:
    void clear(int character, int difficulty) {
        host.play.currentRecord.mode = 0;
        host.play.currentRecord.character[0] = static_cast<int8_t>(character);
        host.play.currentRecord.difficulty = static_cast<int8_t>(difficulty);
        host.play.currentRecord.stage = 5;
        // The scene is built and destroyed at once, without an update, since a clear is fully
        // recorded by the constructor. Progress stays in host, so repeated calls in one test add
        // up.
        SceneEnding ending(host, engine);
    }

    EndingHost host;
    testsupport::FakeSceneEngine engine;
};

TEST_F(SceneEndingTest, TheFirstClearUnlocksTheSecondProtagonistAndIsSavedAtOnce) {
    ProgressRecord& p = host.play.progress;
    ASSERT_EQ(p.backdropIndex(), 0);
    clear(0, 1);
    EXPECT_EQ(p.clearCount[0][1], 1);
    EXPECT_EQ(p.heroUnlocked, 1u);
    EXPECT_EQ(p.extraUnlocked, 0u) << "Normal unlocks no Extra";
    EXPECT_EQ(engine.strings["edMessage"], SceneEnding::kHeroMessage);
    EXPECT_EQ(engine.layouts, (std::vector<std::string>{"ed0"}));
    EXPECT_EQ(host.saves, 1);
    EXPECT_EQ(p.backdropIndex(), 1) << "the next title shows the next backdrop";

    // the same character and difficulty again: 2 in that cell, and no message
    clear(0, 1);
    EXPECT_EQ(p.clearCount[0][1], 2);
    // The string is set to empty, not left as it was; otherwise the unlock message would show
    // again on a repeated clear.
    EXPECT_EQ(engine.strings["edMessage"], "");
    EXPECT_EQ(host.saves, 2);
}

TEST_F(SceneEndingTest, EachCharacterHasItsEndingAndHardUnlocksExtra) {
    struct Case {
        int character, difficulty;
        const char* layout;
        uint32_t extra;
    };
    // The order matters, because all cases share one progress record. Difficulty 0 comes first,
    // while Extra is still locked; 2 unlocks it, and it must hold from then on.
    const Case cases[] = {
        {5, 0, "ed5", 0}, {0, 2, "ed0", 1}, {5, 3, "ed5", 1},  // already unlocked: stays
    };
    for (const Case& c : cases) {
        clear(c.character, c.difficulty);
        EXPECT_EQ(engine.layouts.back(), c.layout);
        EXPECT_EQ(host.play.progress.extraUnlocked, c.extra) << c.character << c.difficulty;
    }
    EXPECT_EQ(host.play.progress.clearCount[5][0], 1);
    EXPECT_EQ(host.play.progress.clearCount[0][2], 1);
    EXPECT_EQ(host.play.progress.clearCount[5][3], 1);
}

TEST_F(SceneEndingTest, AFailedSaveKeepsTheClearInMemory) {
    // A save that fails must not undo the clear: the count and the unlock stay valid for the rest
    // of the session.
    host.saveSucceeds = false;
    clear(0, 0);
    EXPECT_EQ(host.play.progress.clearCount[0][0], 1);
    EXPECT_EQ(host.play.progress.heroUnlocked, 1u);
}

TEST_F(SceneEndingTest, CountsStopAtTheirCeilingAndBadRecordsIndexNothingOutside) {
    host.play.progress.clearCount[0][0] = ProgressRecord::kMaxClearCount;
    clear(0, 0);
    EXPECT_EQ(host.play.progress.clearCount[0][0], ProgressRecord::kMaxClearCount);
    // 13 counts in row 3, and difficulty -1 falls into column 0.
    clear(13, -1);  // a palette variant counts for its character
    EXPECT_EQ(host.play.progress.clearCount[3][0], 1);
    clear(-3, 9);
    // Character -3 is treated as 0, which the layout "ed0" confirms, and cell [0][0] stays at its
    // ceiling.
    EXPECT_EQ(host.play.progress.clearCount[0][0], ProgressRecord::kMaxClearCount);
    EXPECT_EQ(engine.layouts.back(), "ed0");
}

TEST_F(SceneEndingTest, TheTitleFollowsOnceTheLayoutHasEnded) {
    host.play.currentRecord.stage = 5;
    SceneEnding ending(host, engine);
    // This is set after construction but before the first update, which is when the count begins.
    host.layoutFrames = 4;
    for (int f = 1; f <= 6; ++f) {
        ending.update();
        ending.draw();
        // The fourth update sees the layout end and asks for the title. Updates 5 and 6 see it
        // ended as well and must not ask again.
        const size_t asked = f < 4 ? 0 : 1;
        EXPECT_EQ(host.sceneChanges.size(), asked) << f;
    }
    EXPECT_EQ(host.sceneChanges[0], (std::pair<int, bool>{1, true}));
    EXPECT_EQ(host.qivUpdates, 6) << "the layout gets every frame, also after its end";
    EXPECT_EQ(engine.draws, 6);
}

}  // namespace
