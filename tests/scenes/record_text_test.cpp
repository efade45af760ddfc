/*
 * Checks the text of the replay list, the replay descriptions and the ranking, and the rules for
 * placing a score in a table. The fixture builds small records with a fixed time and wraps each
 * formatter so that it returns a string. The expected texts are compared whole, so a change of
 * width, padding or order in any field shows up here.
 */
#include "scenes/record_text.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

namespace {

// The lists print local time: pinned so the expected texts hold on any machine.
class RecordTextTest : public testing::Test {
protected:
    void SetUp() override {
        setenv("TZ", "UTC", 1);
        tzset();
    }
    static PlayRecord record(int mode, const char* name, int64_t score) {
        PlayRecord r;
        r.mode = static_cast<uint8_t>(mode);
        r.stage = 3;
        // Copies at most one byte less than the field holds, leaving the last byte as PlayRecord
        // set it up.
        std::strncpy(r.name, name, sizeof r.name - 1);
        r.finalScore = score;
        r.time = 1234567890;  // 2009-02-13 23:31:30 UTC
        return r;
    }
    static std::string slotLine(int slot, const PlayRecord& r) {
        char text[128];
        formatReplaySlotLine(text, sizeof text, slot, r);
        return text;
    }
    static std::string rankLine(int rank, const PlayRecord& r) {
        char text[128];
        formatRankingLine(text, sizeof text, rank, r);
        return text;
    }
    static std::string described(const PlayRecord& r) {
        // Larger than the buffers for list lines, because the Japanese text takes several bytes
        // per character.
        char text[256];
        describeReplaySlot(text, sizeof text, r);
        return text;
    }
};

// The widths are 2 for the slot, 2 for the mode, 8 for the name, 10 for the score, 8 and 5 for
// date and time, plus five spaces: 40. A record with stage 0 prints dashes at the same widths. The
// score of 9876543210 fills its column and does not fit in 32 bits.
TEST_F(RecordTextTest, ReplayListLinesFillFortyGlyphs) {
    struct Case {
        int slot;
        PlayRecord r;
        const char* want;
    };
    const Case cases[] = {
        {0, PlayRecord{}, "01 -- -------- ---------- --/--/-- --:--"},
        {6, record(0, "ALICE", 1234567), "07 ST ALICE       1234567 09/02/13 23:31"},
        {9, record(1, "VERSUS", 0), "10 VS VERSUS            0 09/02/13 23:31"},
        {49, record(2, "PRACTICE", 9876543210), "50 PR PRACTICE 9876543210 09/02/13 23:31"},
    };
    for (const Case& c : cases) {
        const std::string line = slotLine(c.slot, c.r);
        EXPECT_EQ(line, c.want);
        EXPECT_EQ(line.size(), 40u);
    }
}

TEST_F(RecordTextTest, ANameWithoutItsZeroPrintsEightCharacters) {
    PlayRecord r = record(0, "", 5);
    // Overwrites the closing zero too, so the formatter has to stop by count and not by searching
    // for the end.
    std::memset(r.name, 'Z', sizeof r.name);
    EXPECT_EQ(slotLine(0, r), "01 ST ZZZZZZZZ          5 09/02/13 23:31");
}

TEST_F(RecordTextTest, DescriptionsByMode) {
    PlayRecord story = record(0, "A", 1);
    story.character[0] = 5;
    story.difficulty = 2;
    story.continues[3] = 2;
    PlayRecord versus = record(1, "B", 1);
    versus.character[0] = 3;
    // Characters 3 and 13 print the same name in the expected text below.
    versus.character[1] = 13;
    versus.lives[2] = 4;
    versus.lives[3] = 0;
    versus.stage = 2;
    PlayRecord practice = record(2, "C", 1);
    // A story's text says "up to" its stage, while a practice names just the one stage played.
    practice.difficulty = 0;
    practice.continues[3] = 1;

    EXPECT_EQ(described(PlayRecord{}), "Empty");
    EXPECT_EQ(described(story), "[黒揚羽蝶][Hard][シーン3まで][コンティニュー2回]");
    EXPECT_EQ(described(versus), "[帝揚羽蝶 vs 帝揚羽蝶][4 - 0][シーン2]");
    EXPECT_EQ(described(practice), "[黒鳳蝶][Easy][シーン3][コンティニュー1回]");
}

TEST_F(RecordTextTest, RankingLinesCarryTheirLabel) {
    EXPECT_EQ(rankLine(0, record(0, "--------", 1000000)),
              " 1st. --------    1000000 09/02/13 23:31");
    EXPECT_EQ(rankLine(2, record(0, "KAI", 42)), " 3rd. KAI              42 09/02/13 23:31");
    EXPECT_EQ(rankLine(9, record(0, "LAST", 100000)), "10th. LAST         100000 09/02/13 23:31");
}

TEST_F(RecordTextTest, NewScoresGoBelowEqualOnes) {
    ScoreTable table;
    // Gives 1000000 at index 0 down to 100000 at index 9.
    for (int i = 0; i < 10; ++i) table[static_cast<size_t>(i)].finalScore = (10 - i) * 100000;
    struct Case {
        int64_t score;
        int want;
    };
    const Case cases[] = {
        {100000, -1},                            // equal to entry 9: stays out
        {99999, -1},  {100001, 9}, {650000, 4},  // between entries 3 (700,000) and 4 (600,000)
        {800000, 3},                             // equal to entry 2: placed below it
        {2000000, 0},
    };
    // The position is the first entry with a strictly lower score, or -1 if there is none: for
    // 650000, entries 0 to 3 hold 700000 or more and entry 4 holds 600000, so the answer is 4.
    for (const Case& c : cases) EXPECT_EQ(rankingPosition(table, c.score), c.want) << c.score;

    PlayRecord fresh = record(0, "NEW", 650000);
    // Entries 4 to 8 move down one place to make room, and those above stay put.
    insertScore(&table, 4, fresh);
    EXPECT_EQ(table[4], fresh);
    EXPECT_EQ(table[5].finalScore, 600000);
    EXPECT_EQ(table[9].finalScore, 200000);  // the old last entry dropped out
    EXPECT_EQ(table[3].finalScore, 700000);
}

}  // namespace
