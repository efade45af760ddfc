/*
 * Checks the life of a replay file: a running record is written block by block into a temporary
 * file, saveReplay joins it with a header into a numbered slot, and the readers open that slot
 * again. The fixture's record() plays the part of a live game and must run before saveReplay,
 * which reads the temporary file by its path. Most tests then damage or alter one thing and expect
 * a particular refusal. Checks come at three depths: the whole file and header on opening, the
 * offset on seeking a stage, and the input length on loading it.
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
#include "input/key_table.h"
#include "input/player_input.h"
#include "support/descriptor_limit.h"

namespace {

namespace fs = std::filesystem;

class ReplayFileTest : public testing::Test {
protected:
    // The running test's name goes into the folder, so tests do not see each other's slots. It
    // must stay declared above temp, because members are initialised in declaration order and temp
    // is built from it.
    std::string folder = testing::TempDir() + "replay_test_" +
                         testing::UnitTest::GetInstance()->current_test_info()->name();
    std::string temp = folder + "/temp.dat";
    void SetUp() override { fs::create_directories(folder); }
    void TearDown() override { fs::remove_all(folder); }

    // A live game: stages 1..n, side 0 only (or both sides in versus).
    void record(int stages, bool versus) {
        // The handle lives only as long as this call, so the tests go on with the finished file by
        // its path. An ASSERT that fails here ends this helper alone, not the test that called it.
        MyFile f;
        ASSERT_TRUE(startRunningRecord(&f, temp));
        for (int s = 1; s <= stages; ++s) {
            beginStageBlock(&f, s);
            for (int side = 0; side < (versus ? 2 : 1); ++side) {
                // A side is stored as its input length followed by that many bytes. The bytes
                // carry the stage and side numbers, so a reader that lands in the wrong block gets
                // a wrong value instead of a plausible one.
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
        // Seven bytes are the six letters and the terminator; isValidHeader() refuses a name that
        // has none. The fields not set here keep defaults that pass the header check.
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
    PlayRecord opened;
    ASSERT_EQ(openReplay(&f, folder, 4, &opened), ReplayOpen::Ok);
    EXPECT_EQ(opened, header());
    f.seek(150, SEEK_SET);
    int offsets[8];
    for (int& o : offsets) o = f.readInt();
    // Eight four-byte offsets starting at 150 end at 182, where stage 1 begins. Each block is a
    // four-byte length plus three input bytes, so the next ones follow 7 bytes apart, at 189 and
    // 196.
    EXPECT_EQ(offsets[0], 182);
    EXPECT_EQ(offsets[1], 182 + 7);
    EXPECT_EQ(offsets[2], 182 + 14);
    // A stage that was not played has offset 0 in the running record, and saving adds 150 to every
    // entry. The value 150 therefore means "no such stage", and seekReplayStage turns it down.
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
    // Stale values go into a slot that has a file and one that has none: the read must overwrite
    // the first and clear the second, not just skip it.
    fresh[4].stage = 9;
    fresh[7].stage = 9;
    readReplayHeaders(folder, &fresh);
    EXPECT_EQ(fresh[4], header());
    EXPECT_EQ(fresh[7].stage, 0);
}

TEST_F(ReplayFileTest, VersusBlockHoldsBothSides) {
    record(1, true);
    ReplayHeaders headers{};
    ASSERT_TRUE(saveReplay(folder, temp, 0, header(), &headers));
    MyFile f;
    PlayRecord opened;
    ASSERT_EQ(openReplay(&f, folder, 0, &opened), ReplayOpen::Ok);
    ASSERT_TRUE(seekReplayStage(&f, 1));
    EXPECT_EQ(f.readInt(), 3);
    EXPECT_EQ(f.readByte(), 1);
    EXPECT_EQ(f.readByte(), 0);
    EXPECT_EQ(f.readByte(), 0x80);
    // The second side's length follows directly after the first side's three bytes, with no offset
    // of its own. It can only be reached by reading past side 0.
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
        // The inner scope closes the stream before the loop starts rewriting the same path.
        std::ifstream in(path, std::ios::binary);
        good.assign(std::istreambuf_iterator<char>(in), {});
    }
    struct Case {
        const char* name;
        void (*damage)(std::vector<char>&);
    } cases[] = {
        {"one byte more", [](std::vector<char>& b) { b.push_back(1); }},
        {"cut short", [](std::vector<char>& b) { b.resize(100); }},
        {"header byte", [](std::vector<char>& b) { b[20] ^= 4; }},
        {"magic", [](std::vector<char>& b) { b[0] = 'X'; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto b = good;
        c.damage(b);
        // The stream is a temporary that is destroyed at the end of this statement, so the damaged
        // bytes are flushed and closed before the headers are read.
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            .write(b.data(), static_cast<std::streamsize>(b.size()));
        ReplayHeaders h{};
        // A non-zero stage beforehand makes the 0 below proof that the damaged slot was cleared,
        // not merely left alone.
        h[9].stage = 5;
        readReplayHeaders(folder, &h);
        EXPECT_EQ(h[9].stage, 0);
    }
}

TEST_F(ReplayFileTest, NothingSavedWithoutARunningRecord) {
    ReplayHeaders headers{};
    headers[2].stage = 4;
    EXPECT_FALSE(saveReplay(folder, temp, 2, header(), &headers));
    // A failed save leaves the caller's header list as it was, so the list goes on matching the
    // files in the folder.
    EXPECT_EQ(headers[2].stage, 4);
    EXPECT_FALSE(fs::exists(replayPath(folder, 2)));
    EXPECT_FALSE(saveReplay(folder, temp, 50, header(), &headers));
}

// A new game whose running record cannot be opened leaves no earlier game's record behind to
// be saved under the new game's header.
TEST_F(ReplayFileTest, ARunningRecordThatCannotBeOpenedLeavesNoOlderOneBehind) {
    record(2, false);
    ASSERT_TRUE(fs::exists(temp));
    MyFile f;
    {
        // The limit must end with this scope: the checks further down need to open files again,
        // and would otherwise fail for lack of a descriptor instead of for lack of a record.
        testsupport::NoFreeDescriptor limit;
        ASSERT_TRUE(limit.isActive());
        EXPECT_FALSE(startRunningRecord(&f, temp));
    }
    EXPECT_FALSE(f.isOpen());
    EXPECT_FALSE(fs::exists(temp));
    ReplayHeaders headers{};
    EXPECT_FALSE(saveReplay(folder, temp, 0, header(), &headers));
    EXPECT_EQ(headers[0].stage, 0);
    EXPECT_FALSE(fs::exists(replayPath(folder, 0)));
}

TEST_F(ReplayFileTest, OffsetOutsideTheFileIsRefused) {
    record(1, false);
    ReplayHeaders headers{};
    ASSERT_TRUE(saveReplay(folder, temp, 1, header(), &headers));
    // point stage 2 past the end and sign the file again: only the offset is wrong
    MyFile f;
    ASSERT_TRUE(f.open(replayPath(folder, 1).c_str(), "rb+"));
    f.setKey(kReplayKey);
    // Entry 2 of the offset table lies at 150 + 4 = 154. The value written, 1073741824, is far
    // beyond a file of 182 + 7 = 189 bytes.
    f.seek(154, SEEK_SET);
    f.writeInt(1 << 30);
    f.seek(4, SEEK_SET);
    // Signing has to come after the offset is changed; otherwise the checksum would already fail
    // and the range check on offsets would go untested.
    f.writeChecksum();
    f.close();
    ASSERT_TRUE(f.open(replayPath(folder, 1).c_str(), "rb"));
    f.setKey(kReplayKey);
    // Seeking judges only the stage asked for, so stage 1 still works, while openReplay below
    // refuses the whole file for one bad entry.
    EXPECT_TRUE(seekReplayStage(&f, 1));
    EXPECT_FALSE(seekReplayStage(&f, 2));
    PlayRecord opened;
    EXPECT_EQ(openReplay(&f, folder, 1, &opened), ReplayOpen::Damaged);
    EXPECT_FALSE(f.isOpen());

    // a damaged running record whose offset cannot take the head's 150 more
    ASSERT_TRUE(f.open(temp.c_str(), "rb+"));
    // The running record has its offset table at the very start, so stage 2's entry is at 4 here
    // and at 154 once saved. INT32_MAX plus 150 does not fit in 32 bits; saving still succeeds and
    // opening reports the damage.
    f.seek(4, SEEK_SET);
    f.writeInt(INT32_MAX);
    f.close();
    ASSERT_TRUE(saveReplay(folder, temp, 1, header(), &headers));
    EXPECT_EQ(openReplay(&f, folder, 1, &opened), ReplayOpen::Damaged);
}

TEST_F(ReplayFileTest, HeadersOutOfRangeAreEmptySlots) {
    record(1, false);
    struct Case {
        const char* name;
        void (*change)(PlayRecord&);
    } cases[] = {
        {"stage 9", [](PlayRecord& r) { r.stage = 9; }},
        {"stage 0", [](PlayRecord& r) { r.stage = 0; }},
        {"character -3", [](PlayRecord& r) { r.character[0] = -3; }},
        {"opponent 6", [](PlayRecord& r) { r.character[1] = 6; }},
        {"variant outside versus", [](PlayRecord& r) { r.character[0] = 12; }},
        {"mode 3", [](PlayRecord& r) { r.mode = 3; }},
        {"difficulty 4", [](PlayRecord& r) { r.difficulty = 4; }},
        {"story difficulty 5", [](PlayRecord& r) { r.difficulty = 5; }},
        {"versus difficulty 2",
         [](PlayRecord& r) {
             r.mode = 1;
             r.difficulty = 2;
         }},
        {"continues 4", [](PlayRecord& r) { r.continues[3] = 4; }},
        {"continues -1", [](PlayRecord& r) { r.continues[0] = -1; }},
        {"versus life index 1", [](PlayRecord& r) { r.continues[7] = 1; }},
        {"lives 8", [](PlayRecord& r) { r.lives[2] = 8; }},
        {"lives -1", [](PlayRecord& r) { r.lives[0] = -1; }},
        {"companion 4", [](PlayRecord& r) { r.mates[1][3] = 4; }},
        {"companion -2", [](PlayRecord& r) { r.mates[0][0] = -2; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PlayRecord bad = header();
        c.change(bad);
        EXPECT_FALSE(bad.isValidHeader());
        ReplayHeaders headers{};
        // Saving does not judge the header, so the bad values reach the disk under a valid
        // checksum. That is why opening answers BadHeader and not Damaged. The running record
        // survives a save, so one record() serves every case.
        ASSERT_TRUE(saveReplay(folder, temp, 6, bad, &headers));
        headers[6].stage = 5;
        readReplayHeaders(folder, &headers);
        EXPECT_EQ(headers[6].stage, 0);
        MyFile f;
        PlayRecord opened;
        EXPECT_EQ(openReplay(&f, folder, 6, &opened), ReplayOpen::BadHeader);
        EXPECT_FALSE(f.isOpen());
    }

    // what the title writes is accepted: versus with palette variants, every limit reached
    PlayRecord vs = header();
    vs.mode = 1;
    // 13 is a palette variant of character 3. Variants pass only in versus: the case above with 12
    // in mode 0 is refused.
    vs.character[0] = 13;
    vs.character[1] = 3;
    vs.difficulty = 5;
    vs.level = 5;
    vs.stage = 5;
    // These values sit right beside refused ones: lives run from 0 to 7, companions from -1 to 3,
    // and continues go up to 3.
    vs.lives[0] = 7;
    vs.lives[3] = 0;
    vs.mates[7][3] = -1;
    vs.mates[0][0] = 3;
    vs.continues[6] = 3;
    EXPECT_TRUE(vs.isValidHeader());
    PlayRecord name = header();
    std::memset(name.name, 'A', sizeof name.name);
    EXPECT_FALSE(name.isValidHeader());
}

TEST_F(ReplayFileTest, ReplayRemovedAfterStartUpFailsCleanly) {
    record(1, false);
    ReplayHeaders headers{};
    ASSERT_TRUE(saveReplay(folder, temp, 3, header(), &headers));
    readReplayHeaders(folder, &headers);
    ASSERT_EQ(headers[3], header());
    fs::remove(replayPath(folder, 3));
    MyFile f;
    PlayRecord opened;
    // The header list still shows the slot as filled, so opening must look at the disk again. Slot
    // numbers outside the range give the same answer as an absent file.
    EXPECT_EQ(openReplay(&f, folder, 3, &opened), ReplayOpen::Missing);
    EXPECT_FALSE(f.isOpen());
    EXPECT_EQ(openReplay(&f, folder, 50, &opened), ReplayOpen::Missing);
    EXPECT_EQ(openReplay(&f, folder, -1, &opened), ReplayOpen::Missing);

    // replaced by something else of the same name
    std::ofstream(replayPath(folder, 3), std::ios::binary) << std::string(200, 'x');
    EXPECT_EQ(openReplay(&f, folder, 3, &opened), ReplayOpen::Damaged);
    EXPECT_FALSE(f.isOpen());
}

// A stage block whose length says more than the file holds leaves both records empty.
TEST_F(ReplayFileTest, InputLengthBeyondTheFileGivesEmptyRecords) {
    struct Case {
        const char* name;
        int32_t first, second;
        bool versus;
        bool ok;
    } cases[] = {
        {"sound story", 3, 0, false, true},
        {"sound versus", 3, 2, true, true},
        {"0x7fffffff", 0x7fffffff, 0, false, false},
        {"negative", -1, 0, false, false},
        {"one too many", 4, 0, false, false},
        {"second side 0x7fffffff", 3, 0x7fffffff, true, false},
        {"empty record", 0, 0, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            MyFile f;
            ASSERT_TRUE(startRunningRecord(&f, temp));
            beginStageBlock(&f, 1);
            const uint8_t frames[3] = {0x10, 0x20, 0x30};
            f.writeInt(c.first);
            // A length from 1 to 3 is matched by as many bytes; the other lengths get three. So 4
            // asks for one byte more than the file holds, and 0 leaves three bytes that must not
            // be loaded.
            f.write(frames, c.first > 0 && c.first <= 3 ? c.first : 3);
            if (c.versus) {
                f.writeInt(c.second);
                f.write(frames, 2);
            }
        }
        PlayRecord h = header();
        if (c.versus) {
            h.mode = 1;
            h.difficulty = 5;
        }
        ReplayHeaders headers{};
        ASSERT_TRUE(saveReplay(folder, temp, 0, h, &headers));
        MyFile f;
        PlayRecord opened;
        // Opening succeeds even for the bad lengths, because it checks offsets and not the lengths
        // inside the blocks. Those are left to loadReplayStage.
        ASSERT_EQ(openReplay(&f, folder, 0, &opened), ReplayOpen::Ok);
        KeyTable keys;
        PlayerInput first(keys), second(keys);
        first.reset(PlayerInput::kReplayed);
        second.reset(PlayerInput::kReplayed);
        EXPECT_EQ(loadReplayStage(&f, 1, &first, c.versus ? &second : nullptr), c.ok);
        // With a bad length on either side both records end up empty. In the last versus case side
        // 0 is sound by itself, yet its three bytes must not be kept.
        const size_t want = c.ok ? static_cast<size_t>(c.first) : 0;
        EXPECT_EQ(first.recordBytes().size(), want);
        EXPECT_EQ(second.recordBytes().size(), c.ok && c.versus ? 2u : 0u);
        EXPECT_EQ(first.currentMode(), PlayerInput::kReplayed);
        if (!c.ok || c.first == 0) {
            EXPECT_TRUE(first.playbackFinished());
        }
        // This call follows a successful load in some cases, so it also shows that a failed load
        // empties the record instead of leaving the previous stage's input in place.
        EXPECT_FALSE(loadReplayStage(&f, 2, &first, nullptr)) << "a stage never played";
        EXPECT_TRUE(first.recordBytes().empty());
    }
}

}  // namespace
