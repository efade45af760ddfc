/*
 * Runs the record screens as coroutines, one fake UI frame at a time, and checks what a player
 * would see and what ends up in memory and on disk. The tests fill the current record and usually
 * a small temp.dat, set a coroutine task, and feed it button presses. Each frame hands the input
 * to the host, resumes the coroutine and notes any new prompt text. Afterwards the tests compare
 * prompts, score tables, replay headers, captions and files. The fixture's menus, host and folder
 * are shared by the cases of a table-driven test, so each loop resets the state its checks depend
 * on.
 */
#include "scenes/record_dialog.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/coroutine.h"
#include "core/my_file.h"
#include "gfx/sprite_batch.h"
#include "scenes/name_entry.h"
#include "scenes/record_text.h"
#include "scenes/replay_file.h"
#include "scenes/save_file.h"
#include "scenes/ui_host.h"
#include "support/fake_title_frame.h"
#include "support/file_size_limit.h"

namespace {

namespace fs = std::filesystem;

constexpr int kP1 = 0;
constexpr int kP2 = 1;
constexpr int64_t kNow = 1234567890;  // 2009-02-13 23:31:30 UTC

const char* kRankHint = "すごい記録たちの仲間入りをしました！！";
const char* kQuestion = "プレイデータを記録しますか？";
const char* kSlotHint = "記録するスロットを選択してください。";
const char* kNameHint = "お名前を教えてください";

using Frame = testsupport::FakeTitleFrame;

// Reads the file raw, without any key. A file that cannot be opened gives an empty vector, so size
// checks should come before any indexing.
std::vector<uint8_t> bytesOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// A press as the script gives it: (player, button), or a letter to type on the name grid.
struct Key {
    int player;
    int button;
};

class RecordDialogTest : public testing::Test {
protected:
    void SetUp() override {
        // The expected lines contain local time, 23:31 for kNow, so the zone must be set before
        // anything is formatted; tzset makes the C library pick up the change.
        setenv("TZ", "UTC", 1);
        tzset();
        // Cleared before use as well as in TearDown, because a run that was killed may have left
        // replays here, and a leftover file would upset the checks for existence.
        fs::remove_all(folder);
        fs::create_directories(folder);
        // One text line per list row, 24 pixels apart: row 0 is at y 128 and row 9 at 344. The
        // width of 40 glyphs is exactly the length of a formatted replay or ranking line.
        for (int i = 0; i < 10; ++i) {
            auto* line = new SpriteText(&batch, 40, glyphCellSmall, false, 0);
            line->setPos(Fixed::fromInt(330), Fixed::fromInt(128 + 24 * i));
            lineMenu.add(line);
        }
        lineMenu.init(3, kButtonUp, kButtonDown, 0);
        lineMenu.createCursor(&batch);
        lineMenu.select(0, true);
        // Item 0 is yes and item 1 is no. The key scripts rely on this order: SHOT alone answers
        // yes, Right then SHOT answers no.
        for (int i = 0; i < 2; ++i) {
            auto* item = new Sprite(&batch);
            item->set(Fixed::fromInt(280 + 80 * i), Fixed::fromInt(240), 64, 36,
                      UvRect::fromPixels(512, 288 + 64 * i, 168, 64, 36), false);
            yesNo.add(item);
        }
        yesNo.init(3, kButtonLeft, kButtonRight, 0);
        yesNo.createCursor(&batch);
        // The six pictures lie three to a row in the texture: item 4 takes i % 3 = 1 and i / 3 =
        // 1, so its corner is at 160, 328.
        for (int i = 0; i < 6; ++i) {
            auto* item = new Sprite(&batch);
            item->set(Fixed::fromInt(320), Fixed::fromInt(119 + 48 * i), 160, 56,
                      UvRect::fromPixels(512, 160 * (i % 3), 272 + 56 * (i / 3), 160, 56), false);
            stageMenu.add(item);
        }
        stageMenu.init(3, kButtonUp, kButtonDown, 0);
        stageMenu.createCursor(&batch);
        // A fixed clock makes the time stamped on the record, and so every printed date,
        // predictable.
        screens.clock = [] { return kNow; };
        host.play.scoreTables = defaultSaveData().scoreTables;
    }
    void TearDown() override { fs::remove_all(folder); }

