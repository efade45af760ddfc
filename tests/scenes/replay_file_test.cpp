/*
 * Exercises saving, listing and playing back replays on real files in a temporary folder. record
 * writes a running record the way a game would, saveReplay turns it into a numbered slot with a
 * header, and the tests read the slot back through openReplay, seekReplayStage and
 * readReplayHeaders. Several tests then damage a file on purpose and expect it to be shown as
 * empty or the stage to be refused. The offsets checked rest on a 150-byte head followed by eight
 * 4-byte stage offsets.
 */
#include "scenes/replay_file.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "core/my_file.h"

namespace {

namespace fs = std::filesystem;

class ReplayFileTest : public testing::Test {
protected:
    // The folder carries the test's name, so tests do not see each other's files. It must stay
    // declared before temp, whose initialiser uses it.
    std::string folder = testing::TempDir() + "replay_test_" +
                         testing::UnitTest::GetInstance()->current_test_info()->name();
    std::string temp = folder + "/temp.dat";
    void SetUp() override { fs::create_directories(folder); }
    void TearDown() override { fs::remove_all(folder); }

    // A live game: stages 1..n, side 0 only (or both sides in versus).
    void record(int stages, bool versus) {
        MyFile f;
        ASSERT_TRUE(startRunningRecord(&f, temp));
        for (int s = 1; s <= stages; ++s) {
            beginStageBlock(&f, s);
            for (int side = 0; side < (versus ? 2 : 1); ++side) {
                // A side is a frame count and one byte per frame, here 4 + 3 = 7 bytes. The first
                // two bytes hold the stage and side, so a reader can tell where it has landed.
                f.writeInt(3);
                const uint8_t frames[3] = {uint8_t(s), uint8_t(side), 0x80};
                f.write(frames, 3);
            }
        }
    }
    static PlayRecord header() {
        PlayRecord r;
        r.stage = 3;
        r.character[0] = 2;
        // Seven bytes: six letters and the terminating zero.
        std::memcpy(r.name, "PLAYER", 7);
        return r;
    }
};

TEST_F(ReplayFileTest, SavedReplayPointsAtItsStages) {
    record(3, false);
    ReplayHeaders headers{};
    ASSERT_TRUE(saveReplay(folder, temp, 4, header(), &headers));
    EXPECT_EQ(headers[4], header());

    MyFile f;
    ASSERT_TRUE(openReplay(&f, folder, 4));
    // The table takes 150 to 181, so the first stage block starts at 150 + 8 * 4 = 182 and each
    // one-sided block adds 7. Entries of stages not played hold 150, the start of the table
    // itself.
    f.seek(150, SEEK_SET);
    int offsets[8];
    for (int& o : offsets) o = f.readInt();
    EXPECT_EQ(offsets[0], 182);
    EXPECT_EQ(offsets[1], 182 + 7);
    EXPECT_EQ(offsets[2], 182 + 14);
    for (int s = 3; s < 8; ++s) EXPECT_EQ(offsets[s], 150);

    for (int s = 1; s <= 3; ++s) {
        SCOPED_TRACE(s);
        ASSERT_TRUE(seekReplayStage(&f, s));
        EXPECT_EQ(f.readInt(), 3);
        EXPECT_EQ(f.readByte(), s);
    }
    EXPECT_FALSE(seekReplayStage(&f, 4));  // never played: points at 150
    EXPECT_FALSE(seekReplayStage(&f, 0));
    EXPECT_FALSE(seekReplayStage(&f, 9));

    ReplayHeaders fresh{};
    // Both slots start with a stale stage, so the read has to fill slot 4 from its file and also
    // clear slot 7, which has none.
    fresh[4].stage = 9;
    fresh[7].stage = 9;
    readReplayHeaders(folder, &fresh);
    EXPECT_EQ(fresh[4], header());
    EXPECT_EQ(fresh[7].stage, 0);
}

// In versus one stage block holds two side records back to back, side 0 first, with no offset of
// its own for side 1: the reader must go through the first to reach the second.
TEST_F(ReplayFileTest, VersusBlockHoldsBothSides) {
    record(1, true);
    ReplayHeaders headers{};
    ASSERT_TRUE(saveReplay(folder, temp, 0, header(), &headers));
    MyFile f;
    ASSERT_TRUE(openReplay(&f, folder, 0));
    ASSERT_TRUE(seekReplayStage(&f, 1));
    EXPECT_EQ(f.readInt(), 3);
    EXPECT_EQ(f.readByte(), 1);
    EXPECT_EQ(f.readByte(), 0);
    EXPECT_EQ(f.readByte(), 0x80);
    EXPECT_EQ(f.readInt(), 3);
    EXPECT_EQ(f.readByte(), 1);
    EXPECT_EQ(f.readByte(), 1);
}

TEST_F(ReplayFileTest, DamagedReplaysAreEmptySlots) {
    record(2, false);
    ReplayHeaders headers{};
    ASSERT_TRUE(saveReplay(folder, temp, 9, header(), &headers));
    const std::string path = replayPath(folder, 9);
    std::vector<char> good;
    {
        // The inner scope closes the stream before the same path is rewritten below.
        std::ifstream in(path, std::ios::binary);
        good.assign(std::istreambuf_iterator<char>(in), {});
    }
    // Covers a wrong length in both directions, one flipped bit in the header and a wrong first
    // byte. Each case starts from a copy of the good file, so the damage does not add up.
    struct Case { const char* name; void (*damage)(std::vector<char>&); } cases[] = {
        {"one byte more", [](std::vector<char>& b) { b.push_back(1); }},
        {"cut short", [](std::vector<char>& b) { b.resize(100); }},
        {"header byte", [](std::vector<char>& b) { b[20] ^= 4; }},
        {"magic", [](std::vector<char>& b) { b[0] = 'X'; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto b = good;
        c.damage(b);
        // The stream is a temporary, closed at the end of this statement, so the bytes are on file
        // before the headers are read.
        std::ofstream(path, std::ios::binary | std::ios::trunc).write(b.data(), static_cast<std::streamsize>(b.size()));
        ReplayHeaders h{};
        // A stage left over from before must be reset to 0, not merely left alone.
        h[9].stage = 5;
        readReplayHeaders(folder, &h);
        EXPECT_EQ(h[9].stage, 0);
    }
}

TEST_F(ReplayFileTest, NothingSavedWithoutARunningRecord) {
    ReplayHeaders headers{};
    // A failed save must leave the caller's header for the slot untouched and create no file.
    headers[2].stage = 4;
    EXPECT_FALSE(saveReplay(folder, temp, 2, header(), &headers));
    EXPECT_EQ(headers[2].stage, 4);
    EXPECT_FALSE(fs::exists(replayPath(folder, 2)));
    EXPECT_FALSE(saveReplay(folder, temp, 50, header(), &headers));
}

TEST_F(ReplayFileTest, OffsetOutsideTheFileIsRefused) {
    record(1, false);
    ReplayHeaders headers{};
    ASSERT_TRUE(saveReplay(folder, temp, 1, header(), &headers));
    // point stage 2 past the end, keep the checksum out of it: playback checks offsets itself
    MyFile f;
    ASSERT_TRUE(f.open(replayPath(folder, 1).c_str(), "rb+"));
    // Set before the write so that the number is stored in the encoding that openReplay reads
    // back.
    f.setKey(kReplayKey);
    // Stage s has its offset at 150 + 4 * (s - 1), so 154 belongs to stage 2.
    f.seek(154, SEEK_SET);
    f.writeInt(1 << 30);
    f.close();
    ASSERT_TRUE(openReplay(&f, folder, 1));
    EXPECT_TRUE(seekReplayStage(&f, 1));
    EXPECT_FALSE(seekReplayStage(&f, 2));

    // a damaged running record whose offset cannot take the head's 150 more
    ASSERT_TRUE(f.open(temp.c_str(), "rb+"));
    // The running record has no head, so its table starts at 0 and stage 2 is at 4. Adding 150 to
    // INT32_MAX would overflow an int; the save must still succeed, with stage 1 playable and
    // stage 2 refused.
    f.seek(4, SEEK_SET);
    f.writeInt(INT32_MAX);
    f.close();
    ASSERT_TRUE(saveReplay(folder, temp, 1, header(), &headers));
    ASSERT_TRUE(openReplay(&f, folder, 1));
    EXPECT_TRUE(seekReplayStage(&f, 1));
    EXPECT_FALSE(seekReplayStage(&f, 2));
}

}  // namespace
