/*
 * Drives the title scene frame by frame through a fake host and a fake scene engine, then checks
 * what a player would see and hear and what the scene leaves behind for the game. The fixture
 * feeds one frame of input and updates the scene once, so expected alphas, greys and positions are
 * tied to exact frame counts. The fakes log pictures, sounds, hints, music and scene changes. The
 * play state belongs to the host and outlives a title, so a test sets progress and the last record
 * before building and reads the outcome there afterwards. Set-ups that reach the game must also
 * leave a fresh temp.dat in the working directory, which is why each test runs in a folder of its
 * own.
 */
#include "scenes/scene_title.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/play_record.h"
#include "input/input_state.h"
#include "scenes/ui_host.h"
#include "support/fake_scene_engine.h"

namespace {

namespace fs = std::filesystem;

constexpr int kShot = kButtonShot;
constexpr int kBomb = kButtonBomb;
constexpr int kUp = kButtonUp;
constexpr int kDown = kButtonDown;
constexpr int kLeft = kButtonLeft;
constexpr int kRight = kButtonRight;

// The title's view of the application: UiHost's keys, sounds and hint lines, plus the pictures
// loaded, the music and the hint lines' visibility.
class TitleHost : public scenetest::UiHost {
public:
    // Logs the name and the target rectangle in call order and leaves the texture untouched. Tests
    // index into this list, so the order of the loads is part of what they check.
    void loadImageInto(Texture*, const Rect& rect, const char* name) override {
        loads.emplace_back(name, rect);
    }
    void loadBgm(const char* name) override { music = name; }
    // Counted apart from loadBgm, so a test can tell music that is loaded from music that has
    // started.
    void playBgm() override { ++musicStarts; }
    void setHintVisible(int line, bool visible) override { hintVisible[line != 0] = visible; }

    std::vector<std::pair<std::string, Rect>> loads;
    std::string music;
    int musicStarts = 0;
    bool hintVisible[2] = {false, false};
};

// Each test in a folder of its own: the title writes the running record there.
class InTempFolder {
public:
    InTempFolder() {
        // mkdtemp overwrites the six X characters in place, so the pattern has to be a writable
        // array and not a pointer to a literal.
        char pattern[] = "/tmp/velko_title_XXXXXX";
        path = mkdtemp(pattern);
        old = fs::current_path();
        // The title opens temp.dat by a relative name. Changing the working directory sends that
        // file here and keeps tests from seeing each other's.
        fs::current_path(path);
    }
    ~InTempFolder() {
        // Step out first: removing the folder while it is still the working directory would leave
        // the process in a directory that no longer exists.
        fs::current_path(old);
        fs::remove_all(path);
    }
    fs::path path;
    fs::path old;
};

// Reads the raw bytes, zeros and whitespace included. A file that cannot be opened gives an empty
// string, so comparing with 32 zero bytes also proves that the file exists.
std::string slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The first vertex stands for the whole quad in this helper and the next. greyOf reads red alone,
// which is enough while the three colour channels are equal.
int alphaOf(const Quad& q) { return q.vertexAlpha(0); }
int greyOf(const Quad& q) { return q.vertexColor(0).r; }
int xOf(const Sprite& s) { return s.x().toInt(); }
int yOf(const Sprite& s) { return s.y().toInt(); }

class TitleTest : public testing::Test {
protected:
    void build() {
        // The old title has to go before the new one is made. Plain assignment would construct the
        // new scene first and destroy the old one afterwards, and the destructor hides both hint
        // lines, so the new title would start with its hints hidden.
        title.reset();
        title = std::make_unique<SceneTitle>(host, engine);
        title->onResetDevice();
    }
    // One frame as the application runs it: input, then the scene.
    void frame(std::initializer_list<std::pair<int, int>> down = {}) {
        // Each pair is (player, button). The input comes before the update so that the scene sees
        // this frame's keys, and the empty default is a frame with nothing held down.
        host.frame(down);
        title->update();
    }
    void idle(int n) {
        for (int i = 0; i < n; ++i) frame();
    }
    // A press by player p, then frames enough for any fade to end.
    void press(int p, int button, int settle = 30) {
        // The button is down for a single frame, and the idle frames after it release it. A settle
        // of at least 1 is therefore needed before the same button can count as a new press. The
        // default of 30 outlasts the 20-frame fades.
        frame({{p, button}});
        idle(settle);
    }
    // From a fresh title: the intro and the mode menu's fade. Nothing played yet: after a
    // game the title would open on the record dialog.
    void toModeMenu() {
        // Stage 0 means that no game was played, which selects the intro. Tests that come here a
        // second time rely on this line, since a finished set-up has stored a stage of 1 or more.
        play().currentRecord.stage = 0;
        build();
        // 60 frames of brightening and 20 of fade make 80, so 90 leaves ten to spare before the
        // first key.
        idle(90);
    }
    PlayState& play() { return host.play; }
    const std::string& hint(int line) const { return host.hints[line]; }
    // Indices of the items on display, in rising order. Comparing the whole list catches an extra
    // item as well as an absent one.
    std::vector<int> shownItems(const Menu<Sprite>& menu) const {
        std::vector<int> out;
        for (int i = 0; i < menu.itemCount(); ++i) {
            if (menu.item(i)->isShown()) out.push_back(i);
        }
        return out;
    }
    std::vector<int> shownCharacters() const {
        std::vector<int> out;
        for (int i = 0; i < SceneTitle::kCharacters; ++i) {
            if (title->characterMenus().item(i)->isShown()) out.push_back(i);
        }
        return out;
    }