    // temp.dat of a live game that played stages 1..n.
    void recordGame(int stages) {
        // Each block holds a count of 4 followed by four bytes. The first byte is the stage
        // number, so blocks of different stages differ and a mix-up would show in a byte
        // comparison.
        MyFile f;
        ASSERT_TRUE(startRunningRecord(&f, folder + "/temp.dat"));
        for (int s = 1; s <= stages; ++s) {
            beginStageBlock(&f, s);
            f.writeInt(4);
            const uint8_t frames[4] = {uint8_t(s), 0x10, 0x20, 0x80};
            f.write(frames, 4);
        }
    }
    // Fills the current record as a finished story would leave it. Only the entry of the last
    // stage gets the score; finalScore is left to the dialog to work out.
    void story(int64_t score, int stage = 3) {
        PlayRecord& r = host.play.currentRecord;
        r = PlayRecord{};
        r.mode = 0;
        r.difficulty = 1;
        r.level = 20;
        r.character[1] = 1;
        r.stage = static_cast<int8_t>(stage);
        r.lives[0] = 7;
        r.stageScore[stage] = score;
        // Nine bytes are the eight letters and the closing zero. The stale name is there so that a
        // test which later reads the typed name knows the dialog has replaced it.
        std::memcpy(r.name, "LEFTOVER", 9);
    }

    // The host must see the input before the coroutine resumes, or the screen would react a frame
    // late. A prompt is stored only when it is not empty and differs from the last one stored, so
    // a text that stays up for many frames, or blanks and returns unchanged, counts once.
    void frame(std::initializer_list<std::pair<int, int>> keys = {}) {
        host.frame(keys);
        co.resume();
        const std::string& h = host.hints[0];
        if (!h.empty() && (prompts.empty() || prompts.back() != h)) prompts.push_back(h);
    }
    // A press, then frames enough for any fade it starts to finish.
    void press(Key k) {
        frame({{k.player, k.button}});
        for (int f = 0; f < 32; ++f) frame();
    }
    // Types the letters on the name grid from its first cell, then the end button.
    void typeName(const char* letters) {
        // Tracks the cursor by itself, so it is right only if the grid has just opened on its
        // first cell. Each cell is a character code less 32, in rows of 32: 'A' is 65 - 32 = 33,
        // row 1, column 1, reached by one Down and one Right. Going back wraps: from 'K' in column
        // 11 to 'A' in column 1 takes 22 Right presses.
        int row = 0, column = 0;  // the grid wraps in both directions, as the cursor does
        for (const char* c = letters; *c; ++c) {
            const int want = *c - 32;
            for (; row != want / 32; row = (row + 1) % 4) press({kP1, kButtonDown});
            for (; column != want % 32; column = (column + 1) % 32) press({kP1, kButtonRight});
            press({kP1, kButtonShot});
        }
        for (; row != 3; row = (row + 1) % 4) press({kP1, kButtonDown});
        // In the bottom row, a cursor in column 16 or beyond needs one Left before SHOT ends the
        // entry. After 'Z' it is in column 26 and Left is pressed; after 'B', in column 2, it is
        // not.
        if (column >= 16) press({kP1, kButtonLeft});
        press({kP1, kButtonShot});
    }
    // The idle frames let the first prompt appear and be noted before any key is sent.
    void start() {
        co.setTask([this](Corocont& c) { return screens.runRecordDialog(c); });
        for (int f = 0; f < 40; ++f) frame();
    }
    // The limit of 200 frames turns a dialog that never ends into a failed assertion instead of a
    // hang.
    void finish() {
        for (int f = 0; f < 200 && !co.isDone(); ++f) frame();
        ASSERT_TRUE(co.isDone());
    }

