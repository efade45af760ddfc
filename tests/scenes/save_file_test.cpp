/*
 * Checks how progress and score tables are written to one file and read back. A read ends as
 * Missing, Loaded or Damaged; the first and last hand back defaults, and a damaged file is also
 * moved aside under a spare name. Values in a file that verifies are still brought into range
 * before use. The other tests fix the byte layout of a score entry, the backdrop derived from the
 * clear counts, and the rule that a failed write leaves the old file untouched.
 */
#include "scenes/save_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <vector>

#include "core/atomic_file.h"
#include "support/file_size_limit.h"

namespace {

class SaveFileTest : public testing::Test {
protected:
    // Each test has its own file name, because several of them expect to start with no file at
    // this path.
    std::string path = testing::TempDir() + "save_test_" +
                       testing::UnitTest::GetInstance()->current_test_info()->name() + ".dat";
    void TearDown() override {
        std::remove(path.c_str());
        removeBad();
    }
    void removeBad() {
        std::remove((path + ".bad").c_str());
        // The spare names are ".bad" and then ".bad2" to ".bad9"; there is no ".bad1". Leftovers
        // would shift the name the next damaged file gets.
        for (int n = 2; n <= 9; ++n) std::remove((path + ".bad" + std::to_string(n)).c_str());
    }
    std::vector<char> bytes(const std::string& p) {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    void put(const std::vector<char>& b) {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(b.data(), static_cast<std::streamsize>(b.size()));
    }
    // The values are chosen to expose encoding slips: negative numbers in narrow and wide fields,
    // a time and a score that need more than 32 bits, and array elements away from index 0.
    static SaveData sample() {
        SaveData d = defaultSaveData();
        d.progress.clearCount[2][1] = 3;
        d.progress.heroUnlocked = 1;
        d.progress.extraUnlocked = 1;
        d.progress.bestStage[5][3] = 4;
        PlayRecord& e = d.scoreTables[4][0];
        e.mode = 0;
        e.character[0] = 4;
        e.character[1] = 12;
        e.level = 20;
        e.difficulty = 2;
        e.stage = 5;
        std::memcpy(e.name, "ABCDEFGH", 9);
        e.time = 0x123456789ALL;
        e.lives[0] = 3;
        e.mates[1][2] = -1;
        e.stageScore[6] = 987654321012LL;
        e.finalScore = -5;
        e.continues[7] = -2;
        return d;
    }
};

TEST_F(SaveFileTest, DefaultsFillEveryTable) {
    SaveData d;
    // With no file the caller's data is still filled, so d is usable whatever the result.
    EXPECT_EQ(readSaveFile(path, &d), SaveRead::Missing);
    EXPECT_EQ(d.progress, ProgressRecord{});
    std::tm t{};
    t.tm_year = 109;
    t.tm_mon = 1;
    t.tm_mday = 15;
    t.tm_hour = 11;
    // -1 lets mktime decide about daylight saving, so the expected time comes out right in the
    // local zone of the machine. tm_year counts from 1900 and tm_mon from 0.
    t.tm_isdst = -1;
    for (const auto& table : d.scoreTables) {
        for (int rank = 0; rank < 10; ++rank) {
            const PlayRecord& e = table[static_cast<size_t>(rank)];
            EXPECT_STREQ(e.name, "--------");
            // The default scores fall by rank from 1,000,000 for the first to 100,000 for the
            // tenth, so a fresh table is already in order.
            EXPECT_EQ(e.finalScore, (10 - rank) * 100000LL);
            EXPECT_EQ(e.time, static_cast<int64_t>(std::mktime(&t)));
            EXPECT_EQ(e.stage, 0);
        }
    }
}

TEST_F(SaveFileTest, RoundTripKeepsEveryField) {
    const SaveData d = sample();
    ASSERT_TRUE(writeSaveFile(path, d));
    const auto raw = bytes(path);
    ASSERT_EQ(static_cast<long>(raw.size()), kSaveFileSize);
    EXPECT_EQ(std::string(raw.data(), 4), "REC1");
    SaveData back;
    ASSERT_EQ(readSaveFile(path, &back), SaveRead::Loaded);
    EXPECT_EQ(back.progress, d.progress);
    EXPECT_EQ(back.scoreTables, d.scoreTables);
    // the same 8,992 bytes of records once more
    ASSERT_TRUE(writeSaveFile(path, back));
    // Equal bytes mean that the file depends on the data alone, and that neither reading nor
    // writing changes a value that is in range.
    EXPECT_EQ(bytes(path), raw);
}

TEST_F(SaveFileTest, RecordLayoutIsFixed) {
    PlayRecord r = sample().scoreTables[4][0];
    uint8_t b[PlayRecord::kSize];
    r.encode(b);
    EXPECT_EQ(b[1], 4);
    EXPECT_EQ(b[2], 12);
    EXPECT_EQ(b[3], 20);
    EXPECT_EQ(b[4], 2);
    EXPECT_EQ(b[5], 5);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(b + 6)), "ABCDEFGH");
    // The time takes eight bytes from 16, lowest byte first: 0x123456789A puts 0x9A at 16 and 0x12
    // at 20.
    EXPECT_EQ(b[16], 0x9A);
    EXPECT_EQ(b[20], 0x12);
    EXPECT_EQ(b[24], 3);
    // Companions start at 32 with four to a row, so mates[1][2] is at 32 + 4 + 2 = 38, and -1 is
    // stored as 0xFF.
    EXPECT_EQ(b[32 + 4 + 2], 0xFF);
    // The final score fills 120 to 127. -5 is 0xFB in the lowest byte and 0xFF above it, which
    // shows the sign carried through all eight bytes.
    EXPECT_EQ(b[120], 0xFB);
    EXPECT_EQ(b[127], 0xFF);
    // Continues take two bytes each from 128, so element 7 is at 128 + 14 = 142, and -2 is 0xFE,
    // 0xFF.
    EXPECT_EQ(b[142], 0xFE);
    EXPECT_EQ(b[143], 0xFF);
    EXPECT_EQ(PlayRecord::decode(b), r);
    // a name without its terminator still ends inside its ten bytes
    std::memset(b + 6, 'Z', 10);
    // All ten name bytes are 'Z', and decode gives up the tenth for the terminator, which leaves
    // nine.
    EXPECT_STREQ(PlayRecord::decode(b).name, "ZZZZZZZZZ");
}