    // The order of these members matters. The folder comes first, so the working directory is set
    // before a title exists and is restored last. The title comes last, so it is destroyed while
    // the host and engine it refers to are still alive.
    InTempFolder folder;
    TitleHost host;
    testsupport::FakeSceneEngine engine;
    std::unique_ptr<SceneTitle> title;
};

// --------------------------------------------------------------------------------------------
// Construction, entry bodies, the mode menu

TEST_F(TitleTest, BuildingSwitchesTheLayoutLoadsTheMusicAndClearsTheHints) {
    build();
    EXPECT_EQ(host.layouts, std::vector<std::string>{"reset"});
    EXPECT_EQ(host.music, "bgm00.ogg");
    EXPECT_EQ(host.musicStarts, 0);  // loaded, not played yet
    EXPECT_EQ(hint(0), "");
    EXPECT_EQ(hint(1), "");
    EXPECT_TRUE(host.hintVisible[0]);
    EXPECT_TRUE(host.hintVisible[1]);
    EXPECT_EQ(host.hintAlpha[0], 255);
    // ASSERT and not EXPECT, because the lines below index the list and would read past its end if
    // a load were absent.
    ASSERT_EQ(host.loads.size(), 4u);
    EXPECT_EQ(host.loads[0].first, "logoTitle.png");
    EXPECT_EQ(host.loads[0].second, Rect(0, 0, 512, 384));
    EXPECT_EQ(host.loads[1].first, "backTitle00.png");
    EXPECT_EQ(host.loads[1].second, Rect(0, 0, 640, 304));
    EXPECT_EQ(host.loads[2].first, "backChara.png");
    EXPECT_EQ(host.loads[2].second, Rect(0, 400, 1024, 620));
    EXPECT_EQ(host.loads[3].first, "backTitle09.png");
    EXPECT_EQ(host.loads[3].second, Rect(640, 0, 384, 512));
    // Destroying the scene hides both hint lines, so they do not linger over whatever comes next.
    title.reset();
    EXPECT_FALSE(host.hintVisible[0]);
    EXPECT_FALSE(host.hintVisible[1]);
}

TEST_F(TitleTest, TheBackdropFollowsTheProtagonistsStoryClears) {
    // The picture number is the sum of the clears of characters 0 and 5 over the difficulties,
    // capped at 4. Repeats count: one clear at (0, 0) and two at (5, 3) give 3. Ten clears still
    // give 4, and clears by characters 1 to 4 add nothing.
    struct Case {
        std::vector<std::pair<int, int>> clears;  // (character, difficulty), one clear each
        int backdrop;
    } cases[] = {
        {{}, 0},
        {{{0, 1}}, 1},
        {{{0, 0}, {5, 3}}, 2},
        {{{0, 0}, {5, 3}, {5, 3}}, 3},
        {{{0, 2}, {0, 2}, {0, 2}, {5, 0}}, 4},
        {{{0, 0}, {0, 1}, {0, 2}, {0, 3}, {5, 0}, {5, 1}, {5, 2}, {5, 3}, {0, 0}, {5, 0}}, 4},
        {{{1, 0}, {2, 1}, {3, 2}, {4, 3}}, 0},  // only the two protagonists count
    };
    for (const Case& c : cases) {
        // Start from blank progress, or the clears of the previous case would add to this one.
        host.play.progress = ProgressRecord{};
        for (auto [character, difficulty] : c.clears) {
            ++host.play.progress.clearCount[character][difficulty];
        }
        // Drop the previous build's loads so that index 1 is this build's backdrop.
        host.loads.clear();
        build();
        EXPECT_EQ(title->backdropIndex(), c.backdrop);
        ASSERT_EQ(host.loads.size(), 4u);
        EXPECT_EQ(host.loads[1].first, "backTitle0" + std::to_string(c.backdrop) + ".png");
    }
}

TEST_F(TitleTest, TheIntroBrightensTheBackdropThenTheMusicAndTheModeMenuFadeIn) {
    build();
    frame();
    EXPECT_EQ(greyOf(title->backdrop()), 4);  // 255 / 60
    EXPECT_EQ(greyOf(title->footer()), 4);
    // With the first frame this makes 60 steps, 60 * 255 / 60 = 255. The music and the logo wait
    // until the brightening is over and begin on frame 61.
    idle(59);
    EXPECT_EQ(greyOf(title->backdrop()), 255);
    EXPECT_EQ(host.musicStarts, 0);
    EXPECT_FALSE(title->logo().visible());
    frame();
    EXPECT_EQ(host.musicStarts, 1);
    EXPECT_TRUE(title->logo().visible());
    EXPECT_EQ(alphaOf(title->logo()), 12);  // 255 / 20, at (8, 12)
    EXPECT_EQ(const_cast<Quad&>(title->logo()).vertex(0)->x, 8.0f);
    EXPECT_EQ(hint(1), "ストーリーモードを始めます。");
    // 19 more frames complete the 20 steps of the logo's fade: 20 * 255 / 20 = 255.
    idle(19);
    EXPECT_EQ(alphaOf(title->logo()), 255);
    EXPECT_EQ(title->modeMenu().selected(), SceneTitle::kStory);
    EXPECT_TRUE(title->versusLabel().isShown());
    EXPECT_EQ(xOf(title->versusLabel()), 254);
    // The arrows stand 36 to either side of the label: 254 - 36 = 218 and 254 + 36 = 290.
    EXPECT_EQ(xOf(title->arrow(0)), 218);
    EXPECT_EQ(xOf(title->arrow(1)), 290);
}

TEST_F(TitleTest, AfterAReplayTheTitleOpensDimmedWithTheLogoAlreadyUp) {
    play().currentRecord.stage = 2;
    // A stage above 0 says that a game was played, and a slot of 0 or more says that it was a
    // replay. Together they skip both the intro and the record dialog; a slot of -1 would bring
    // the dialog up.
    play().replaySlot = 4;
    build();
    frame();
    EXPECT_EQ(greyOf(title->backdrop()), 128);
    EXPECT_EQ(greyOf(title->footer()), 128);
    EXPECT_TRUE(title->logo().visible());
    EXPECT_EQ(alphaOf(title->logo()), 255);
    idle(60);
    EXPECT_EQ(host.musicStarts, 1);
    idle(9);
    EXPECT_EQ(greyOf(title->backdrop()), 255);  // 10 * 127 / 10 + 128
    // The footer keeps its dimmed grey while the backdrop returns to full brightness.
    EXPECT_EQ(greyOf(title->footer()), 128);
}

TEST_F(TitleTest, TheModeMenuOffersEveryEntryAndBombGoesToTheExit) {
    toModeMenu();
    EXPECT_EQ(shownItems(title->modeMenu()), (std::vector<int>{0, 1, 2, 3, 4, 5, 6}));
    // One bit per entry, seven entries, so bits 0 to 6 are set.
    EXPECT_EQ(title->modesOffered(), 0x7F);
    struct Step {
        int button;
        int selected;
        const char* hint;
    } steps[] = {
        {kDown, 1, "しっかり練習モードを始めます。"},
        {kDown, 2, "ドンパチ対戦モードを始めます。←→で相手を指定してください。"},
        {kDown, 3, "過去のプレイデータをリプレイします。"},
        {kDown, 4, "ランクインした記録を見ます。"},
        {kDown, 5, "ゲーム中の音楽を堪能します。"},
        {kDown, 6, "出口はこちら。お疲れさまでした。"},
    };
    for (const Step& s : steps) {
        press(1, s.button, 2);  // either player steers it
        EXPECT_EQ(title->modeMenu().selected(), s.selected);
        EXPECT_EQ(hint(1), s.hint);
    }
    press(0, kUp, 2);
    press(0, kUp, 2);
    EXPECT_EQ(title->modeMenu().selected(), 4);
    // Six downs and two ups, each with the move sound, from either player.
    EXPECT_EQ(host.takeSounds(), std::vector<int>(8, 45));
    // Bomb in the mode menu is not a quit: it moves the selection to the exit with the cancel
    // sound. The shot that follows is what raises the quit count.
    press(0, kBomb);
    EXPECT_EQ(title->modeMenu().selected(), SceneTitle::kExit);
    EXPECT_EQ(hint(1), "出口はこちら。お疲れさまでした。");
    EXPECT_EQ(host.takeSounds(), std::vector<int>{47});
    EXPECT_EQ(host.quits, 0);
    press(0, kShot);
    EXPECT_EQ(host.takeSounds(), std::vector<int>{46});
    EXPECT_EQ(host.quits, 1);
    EXPECT_TRUE(host.sceneChanges.empty());
}

TEST_F(TitleTest, WithoutASceneEngineTheSoundRoomIsShownButNotOffered) {
    SceneTitle bare(host);
    // The sound room is entry 5 of the menu, so the mask is 0x7F without 0x20, which is 0x5F. The
    // other six entries need no scene engine.
    EXPECT_EQ(bare.modesOffered(), 0x7F & ~(1 << SceneTitle::kSoundRoom));
}

TEST_F(TitleTest, TheReplayRankingAndSoundRoomEntriesOpenTheirScreensAndComeBack) {
    struct Case {
        int entry;
        const char* hint0;
    } cases[] = {
        {SceneTitle::kReplay, "リプレイする記録を選んでください。"},
        {SceneTitle::kRanking, "黒鳳蝶のスコアランキングです。"},
        {SceneTitle::kSoundRoom, "全12曲です。ごゆっくりどうぞ。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        toModeMenu();
        // The menu opens on entry 0, so pressing Down as many times as the entry's number lands on
        // it.
        for (int i = 0; i < c.entry; ++i) press(0, kDown, 2);
        press(0, kShot, 80);  // the sound room fills its rows first
        EXPECT_EQ(hint(0), c.hint0);
        EXPECT_TRUE(title->caption().visible());
        EXPECT_FALSE(title->modeMenu().item(0)->isShown());
        // The long settle covers the screen's own way out as well as the mode menu's fade back in.
        press(0, kBomb, 80);
        EXPECT_TRUE(title->modeMenu().item(0)->isShown());
        // The menu returns on the entry that was opened, not on the first one.
        EXPECT_EQ(title->modeMenu().selected(), c.entry);
        EXPECT_FALSE(title->caption().visible());
        EXPECT_TRUE(host.sceneChanges.empty());
    }
    // The sound room is the last case, so its layout is the last one the engine was given.
    EXPECT_EQ(engine.layouts.back(), "soundRoom");
}

TEST_F(TitleTest, AfterALiveGameTheRecordDialogComesFirstThenTheMusicAndTheModeMenu) {
    play().currentRecord.mode = 2;  // practice
    play().currentRecord.stage = 3;
    play().currentRecord.finalScore = 1234;
    // Slot -1 with a stage above 0 marks a game that was played live, which brings up the record
    // dialog before anything else.
    play().replaySlot = -1;
    build();
    frame();
    EXPECT_EQ(greyOf(title->backdrop()), 128);
    EXPECT_TRUE(title->logo().visible());
    EXPECT_EQ(alphaOf(title->logo()), 255);
    idle(25);
    EXPECT_EQ(hint(0), "プレイデータを記録しますか？");
    // The record gets its time by the moment the dialog asks, before the player has answered.
    EXPECT_NE(play().currentRecord.time, 0);
    // The music stays silent while the dialog is open and starts once it has been answered.
    EXPECT_EQ(host.musicStarts, 0);
    press(0, kBomb, 2);  // only moves to "no"
    EXPECT_EQ(host.musicStarts, 0);
    press(0, kShot, 12);
    EXPECT_EQ(host.musicStarts, 1);
    idle(30);
    EXPECT_TRUE(title->modeMenu().item(0)->isShown());
    EXPECT_EQ(greyOf(title->backdrop()), 255);
    EXPECT_EQ(play().currentRecord.finalScore, 1234);  // practice keeps the game's score
}

TEST_F(TitleTest, AfterAVersusGameTheDialogLeadsIntoTheNextVersusSetUp) {
    // The mode of the last game decides where the dialog leads. Mode 1 goes on to the versus
    // character step, while the practice game in the test above returned to the mode menu.
    play().currentRecord.mode = 1;
    play().currentRecord.stage = 1;
    play().replaySlot = -1;
    build();
    idle(25);
    press(0, kBomb, 2);
    press(0, kShot, 40);
    EXPECT_EQ(host.musicStarts, 1);
    EXPECT_EQ(hint(0), "キャラクターを選んでください。");
    // Side 1's picture is shown in the versus set-up but not in story, so it tells the two
    // character steps apart.
    EXPECT_TRUE(title->picture(1).visible());
    EXPECT_FALSE(title->modeMenu().item(0)->isShown());
}

TEST_F(TitleTest, LeftAndRightChooseTheVersusOpponentOnlyOnTheVersusEntry) {
    toModeMenu();
    // On Story the side keys do nothing: the flag stays 0 and no sound is played.
    press(0, kRight, 2);
    EXPECT_EQ(play().versusCpu, 0);
    EXPECT_TRUE(host.takeSounds().empty());
    press(0, kDown, 2);
    press(0, kDown, 2);
    // Taking the sounds empties the log, so the two move sounds expected below come from Right and
    // Left alone.
    host.takeSounds();
    // The label swaps its text by moving its texture coordinates. A changed v means the other
    // text, and the same v again means that the first one is back.
    const float v0 = title->versusLabel().vertex(0)->v;
    press(1, kRight, 2);
    EXPECT_EQ(play().versusCpu, 1);
    EXPECT_NE(title->versusLabel().vertex(0)->v, v0);  // "vs COM"
    press(0, kLeft, 2);
    EXPECT_EQ(play().versusCpu, 0);
    EXPECT_EQ(title->versusLabel().vertex(0)->v, v0);
    EXPECT_EQ(host.takeSounds(), (std::vector<int>{45, 45}));
    press(0, kRight, 2);
    // the flag lives in the play state, so the next title starts from it
    build();
    idle(90);
    EXPECT_EQ(play().versusCpu, 1);
    EXPECT_NE(title->versusLabel().vertex(0)->v, v0);
}

// --------------------------------------------------------------------------------------------
// Story and practice

TEST_F(TitleTest, StoryWithCharacterZeroOnNormalFillsTheRecordAndAsksForTheGame) {
    // Leftovers in the record, the replay slot and temp.dat are planted on purpose. The checks at
    // the end compare whole values, so anything the set-up failed to clear would show.
    play().currentRecord.finalScore = 123;  // an earlier play's leftovers
    play().currentRecord.continues[3] = 2;
    play().replaySlot = 7;
    std::ofstream("temp.dat") << "an earlier game's input";
    // The draws are handed out in order and pick the two companions, each taken modulo 4.
    host.standardDraws = {6, 11};
    toModeMenu();
    host.takeSounds();

    press(0, kShot);
    EXPECT_EQ(hint(0), "キャラクターを選んでください。");
    EXPECT_EQ(hint(1), "↑↓で変更。");
    EXPECT_TRUE(title->caption().visible());
    // Story has a single side, so the first picture is up and the second stays hidden.
    EXPECT_TRUE(title->picture(0).visible());
    EXPECT_EQ(alphaOf(title->picture(0)), 255);
    EXPECT_FALSE(title->picture(1).visible());
    EXPECT_EQ(title->characterMenus().selected(0), 0);
    EXPECT_EQ(shownCharacters(), std::vector<int>{0});
    EXPECT_EQ(yOf(*title->characterMenus().item(0)), 194);
    press(1, kDown);  // the second player's keys never reach it
    EXPECT_EQ(title->characterMenus().selected(0), 0);

    press(0, kShot);
    EXPECT_EQ(hint(0), "難易度モードを選んでください。");
    EXPECT_EQ(hint(1), "たぶん普通です。なんとなくな方はどうぞ。");
    EXPECT_EQ(title->difficultyMenu().selected(), 1);  // Normal the first time
    EXPECT_EQ(shownItems(title->difficultyMenu()), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(greyOf(title->picture(0)), 128);
    EXPECT_TRUE(title->portrait(0).isVisible());
    EXPECT_FALSE(title->characterMenus().item(0)->isShown());
    press(0, kDown, 2);
    EXPECT_EQ(hint(1), "たぶん上級者向けです。自信のある方はどうぞ。");
    press(0, kUp, 2);
    EXPECT_EQ(hint(1), "たぶん普通です。なんとなくな方はどうぞ。");
    // The second player's shot must not decide the difficulty, just as the second player's Down
    // did not move the character.
    press(1, kShot, 2);
    EXPECT_TRUE(host.sceneChanges.empty());

    press(0, kShot, 2);
    // Shot on the mode, shot on the character, Down, Up, shot on the difficulty. The second
    // player's two presses left no sound.
    EXPECT_EQ(host.takeSounds(), (std::vector<int>{46, 46, 45, 45, 46}));
    EXPECT_EQ(host.sceneChanges, (std::vector<std::pair<int, bool>>{{2, true}}));
    EXPECT_EQ(play().replaySlot, -1);
    // Starts from a default record and sets what story fills in, so the comparison also covers the
    // fields that are not named here.
    PlayRecord want;
    want.mode = 0;
    want.character[0] = 0;
    want.character[1] = 1;
    want.difficulty = 1;
    want.stage = 1;
    want.lives[0] = 7;
    want.mates[0][0] = 2;  // 6 % 4
    want.mates[0][1] = 3;  // 11 % 4
    want.mates[0][2] = -1;
    want.mates[0][3] = -1;
    EXPECT_EQ(play().currentRecord, want);
    // The old text is gone and exactly 32 zero bytes stand in its place, so the file is written
    // anew and not appended to.
    EXPECT_EQ(slurp("temp.dat"), std::string(32, '\0'));
    // it only waits now, whatever is pressed
    press(0, kShot, 60);
    EXPECT_EQ(host.sceneChanges.size(), 1u);
}

TEST_F(TitleTest, TheSecondProtagonistAndExtraAreOfferedOnlyOnceUnlocked) {
    struct Case {
        uint32_t hero, extra;
        std::vector<int> characters;
        std::vector<int> difficulties;
    } cases[] = {
        {0, 0, {0}, {0, 1, 2}},       {1, 0, {0, 5}, {0, 1, 2}}, {0, 1, {0}, {0, 1, 2, 3}},
        {1, 1, {0, 5}, {0, 1, 2, 3}}, {7, 2, {0}, {0, 1, 2}},  // a stored value other than 1
                                                               // unlocks nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.hero << " " << c.extra);
        play().progress.heroUnlocked = c.hero;
        play().progress.extraUnlocked = c.extra;
        toModeMenu();
        press(0, kShot);
        EXPECT_EQ(shownCharacters(), c.characters);
        EXPECT_EQ(yOf(*title->characterMenus().item(0)), 194);
        // The second protagonist sits 72 below the first in this menu. The versus menu places the
        // same item at 320.
        EXPECT_EQ(yOf(*title->characterMenus().item(5)), 266);
        // With two characters offered, Down goes from 0 to 5. With one it wraps round to 0, so the
        // last element of the list is the expected choice in both cases.
        press(0, kDown);
        const int chosen = c.characters.back();
        EXPECT_EQ(title->characterMenus().selected(0), chosen);
        press(0, kShot);
        EXPECT_EQ(title->portrait(0).character(), chosen);
        EXPECT_EQ(shownItems(title->difficultyMenu()), c.difficulties);
        press(0, kUp, 2);  // from Normal
        press(0, kUp, 2);  // Easy, then round to the last offered
        EXPECT_EQ(title->difficultyMenu().selected(), c.difficulties.back());
        EXPECT_EQ(hint(1), c.extra == 1 ? "たぶんおまけです。怒らない方はどうぞ。"
                                        : "たぶん上級者向けです。自信のある方はどうぞ。");
        press(0, kShot);
        ASSERT_EQ(host.sceneChanges.size(), 1u);
        EXPECT_EQ(play().currentRecord.character[0], chosen);
        EXPECT_EQ(play().currentRecord.difficulty, c.difficulties.back());
        // Each case confirms once, so the log has to be empty for the next one to count a single
        // scene change.
        host.sceneChanges.clear();
    }
}

TEST_F(TitleTest, BackingOutOfTheStoryStepsReturnsStepByStepToTheModeMenu) {
    toModeMenu();
    press(0, kShot);
    press(0, kShot);
    host.takeSounds();
    press(0, kBomb);  // difficulty back to the character
    EXPECT_EQ(host.takeSounds(), std::vector<int>{47});
    EXPECT_EQ(hint(0), "キャラクターを選んでください。");
    EXPECT_EQ(hint(1), "↑↓で変更。");
    EXPECT_FALSE(title->caption().visible());  // hidden until the next set-up
    EXPECT_EQ(greyOf(title->picture(0)), 255);
    EXPECT_FALSE(title->portrait(0).isVisible());
    EXPECT_TRUE(title->characterMenus().item(0)->isShown());
    EXPECT_FALSE(title->difficultyMenu().item(1)->isShown());

    frame({{0, kBomb}});  // character back to the mode menu, from about half alpha
    // One frame into the fade-out the alpha is at step 9 of 20. The hint line fades together with
    // the picture, so the two values agree.
    EXPECT_EQ(alphaOf(title->picture(0)), 114);  // 9 * 255 / 20
    EXPECT_EQ(host.hintAlpha[0], 114);
    idle(10);
    EXPECT_EQ(hint(0), "");
    // The text is cleared once it has faded out, and the line's alpha goes back to 255 so that the
    // next hint is readable at once.
    EXPECT_EQ(host.hintAlpha[0], 255);
    EXPECT_FALSE(title->picture(0).visible());
    idle(30);
    EXPECT_TRUE(title->modeMenu().item(0)->isShown());
    EXPECT_EQ(hint(1), "ストーリーモードを始めます。");
    EXPECT_EQ(greyOf(title->backdrop()), 255);  // 20 * 127 / 20 + 128
    EXPECT_TRUE(host.sceneChanges.empty());
}

TEST_F(TitleTest, PracticeOffersTheStagesUpToOneBeyondTheBestAndRecordsTheChosenOne) {
    // The number of stages offered is one more than the best stage, capped at five: best 0 gives
    // item 0, best 2 gives items 0 to 2, and best 5 gives no more than best 4.
    struct Case {
        int best;
        std::vector<int> stages;
    } cases[] = {
        {0, {0}},
        {2, {0, 1, 2}},
        {4, {0, 1, 2, 3, 4}},
        {5, {0, 1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.best);
        // The indices are character and difficulty. The value is set for character 0 on difficulty
        // 2, so the test has to choose Hard below for it to take effect.
        play().progress.bestStage[0][2] = c.best;
        toModeMenu();
        press(0, kDown, 2);
        press(0, kShot);
        press(0, kShot);
        EXPECT_EQ(hint(0), "難易度を選んでください。");
        press(0, kDown, 2);  // Hard
        press(0, kShot);
        EXPECT_EQ(hint(0), "練習する場面を選んでください。");
        EXPECT_EQ(hint(1), "");
        EXPECT_EQ(shownItems(title->stageMenu()), c.stages);  // never the random item
        EXPECT_EQ(title->stageMenu().selected(), 0);
        host.sceneChanges.clear();
    }
}

TEST_F(TitleTest, APracticeRecordHasTheStagesLivesAndCompanionsAndBombStepsBack) {
    play().progress.bestStage[0][2] = 2;
    // 3 % 4 = 3 and 5 % 4 = 1, the two companions expected in the record.
    host.standardDraws = {3, 5};
    toModeMenu();
    press(0, kDown, 2);
    press(0, kShot);
    press(0, kShot);
    press(0, kDown, 2);
    press(0, kShot);
    host.takeSounds();
    press(1, kBomb);  // either player steers the stage menu
    EXPECT_EQ(host.takeSounds(), std::vector<int>{47});
    EXPECT_EQ(hint(0), "難易度を選んでください。");
    EXPECT_EQ(hint(1), "たぶん上級者向けです。自信のある方はどうぞ。");
    EXPECT_FALSE(title->stageMenu().item(0)->isShown());
    // Difficulty still stands on Hard after the step back, so one shot opens the stage menu again
    // with the same three stages.
    press(0, kShot);
    // Up from item 0 wraps to the last stage offered, item 2, which is stored as stage 3.
    press(1, kUp, 2);  // round to stage 3
    EXPECT_EQ(title->stageMenu().selected(), 2);
    press(0, kShot);
    EXPECT_EQ(host.sceneChanges, (std::vector<std::pair<int, bool>>{{2, true}}));
    PlayRecord want;
    want.mode = 2;
    want.character[1] = 1;
    want.difficulty = 2;
    want.stage = 3;
    // Practice fills the row of the chosen stage and not row 0: stage 3 uses index 2 for both the
    // lives and the companions.
    want.lives[2] = 7;
    want.mates[2][0] = 3;
    want.mates[2][1] = 1;
    want.mates[2][2] = -1;
    want.mates[2][3] = -1;
    EXPECT_EQ(play().currentRecord, want);
    EXPECT_EQ(play().replaySlot, -1);
    EXPECT_EQ(slurp("temp.dat"), std::string(32, '\0'));
}

// --------------------------------------------------------------------------------------------
// Versus

class VersusTest : public TitleTest {
protected:
    // To the versus character step against the chosen opponent.
    void toVersus(bool cpu) {
        // Set before the title is built, since a new title takes its versus opponent from this
        // flag.
        play().versusCpu = cpu ? 1 : 0;
        toModeMenu();
        press(0, kDown, 2);
        press(0, kDown, 2);
        press(0, kShot);
        // Discard the sounds of getting here, so that tests see their own.
        host.takeSounds();
    }
    int visibleIcons(int side) const {
        int n = 0;
        for (int j = 0; j < SceneTitle::kLifeIcons; ++j) {
            // An icon has to be shown and fully opaque to count, so once the fades have ended the
            // result equals that side's number of lives.
            if (title->lifeIcon(side, j).isShown() && title->lifeIcon(side, j).alpha() == 255) ++n;
        }
        return n;
    }
};

TEST_F(VersusTest, TwoPlayersOnOneCharacterGiveTheSecondTheOtherColours) {
    play().progress.bestStage[0][3] = 3;  // characters 0..3, stages 1..3 and random
    PlayRecord& r = play().currentRecord;
    // Two kinds of leftovers are planted. The name, lives[4] and continues[5] must survive the
    // set-up, while continues[0], stageScore[3] and finalScore must be reset.
    std::snprintf(r.name, sizeof r.name, "KEEP");
    r.lives[4] = 3;
    r.continues[0] = 2;
    r.continues[5] = 1;
    r.stageScore[3] = 900;
    r.finalScore = 77;
    // The first two draws belong to side 0 and the next two to side 1. Modulo 4 they become 1, 2
    // and 3, 0.
    host.standardDraws = {1, 2, 3, 4};
    toVersus(false);
    EXPECT_EQ(hint(0), "キャラクターを選んでください。");
    EXPECT_EQ(hint(1), "↑↓でキャラクター変更。←→で初期ライフを変更。");
    EXPECT_EQ(shownCharacters(), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(yOf(*title->characterMenus().item(5)), 320);
    // The sides start on different characters, 0 and 1, so sharing one takes a deliberate move.
    EXPECT_EQ(title->characterMenus().selected(0), 0);
    EXPECT_EQ(title->characterMenus().selected(1), 1);
    EXPECT_EQ(visibleIcons(0), 5);
    EXPECT_EQ(visibleIcons(1), 5);
    EXPECT_TRUE(title->lifePanel(1).isShown());

    // lives stay within 1..7, each press with the move sound
    for (int i = 0; i < 5; ++i) press(0, kLeft, 1);
    press(0, kRight, 1);
    // Side 1 goes 6, 7 and stays at 7. The press that changes nothing still sounds, so the log
    // holds 5 + 1 + 3 = 9 entries.
    for (int i = 0; i < 3; ++i) press(1, kRight, 1);
    EXPECT_EQ(host.takeSounds(), std::vector<int>(9, 45));
    EXPECT_EQ(r.lives[0], 2);
    EXPECT_EQ(r.lives[1], 7);
    EXPECT_EQ(visibleIcons(0), 2);
    EXPECT_EQ(visibleIcons(1), 7);

    // Side 1 moves from 1 to 0, onto the character that side 0 holds.
    press(1, kUp, 2);
    EXPECT_EQ(title->characterMenus().selected(1), 0);
    press(0, kShot);
    EXPECT_EQ(greyOf(title->picture(0)), 128);
    EXPECT_TRUE(title->portrait(0).isVisible());
    press(0, kDown, 2);  // a decided side holds its choice
    EXPECT_EQ(title->characterMenus().selected(0), 0);
    press(1, kShot);
    EXPECT_EQ(r.character[0], 0);
    // When both sides take the same character, the second is stored with 10 added: 0 becomes 10
    // here, and 3 becomes 13 in the test against the computer. The portrait uses the raised number
    // too.
    EXPECT_EQ(r.character[1], 10);
    EXPECT_EQ(title->portrait(1).character(), 10);
    EXPECT_EQ(hint(0), "撃ち合いの場所を選んでください。");
    EXPECT_EQ(hint(1), "");
    // Items 0 to 2 are stages 1 to 3, and item 5 is the random one. The gap stands for the stages
    // not yet reached.
    EXPECT_EQ(shownItems(title->stageMenu()), (std::vector<int>{0, 1, 2, 5}));
    // Down from item 0 to item 1, stored as stage 2. The second player can steer this step as
    // well.
    press(1, kDown, 2);
    press(1, kShot);

    EXPECT_EQ(host.sceneChanges, (std::vector<std::pair<int, bool>>{{2, true}}));
    EXPECT_EQ(play().replaySlot, -1);
    EXPECT_EQ(r.mode, 1);
    EXPECT_EQ(r.stage, 2);
    EXPECT_EQ(r.level, 5);
    EXPECT_EQ(r.difficulty, 5);
    const int8_t row0[4] = {1, 2, -1, -1};
    const int8_t row1[4] = {3, 0, -1, -1};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(r.mates[0][k], row0[k]);
        EXPECT_EQ(r.mates[1][k], row1[k]);
    }
    // The versus reset covers the continues of both sides and leaves the entry at index 5 alone.
    EXPECT_EQ(r.continues[0], 0);
    EXPECT_EQ(r.continues[1], 0);
    EXPECT_EQ(r.stageScore[3], 0);
    EXPECT_EQ(r.finalScore, 0);
    // the rest of the record is as it was
    EXPECT_STREQ(r.name, "KEEP");
    EXPECT_EQ(r.lives[4], 3);
    EXPECT_EQ(r.continues[5], 1);
    EXPECT_EQ(slurp("temp.dat"), std::string(32, '\0'));
    // Up, the two character shots, Down in the stage menu, the stage shot. Side 0's Down after its
    // decision left no sound.
    EXPECT_EQ(host.takeSounds(), (std::vector<int>{45, 46, 46, 45, 46}));
}

TEST_F(VersusTest, AgainstTheComputerTheFirstPlayerChoosesBothSidesInTurn) {
    play().progress.bestStage[0][1] = 4;  // characters 0..4, stages 1..4 and random
    // The random stage takes the first draw and the companions take the four after it, so the
    // order of this list matters.
    host.standardDraws = {6, 0, 1, 2, 3};
    toVersus(true);
    EXPECT_EQ(shownCharacters(), (std::vector<int>{0, 1, 2, 3, 4}));
    press(1, kDown, 2);  // nobody steers the computer's side yet
    press(1, kRight, 2);
    EXPECT_EQ(title->characterMenus().selected(1), 1);
    EXPECT_EQ(play().currentRecord.lives[1], 5);
    // Side 0 moves from 0 to 3, and the shot then hands the first player's keys over to side 1.
    for (int i = 0; i < 3; ++i) press(0, kDown, 2);
    press(0, kShot);
    EXPECT_EQ(title->characterMenus().selected(0), 3);
    // the first player now steers side 1, lives included
    press(0, kDown, 2);
    press(0, kDown, 2);
    press(0, kRight, 2);
    EXPECT_EQ(title->characterMenus().selected(0), 3);
    EXPECT_EQ(title->characterMenus().selected(1), 3);
    EXPECT_EQ(play().currentRecord.lives[0], 5);
    EXPECT_EQ(play().currentRecord.lives[1], 6);
    press(0, kShot);
    EXPECT_EQ(play().currentRecord.character[0], 3);
    EXPECT_EQ(play().currentRecord.character[1], 13);
    EXPECT_EQ(shownItems(title->stageMenu()), (std::vector<int>{0, 1, 2, 3, 5}));
    // Up from item 0 wraps to the random item, which stands last in the menu.
    press(0, kUp, 2);  // round to the random item
    EXPECT_EQ(title->stageMenu().selected(), SceneTitle::kRandomStage);
    press(0, kShot);
    ASSERT_EQ(host.sceneChanges.size(), 1u);
    const PlayRecord& r = play().currentRecord;
    // The menu offers stages 1 to 4, so the draw is taken modulo 4.
    EXPECT_EQ(r.stage, 3);  // 6 % 4 + 1
    EXPECT_EQ(r.mode, 1);
    EXPECT_EQ(r.mates[0][0], 0);
    EXPECT_EQ(r.mates[0][1], 1);
    EXPECT_EQ(r.mates[1][0], 2);
    EXPECT_EQ(r.mates[1][1], 3);
    EXPECT_EQ(play().replaySlot, -1);
    EXPECT_EQ(play().versusCpu, 1);
}

TEST_F(VersusTest, WithoutProgressTheRandomStageIsOneOrTwo) {
    for (int draw : {0, 1, 2, 7}) {
        // Replaced on each turn so that the first draw is always the one for the stage. Draws 0,
        // 1, 2 and 7 give stages 1, 2, 1 and 2, so both results come up twice.
        host.standardDraws = {draw, 0, 0, 0, 0};
        toVersus(true);
        EXPECT_EQ(shownCharacters(), (std::vector<int>{0, 1, 2}));
        // Against the computer one player decides both sides, so two shots by player 0 reach the
        // stage menu.
        press(0, kShot);
        press(0, kShot);
        EXPECT_EQ(shownItems(title->stageMenu()), (std::vector<int>{0, 1, 5}));
        press(0, kUp, 2);
        press(0, kShot);
        EXPECT_EQ(play().currentRecord.stage, draw % 2 + 1);
        host.sceneChanges.clear();
    }
}

TEST_F(VersusTest, BackingOutUndoesADecisionThenTheStageThenTheWholeSetUp) {
    toVersus(false);
    press(0, kShot);
    press(1, kBomb);  // side 1 had not decided: its cancel leaves, whatever side 0 did
    EXPECT_FALSE(title->picture(1).visible());
    EXPECT_EQ(title->modeMenu().selected(), SceneTitle::kVersus);
    // Builds a new title, so neither the earlier decision nor the cancel carries over into this
    // pass.
    toVersus(false);
    press(0, kShot);
    press(0, kBomb);  // side 0 takes its choice back
    EXPECT_EQ(greyOf(title->picture(0)), 255);
    EXPECT_FALSE(title->portrait(0).isVisible());
    // Side 0 can be steered again, which shows that the decision itself was undone and not just
    // its dimmed picture.
    press(0, kDown, 2);
    EXPECT_EQ(title->characterMenus().selected(0), 1);
    press(0, kShot);
    press(1, kShot);
    EXPECT_EQ(hint(0), "撃ち合いの場所を選んでください。");
    press(1, kBomb);  // the stage step back to the characters, both undecided
    EXPECT_EQ(hint(0), "キャラクターを選んでください。");
    EXPECT_EQ(hint(1), "↑↓でキャラクター変更。←→で初期ライフを変更。");
    EXPECT_FALSE(title->stageMenu().item(0)->isShown());
    EXPECT_EQ(greyOf(title->picture(0)), 255);
    EXPECT_EQ(greyOf(title->picture(1)), 255);
    EXPECT_FALSE(title->portrait(1).isVisible());
    press(1, kBomb);  // an undecided side leaves the set-up
    EXPECT_FALSE(title->picture(0).visible());
    EXPECT_FALSE(title->lifePanel(0).isShown());
    EXPECT_FALSE(title->caption().visible());
    // Leaving returns to the versus entry rather than to the top of the menu.
    EXPECT_EQ(title->modeMenu().selected(), SceneTitle::kVersus);
    EXPECT_TRUE(title->modeMenu().item(2)->isShown());
    EXPECT_EQ(hint(0), "");
    EXPECT_EQ(hint(1), "ドンパチ対戦モードを始めます。←→で相手を指定してください。");
    EXPECT_TRUE(host.sceneChanges.empty());
}

}  // namespace