    // The test's name is part of the path, so tests running side by side do not share temp.dat or
    // replays.
    std::string folder = testing::TempDir() + "record_dialog_" +
                         testing::UnitTest::GetInstance()->current_test_info()->name();
    scenetest::UiHost host;
    Frame look;
    SpriteBatch batch{2048, 6144};
    Menu<SpriteText> lineMenu{host};
    Menu<Sprite> yesNo{host};
    Sprite arrowLeft{&batch};
    Sprite arrowRight{&batch};
    NameEntry nameEntry{host, &batch};
    Menu<Sprite> stageMenu{host};
    // Built from the members above, which C++ initialises in declaration order; keep it below
    // them.
    RecordScreens screens{
        {host, look, lineMenu, yesNo, {&arrowLeft, &arrowRight}, nameEntry, stageMenu}, folder};
    Coroutine co{262144};
    // Distinct successive texts of the first hint line, in the order seen. It is not cleared by
    // start(), so a test with several cases clears it itself.
    std::vector<std::string> prompts;
};

// What a story game that ranks sees: its name for the table, then the question, then (yes) the
// slot list and the replay's name.
TEST_F(RecordDialogTest, TheDialogAsksNameThenYesThenSlot) {
    struct Case {
        const char* what;
        int mode;
        int64_t score;
        std::vector<Key> beforeSlot;  // from the question on
        bool saves;
        std::vector<std::string> prompts;
    };
    const std::vector<Key> yes = {{kP1, kButtonShot}};
    const std::vector<Key> no = {{kP1, kButtonRight}, {kP1, kButtonShot}};
    // The second case scores 100000, level with the table's last entry, and so must go straight to
    // the question without asking a name for the ranking.
    const Case cases[] = {
        {"ranking story, yes", 0, 2000000, yes, true, {kRankHint, kQuestion, kSlotHint, kNameHint}},
        {"story that does not rank, yes", 0, 100000, yes, true, {kQuestion, kSlotHint, kNameHint}},
        {"practice, yes", 2, 2000000, yes, true, {kQuestion, kSlotHint, kNameHint}},
        {"versus, no", 1, 2000000, no, false, {kQuestion}},
        {"BOMB moves to no without leaving, SHOT then leaves",
         0,
         0,
         {{kP2, kButtonBomb}, {kP1, kButtonShot}},
         false,
         {kQuestion}},
        {"yes, then backing out of the list asks again",
         2,
         5,
         {{kP1, kButtonShot}, {kP1, kButtonBomb}, {kP1, kButtonRight}, {kP1, kButtonShot}},
         false,
         {kQuestion, kSlotHint, kQuestion}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        recordGame(3);
        story(c.score);
        host.play.currentRecord.mode = static_cast<uint8_t>(c.mode);
        // For a story the final score starts at -1, so the later check passes only if the dialog
        // copies it from stageScore. The other modes bring their own final score.
        host.play.currentRecord.finalScore = c.mode == 0 ? -1 : c.score;
        host.play.replayHeaders = {};
        host.play.scoreTables = defaultSaveData().scoreTables;
        prompts.clear();
        start();
        // Only a ranking story opens the grid before the question. Typing here in other cases
        // would send the presses to the yes/no menu.
        if (c.mode == 0 && c.score > 100000) typeName("AB");
        for (const Key& k : c.beforeSlot) press(k);
        if (c.saves) {
            press({kP1, kButtonShot});  // slot 1
            // The second name entry of a ranking story: typeName again counts from the first cell,
            // so the grid must reopen there rather than where "AB" ended.
            typeName("Z");
        }
        finish();
        EXPECT_EQ(prompts, c.prompts);
        // A header with stage 0 means an empty slot, so header and file must agree on whether a
        // save took place.
        EXPECT_EQ(host.play.replayHeaders[0].stage != 0, c.saves);
        EXPECT_EQ(fs::exists(replayPath(folder, 0)), c.saves);
        fs::remove_all(folder + "/replay");
        const PlayRecord& r = host.play.currentRecord;
        EXPECT_EQ(r.time, kNow);
        EXPECT_EQ(r.finalScore, c.score) << "a story takes its score from the last stage";
        const ScoreTable& t = host.play.scoreTables[0];
        if (c.mode == 0 && c.score > 100000) {
            EXPECT_STREQ(t[0].name, "AB      ");
            EXPECT_EQ(t[0].finalScore, c.score);
            // The previous best, 1000000, has moved down one place.
            EXPECT_EQ(t[1].finalScore, 1000000);
        } else {
            EXPECT_EQ(t, defaultSaveData().scoreTables[0]) << "no table changes";
        }
    }
}

// A story played with a test switch is not ranked however high it scores (a switched replay
// only plays back and never reaches this dialog); its replay is kept with the switch.
TEST_F(RecordDialogTest, AGameWithATestSwitchIsNotRanked) {
    // Tries each switch alone and then both, since either one must be enough to keep the game out
    // of the table.
    for (int bits : {PlayRecord::kSwitchUnhittable, PlayRecord::kSwitchSkipDialogue,
                     PlayRecord::kSwitchUnhittable | PlayRecord::kSwitchSkipDialogue}) {
        SCOPED_TRACE(bits);
        recordGame(3);
        // Five times the default table's best score, so without the switch this game would take
        // first place.
        story(5000000);
        host.play.currentRecord.continues[PlayRecord::kSwitchesEntry] = static_cast<int16_t>(bits);
        host.play.replayHeaders = {};
        host.play.scoreTables = defaultSaveData().scoreTables;
        host.saves = 0;
        prompts.clear();
        start();
        press({kP1, kButtonShot});  // yes
        press({kP1, kButtonShot});  // slot 1
        // The only name typed is the replay's; a ranking prompt would have come before the
        // question and shifted all these presses.
        typeName("Z");
        finish();
        EXPECT_EQ(prompts, (std::vector<std::string>{kQuestion, kSlotHint, kNameHint}));
        EXPECT_EQ(host.play.scoreTables, defaultSaveData().scoreTables);
        EXPECT_EQ(host.saves, 0);
        EXPECT_EQ(host.play.replayHeaders[0].switches(), bits);
        fs::remove_all(folder + "/replay");
    }
}

// The new score belongs at index 3: index 2 already holds 800000 and stays ahead. Entries 3 to 8
// move down, so the last becomes 200000 and the old 100000 drops out. The replay is declined, so
// the one save counted is for the table alone.
TEST_F(RecordDialogTest, ATableEntryGoesBelowEqualScoresAndIsSavedAtOnce) {
    recordGame(1);
    story(800000);  // equal to entry 2
    start();
    typeName("KAI");
    press({kP1, kButtonRight});
    press({kP1, kButtonShot});
    finish();
    const ScoreTable& t = host.play.scoreTables[0];
    EXPECT_EQ(t[2].finalScore, 800000);
    EXPECT_STREQ(t[2].name, "--------");
    EXPECT_STREQ(t[3].name, "KAI     ");
    EXPECT_EQ(t[9].finalScore, 200000);
    EXPECT_EQ(host.saves, 1);
    char line[64];
    // The rank passed in counts from zero: 3 prints as "4th."
    formatRankingLine(line, sizeof line, 3, t[3]);
    EXPECT_STREQ(line, " 4th. KAI          800000 09/02/13 23:31");
}

// Check 6 and the reading side of check 7: after a game the dialog saves slot 1; the file is
// the game's record over temp.dat, and a cold re-read of the folder lists it.
TEST_F(RecordDialogTest, TheSavedReplayIsTheRecordOverTheRunningRecord) {
    recordGame(3);
    story(100000);              // equal to the table's last entry: no name for the table
    lineMenu.select(-1, true);  // as a visit to the ranking leaves it
    start();
    press({kP1, kButtonShot});  // yes
    press({kP1, kButtonShot});  // slot 1
    typeName("A");
    finish();

    const PlayRecord& record = host.play.currentRecord;
    EXPECT_STREQ(record.name, "A       ");
    const auto file = bytesOf(replayPath(folder, 0));
    const auto temp = bytesOf(folder + "/temp.dat");
    // The replay puts 150 bytes in front of temp.dat's content. Asserted first, because the
    // offsets and lengths below are worked out from it.
    ASSERT_EQ(file.size(), 150 + temp.size());
    EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "RPF1");
    MyFile f;
    ASSERT_TRUE(f.open(replayPath(folder, 0).c_str(), "rb"));
    ASSERT_TRUE(f.matchString("RPF1"));
    // The four letters at the start are stored plainly, so the key is set only after they are
    // matched. The reads that follow continue from one another: checksum, record, stage offsets,
    // then blocks.
    f.setKey(kReplayKey);
    EXPECT_TRUE(f.verifyChecksum());
    uint8_t head[PlayRecord::kSize];
    ASSERT_EQ(f.read(head, PlayRecord::kSize), PlayRecord::kSize);
    EXPECT_EQ(PlayRecord::decode(head), record);
    // The table has eight 4-byte offsets, one per stage. They count from the start of the file, so
    // each must grow by the 150 bytes now in front.
    for (int s = 0; s < 8; ++s) {
        int32_t inTemp = 0;
        std::memcpy(&inTemp, temp.data() + 4 * s, 4);
        EXPECT_EQ(f.readInt(), inTemp + 150) << s;  // unplayed stages hold 150
    }
    // Less the 32 bytes of the offset table just read. What remains must equal temp.dat's blocks
    // byte for byte.
    std::vector<uint8_t> rest(temp.size() - 32);
    ASSERT_EQ(f.read(rest.data(), static_cast<int>(rest.size())), static_cast<int>(rest.size()));
    EXPECT_TRUE(std::equal(rest.begin(), rest.end(), temp.begin() + 32));

    // Starts from empty headers, so whatever it holds afterwards came from the disk and not from
    // the list the dialog updated in memory.
    ReplayHeaders cold{};
    readReplayHeaders(folder, &cold);
    EXPECT_EQ(cold[0], record);
    char text[256];
    formatReplaySlotLine(text, sizeof text, 0, cold[0]);
    EXPECT_STREQ(text, "01 ST A            100000 09/02/13 23:31");
    describeReplaySlot(text, sizeof text, cold[0]);
    EXPECT_STREQ(text, "[黒鳳蝶][Normal][シーン3まで][コンティニュー0回]");
    EXPECT_EQ(cold[1].stage, 0);
}

// Check 12's file faults: a save that cannot be made says so, keeps the old file and header,
// and leaves the list open for another slot or a way back.
TEST_F(RecordDialogTest, AFailedSaveKeepsTheOldReplayAndSaysSo) {
    struct Case {
        const char* what;
        bool removeTemp;
        bool limitWrites;
        bool recordLost;  // the game could not start its own temp.dat: this one is older
    };
    const Case cases[] = {
        {"temp.dat missing", true, false, false},
        {"a write that fails", false, true, false},
        {"an earlier game's temp.dat", false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // slot 1 already holds an older replay
        recordGame(1);
        PlayRecord old;
        old.stage = 1;
        old.character[1] = 1;
        old.difficulty = 1;
        std::memcpy(old.name, "OLD", 4);
        host.play.replayHeaders = {};
        ASSERT_TRUE(saveReplay(folder, folder + "/temp.dat", 0, old, &host.play.replayHeaders));
        const auto before = bytesOf(replayPath(folder, 0));

        recordGame(3);
        if (c.removeTemp) fs::remove(folder + "/temp.dat");
        host.play.recordLost = c.recordLost;
        story(5000);
        prompts.clear();
        start();
        press({kP1, kButtonShot});  // yes
        press({kP1, kButtonShot});  // slot 1
        {
            // The new file needs at least 150 + 32 + 3 * 8 = 206 bytes, so a limit of 200 breaks
            // the write near its end, after the header and offsets have gone out. The block
            // confines the limit to the typing of the name and the save that follows; temp.dat is
            // already written.
            testsupport::FileSizeLimit limit(c.limitWrites ? 200 : RLIM_INFINITY);
            typeName("NEW");
        }
        EXPECT_FALSE(co.isDone()) << "the list stays open";
        EXPECT_EQ(host.hints[1], RecordScreens::kSaveFailed);
        EXPECT_EQ(host.hints[0], kSlotHint);
        EXPECT_EQ(host.play.replayHeaders[0], old);
        EXPECT_EQ(bytesOf(replayPath(folder, 0)), before);
        // A failed save must not leave its partial file beside the slot.
        EXPECT_FALSE(fs::exists(replayPath(folder, 0) + ".tmp"));
        // Leaves through the normal way out, so the coroutine has ended before the next case sets
        // a new task.
        press({kP1, kButtonBomb});  // back to the question
        press({kP1, kButtonRight});
        press({kP1, kButtonShot});  // no
        finish();
        EXPECT_EQ(prompts, (std::vector<std::string>{kQuestion, kSlotHint, kNameHint, kSlotHint,
                                                     kQuestion}));
    }
}

TEST_F(RecordDialogTest, TheRankingSwitchesProtagonistsOnlyOnceUnlocked) {
    host.play.scoreTables[5][0].finalScore = 5555555;
    struct Case {
        uint32_t unlocked;
        std::vector<std::string> headings;
    };
    const Case cases[] = {
        {0, {"黒鳳蝶のスコアランキングです。"}},
        {1,
         {"黒鳳蝶のスコアランキングです。", "黒揚羽蝶のスコアランキングです。",
          "黒鳳蝶のスコアランキングです。"}},
    };
    for (const Case& c : cases) {
        host.play.progress.heroUnlocked = c.unlocked;
        prompts.clear();
        int shown = -1;
        // The task refers to the local variable shown, so it has to end inside this round;
        // finish() below sees to that.
        co.setTask([&](Corocont& k) { return shown = screens.runRanking(k, 0); });
        for (int f = 0; f < 30; ++f) frame();
        EXPECT_EQ(look.caption, RecordScreens::kRankingCaption);
        char first[64];
        formatRankingLine(first, sizeof first, 0, host.play.scoreTables[0][0]);
        // Throws away the sounds made while opening, so the next check sees only those of the Left
        // press.
        host.takeSounds();
        press({kP2, kButtonLeft});
        EXPECT_EQ(host.takeSounds(), (std::vector<int>{45})) << "the move sound, also for 0";
        // Undoes the Left, so an unlocked game shows three headings. In a locked one the heading
        // never changes and is noted once.
        press({kP1, kButtonRight});
        press({kP1, kButtonShot});  // SHOT does nothing here
        EXPECT_FALSE(co.isDone());
        press({kP1, kButtonBomb});
        finish();
        EXPECT_EQ(shown, 0);
        EXPECT_EQ(prompts, c.headings);
        // On leaving, the screen must clear what it put up: heading, caption and text lines, which
        // other screens also use.
        EXPECT_EQ(host.hints[0], "");
        EXPECT_EQ(look.caption, -1);
        EXPECT_FALSE(lineMenu.item(0)->glyph(0)->isShown());
    }
}

// Check 7's other half: a slot chosen from the list starts the game scene as its replay.
TEST_F(RecordDialogTest, TheReplayListStartsTheChosenReplay) {
    // Two replays with the same name but different mode and stage: the story is asked for a stage,
    // the practice starts at once with its own.
    PlayRecord story;
    story.stage = 3;
    story.character[1] = 1;
    story.difficulty = 2;
    std::memcpy(story.name, "ST", 3);
    PlayRecord practice = story;
    practice.mode = 2;
    practice.stage = 2;
    struct Case {
        const char* what;
        int openAt;  // replaySlot before
        std::vector<Key> keys;
        int slot;       // replaySlot after
        int stage;      // of the record handed to the game, 0: no game
        int modeEntry;  // -1 unless backed out
    };
    // Slots count from zero, ten to a page: 11 is the second line of page 1, and 40 the first line
    // of page 4. After a cancel, replaySlot still follows the cursor, as the second case shows by
    // ending on 12.
    const Case cases[] = {
        {"practice from the slot last replayed", 11, {{kP1, kButtonShot}}, 11, 2, -1},
        {"an empty slot does nothing; cancel keeps the cursor",
         11,
         {{kP1, kButtonDown}, {kP1, kButtonShot}, {kP1, kButtonBomb}},
         12,
         0,
         3},
        {"a story asks the stage: the third",
         20,
         {{kP1, kButtonShot}, {kP1, kButtonUp}, {kP1, kButtonShot}},
         20,
         3,
         -1},
        {"backing out of the stage returns to the list",
         20,
         {{kP1, kButtonShot}, {kP1, kButtonBomb}, {kP2, kButtonBomb}},
         20,
         0,
         3},
        {"LEFT on page 0 shows page 4; a live set-up's -1 opens slot 1",
         -1,
         {{kP1, kButtonLeft}, {kP1, kButtonBomb}},
         40,
         0,
         3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        host.play.replayHeaders = {};
        host.play.replayHeaders[11] = practice;
        host.play.replayHeaders[20] = story;
        host.play.replaySlot = c.openAt;
        host.play.currentRecord = PlayRecord{};
        host.sceneChanges.clear();
        look.modeEntry = -1;
        // Also replaces the coroutine of an earlier case that started a game, which is still
        // waiting at this point.
        co.setTask([this](Corocont& k) { return screens.runReplaySelect(k); });
        for (int f = 0; f < 30; ++f) frame();
        EXPECT_EQ(look.caption, RecordScreens::kReplayCaption);
        for (const Key& k : c.keys) press(k);
        EXPECT_EQ(host.play.replaySlot, c.slot);
        EXPECT_EQ(look.modeEntry, c.modeEntry);
        if (c.stage > 0) {
            ASSERT_EQ(host.sceneChanges.size(), 1u);
            EXPECT_EQ(host.sceneChanges[0], (std::pair<int, bool>{2, true}));
            EXPECT_STREQ(host.play.currentRecord.name, "ST");
            EXPECT_EQ(host.play.currentRecord.stage, c.stage);
            // After asking for the scene change the coroutine stays suspended, so the menu does
            // not run on while the game takes over.
            EXPECT_FALSE(co.isDone()) << "waits to be replaced";
        } else {
            EXPECT_TRUE(host.sceneChanges.empty());
            EXPECT_TRUE(co.isDone());
        }
    }
}

}  // namespace