TEST_F(SaveFileTest, DamagedFilesGiveDefaultsAndAreKeptAside) {
    ASSERT_TRUE(writeSaveFile(path, sample()));
    const auto good = bytes(path);
    struct Case {
        const char* name;
        void (*damage)(std::vector<char>&);
    } cases[] = {
        {"changed score byte", [](std::vector<char>& b) { b[400] ^= 0x10; }},
        {"one byte more", [](std::vector<char>& b) { b.push_back(0); }},
        {"one byte less", [](std::vector<char>& b) { b.pop_back(); }},
        {"wrong magic", [](std::vector<char>& b) { b[3] = '2'; }},
        {"bare magic", [](std::vector<char>& b) { b.resize(4); }},
        {"empty", [](std::vector<char>& b) { b.clear(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto b = good;
        c.damage(b);
        put(b);
        // Without this the second case would find ".bad" taken, and its file would be kept under
        // ".bad2".
        removeBad();
        // Starting from sample data shows that a damaged read replaces everything, instead of
        // leaving old or half-read values behind.
        SaveData d = sample();
        std::string kept;
        EXPECT_EQ(readSaveFile(path, &d, &kept), SaveRead::Damaged);
        EXPECT_EQ(d.progress, ProgressRecord{});
        EXPECT_EQ(d.scoreTables, defaultSaveData().scoreTables);
        EXPECT_EQ(kept, path + ".bad");
        EXPECT_EQ(bytes(path + ".bad"), b);
        // fileSize is negative for a file that is not there: the damaged file was moved, not
        // copied, so the next start finds the path free.
        EXPECT_LT(fileSize(path.c_str()), 0);
    }
}

TEST_F(SaveFileTest, AnOlderBadFileIsNotReplaced) {
    put({'o', 'l', 'd'});
    std::rename(path.c_str(), (path + ".bad").c_str());
    for (int n = 2; n <= 10; ++n) {
        SCOPED_TRACE(n);
        // The length differs each round, so the contents tell which damaged file ended up under
        // which name. At n = 9 and n = 10 the name is ".bad9" both times, and the ten-byte file
        // replaces the nine-byte one.
        const std::vector<char> damaged(static_cast<size_t>(n), 'x');
        put(damaged);
        SaveData d;
        std::string kept;
        EXPECT_EQ(readSaveFile(path, &d, &kept), SaveRead::Damaged);
        // nine names to keep them under; only the tenth damaged file takes the last one again
        const std::string want = path + ".bad" + std::to_string(std::min(n, 9));
        EXPECT_EQ(kept, want);
        EXPECT_EQ(bytes(want), damaged);
        EXPECT_EQ(bytes(path + ".bad"), (std::vector<char>{'o', 'l', 'd'}));
    }
}

// A file that verifies can still hold numbers no game writes: they are brought into range
// before the title uses them as indices.
TEST_F(SaveFileTest, CountsAndCharactersAreClampedWhenRead) {
    SaveData d = sample();
    d.progress.clearCount[0][0] = -7;
    d.progress.clearCount[5][3] = 0x7fffffff;
    d.progress.bestStage[1][1] = 9;
    d.progress.bestStage[2][2] = -1;
    d.scoreTables[3][2].character[0] = -3;
    // Characters out of range become 0, not the nearest valid number: 16 gives 0 and not 15.
    // Stages and clear counts do go to the nearest limit, so a stage of 9 becomes 5.
    d.scoreTables[3][2].character[1] = 16;
    d.scoreTables[0][9].character[0] = 14;
    ASSERT_TRUE(writeSaveFile(path, d));
    SaveData back;
    ASSERT_EQ(readSaveFile(path, &back), SaveRead::Loaded);
    EXPECT_EQ(back.progress.clearCount[0][0], 0);
    EXPECT_EQ(back.progress.clearCount[5][3], ProgressRecord::kMaxClearCount);
    EXPECT_EQ(back.progress.clearCount[2][1], 3);
    EXPECT_EQ(back.progress.bestStage[1][1], 5);
    EXPECT_EQ(back.progress.bestStage[2][2], 0);
    EXPECT_EQ(back.progress.bestStage[5][3], 4);
    EXPECT_EQ(back.scoreTables[3][2].character[0], 0);
    EXPECT_EQ(back.scoreTables[3][2].character[1], 0);
    EXPECT_EQ(back.scoreTables[0][9].character[0], 14);
    // One bad field does not cost the player the entry; the rest of it is kept as written.
    EXPECT_EQ(back.scoreTables[3][2].finalScore, d.scoreTables[3][2].finalScore);
    EXPECT_EQ(back.progress.backdropIndex(), 4);
}

TEST_F(SaveFileTest, BackdropFollowsBothProtagonistsClears) {
    struct Case {
        // The index is the sum of the clears in rows 0 and 5 over all difficulties, held between 0
        // and 4. So 1 + 1 + 1 gives 3, 3 + 3 + 3 + 1 gives 4, and -5 gives 0. Row 2 gets a count
        // only to show that it is ignored. The last case adds up to more than 32 bits can hold and
        // must still give 4.
        int32_t hero0[4], hero5[4], other;
        int want;
    } cases[] = {
        {{0, 0, 0, 0}, {0, 0, 0, 0}, 7, 0},
        {{1, 0, 0, 0}, {0, 0, 0, 0}, 0, 1},
        {{1, 1, 0, 0}, {0, 0, 0, 1}, 0, 3},
        {{3, 3, 3, 1}, {0, 0, 0, 0}, 0, 4},
        {{0, 0, 0, 0}, {-5, 0, 0, 0}, 0, 0},
        {{0x7fffffff, 0x7fffffff, 0x7fffffff, 0x7fffffff}, {0x7fffffff, 0, 0, 0}, 0, 4},
    };
    for (const auto& c : cases) {
        ProgressRecord p;
        for (int k = 0; k < 4; ++k) {
            p.clearCount[0][k] = c.hero0[k];
            p.clearCount[5][k] = c.hero5[k];
            p.clearCount[2][k] = c.other;
        }
        EXPECT_EQ(p.backdropIndex(), c.want);
    }
}

TEST_F(SaveFileTest, FailedWriteKeepsTheOldFile) {
    ASSERT_TRUE(writeSaveFile(path, sample()));
    const auto before = bytes(path);
    const std::string blocked = testing::TempDir() + "no_such_dir/Velko.dat";
    EXPECT_FALSE(writeSaveFile(blocked, defaultSaveData()));
    EXPECT_EQ(bytes(path), before);
    EXPECT_LT(fileSize((path + ".tmp").c_str()), 0);
    // the disk fills up half way through the new file
    {
        // 4096 bytes is less than the 8,992 bytes of records, so the write starts and then fails
        // part way. The limit has to be lifted before the files are looked at again.
        testsupport::FileSizeLimit limit(4096);
        EXPECT_FALSE(writeSaveFile(path, defaultSaveData()));
    }
    EXPECT_EQ(bytes(path), before);
    EXPECT_LT(fileSize((path + ".tmp").c_str()), 0);
}

}  // namespace
