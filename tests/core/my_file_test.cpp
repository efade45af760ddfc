/*
 * Exercises MyFile on real files in the temporary folder: keyed bytes, typed fields, magic
 * matching, the checksum and the answers of a closed file. The fixture names its file after the
 * running test. writeRaw and readRaw set no key row, so they deal in the bytes as stored, while
 * writeSigned and verifySigned build and check a file of plain magic, two-byte checksum slot and
 * keyed body. Those two must agree on the order: magic first, then setKey(1), then the checksum
 * with the position at offset 4.
 */
#include "core/my_file.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

class MyFileTest : public testing::Test {
protected:
    std::string path = testing::TempDir() + "my_file_test_" +
                       testing::UnitTest::GetInstance()->current_test_info()->name() + ".bin";

    // The result is ignored because a test need not create the file; ClosedFile never does.
    void TearDown() override { std::remove(path.c_str()); }

    // Nothing closes f by hand: callers reopen the path at once and rely on the bytes being out
    // when f leaves scope. A failed ASSERT here leaves this helper but not the calling test.
    void writeRaw(const std::vector<uint8_t>& bytes) {
        MyFile f;
        ASSERT_TRUE(f.open(path.c_str(), "wb"));
        ASSERT_EQ(f.write(bytes.data(), static_cast<int>(bytes.size())),
                  static_cast<int>(bytes.size()));
    }
    std::vector<uint8_t> readRaw() {
        MyFile f;
        // EXPECT, as gtest's ASSERT macros need a function that returns void.
        EXPECT_TRUE(f.open(path.c_str(), "rb"));
        // A longer file would be cut at 1024 bytes; the longest one read here has 260 + 6 = 266.
        std::vector<uint8_t> out(1024);
        out.resize(static_cast<size_t>(f.read(out.data(), 1024)));
        return out;
    }
    // A small save-like file: magic, checksum slot, body under key row 1.
    void writeSigned(const std::vector<uint8_t>& body) {
        MyFile f;
        ASSERT_TRUE(f.open(path.c_str(), "wb+"));
        f.write("RPF1", 4);
        // Set after the magic, so the four letters stay readable without a key; slot and body go
        // through row 1.
        f.setKey(1);
        f.writeShort(0);
        f.write(body.data(), static_cast<int>(body.size()));
        // Back over the two placeholder bytes at 4 and 5, so that the checksum replaces them and
        // the body still starts at 6.
        f.seek(4, SEEK_SET);
        f.writeChecksum();
    }
    bool verifySigned() {
        MyFile f;
        EXPECT_TRUE(f.open(path.c_str(), "rb"));
        EXPECT_TRUE(f.matchString("RPF1"));
        f.setKey(1);
        return f.verifyChecksum();
    }
};

TEST_F(MyFileTest, KeyRowZeroWritesBytesUnchanged) {
    writeRaw({1, 2, 3, 250});
    EXPECT_EQ(readRaw(), (std::vector<uint8_t>{1, 2, 3, 250}));
    const uint8_t* zero = MyFile::keyRow(0);
    for (int i = 0; i < 256; ++i) ASSERT_EQ(zero[i], 0);
}

// The key byte is row[position & 255], so offsets 4 and 260, which lie 256 apart, must scramble
// the same block into the same bytes.
TEST_F(MyFileTest, ScramblingDependsOnThePosition) {
    const std::vector<uint8_t> block = {10, 20, 30, 40, 50, 60};
    std::vector<uint8_t> at4, at260;
    for (long pos : {4L, 260L}) {
        MyFile f;
        ASSERT_TRUE(f.open(path.c_str(), "wb+"));
        std::vector<uint8_t> pad(static_cast<size_t>(pos), 0);
        // Written before setKey, so the padding is stored as plain zeros and just moves the
        // position.
        f.write(pad.data(), static_cast<int>(pad.size()));
        f.setKey(1);
        EXPECT_EQ(f.write(block.data(), 6), 6);
        // Closed here because readRaw opens the same path through a second MyFile.
        f.close();
        auto all = readRaw();
        auto& dst = pos == 4 ? at4 : at260;
        dst.assign(all.begin() + pos, all.end());

        // read back with the key gives the plain block; without it, block XOR row 1
        ASSERT_TRUE(f.open(path.c_str(), "rb"));
        f.seek(pos, SEEK_SET);
        f.setKey(1);
        std::vector<uint8_t> back(6);
        EXPECT_EQ(f.read(back.data(), 6), 6);
        EXPECT_EQ(back, block);
        // Row 0 shows the stored bytes. At pos 260 and i 2 the index is 262 & 255 = 6, so 30 must
        // be stored as 30 ^ row 1's byte 6.
        f.setKey(0);
        f.seek(pos, SEEK_SET);
        f.read(back.data(), 6);
        for (size_t i = 0; i < 6; ++i) {
            EXPECT_EQ(back[i], block[i] ^ MyFile::keyRow(1)[(pos + static_cast<long>(i)) & 255]);
        }
    }
    EXPECT_EQ(at4, at260);
    EXPECT_NE(at4, block);
}

TEST_F(MyFileTest, KeyRowsArePinned) {
    // Saves and replays of every build must read alike.
    uint32_t h = 2166136261u;
    // Row 0 is left out, as the first test already checks that it is all zeros. The others are
    // folded in order into one 32-bit FNV-1a value, so two swapped rows show as well as a changed
    // byte.
    for (int row = 1; row < MyFile::kKeyRows; ++row) {
        for (int i = 0; i < 256; ++i) h = (h ^ MyFile::keyRow(row)[i]) * 16777619u;
    }
    EXPECT_EQ(h, 1906887266u);
    EXPECT_NE(std::vector<uint8_t>(MyFile::keyRow(1), MyFile::keyRow(1) + 256),
              std::vector<uint8_t>(MyFile::keyRow(2), MyFile::keyRow(2) + 256));
}

// matchString stops at the first differing byte but has consumed it: REC2 fails on its fourth byte
// and leaves the position at 4, XEC1 fails at once and leaves it at 1.
TEST_F(MyFileTest, MatchStringConsumesUpToTheDifference) {
    struct Case {
        std::vector<uint8_t> bytes;
        bool match;
        long consumed;
    } cases[] = {
        {{'R', 'E', 'C', '1', 'x'}, true, 4},
        {{'R', 'E', 'C', '2', 'x'}, false, 4},
        {{'X', 'E', 'C', '1', 'x'}, false, 1},
        {{'R', 'E'}, false, 3},  // the third read runs into the end
    };
    for (const auto& c : cases) {
        writeRaw(c.bytes);
        MyFile f;
        ASSERT_TRUE(f.open(path.c_str(), "rb"));
        EXPECT_EQ(f.matchString("REC1"), c.match);
        // The two-byte case stops on a read that finds nothing, so the end flag is checked there
        // instead of a position.
        if (c.bytes.size() > 2)
            EXPECT_EQ(f.tell(), c.consumed);
        else
            EXPECT_TRUE(f.eof());
    }
}

TEST_F(MyFileTest, ChecksumRoundTrip) {
    writeSigned({1, 2, 3, 4, 5, 6, 7, 8});
    MyFile f;
    ASSERT_TRUE(f.open(path.c_str(), "rb"));
    ASSERT_TRUE(f.matchString("RPF1"));
    f.setKey(1);
    EXPECT_TRUE(f.verifyChecksum());
    // Magic and slot are 4 + 2 bytes: after a successful check the caller can read the body
    // straight away.
    EXPECT_EQ(f.tell(), 6);
}

// The file is 16 bytes long: magic 0 to 3, slot 4 and 5, body 6 to 15. No case touches the magic,
// so matchString still succeeds and the refusal has to come from the checksum.
TEST_F(MyFileTest, DamageIsRecognised) {
    const std::vector<uint8_t> body = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0};
    struct Case {
        const char* name;
        void (*damage)(std::vector<uint8_t>&);
    } cases[] = {
        {"one flipped bit", [](std::vector<uint8_t>& b) { b[8] ^= 0x01; }},
        {"one byte changed in the slot", [](std::vector<uint8_t>& b) { b[5] ^= 0x40; }},
        {"one byte more", [](std::vector<uint8_t>& b) { b.push_back(0); }},
        {"one byte less", [](std::vector<uint8_t>& b) { b.pop_back(); }},
        {"last byte changed", [](std::vector<uint8_t>& b) { b.back() ^= 0x80; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeSigned(body);
        // Shows that the undamaged file passes, so a later refusal is due to the damage.
        ASSERT_TRUE(verifySigned());
        auto bytes = readRaw();
        c.damage(bytes);
        writeRaw(bytes);
        EXPECT_FALSE(verifySigned());
    }
}

TEST_F(MyFileTest, ChecksumDependsOnContentNotLength) {
    writeRaw({1, 2, 3, 4});
    MyFile f;
    ASSERT_TRUE(f.open(path.c_str(), "rb"));
    const int a = f.checksum();
    f.close();
    writeRaw({1, 2, 3, 5});
    ASSERT_TRUE(f.open(path.c_str(), "rb"));
    EXPECT_NE(f.checksum(), a);
    // checksum() runs from the current position to the end of the file and leaves the end flag
    // set.
    EXPECT_TRUE(f.eof());
}

// A missing byte counts as zero inside a field: after 0x1234 just AB is left, which gives 0x00AB,
// and later fields are 0. readByte alone reports the end, with -1.
TEST_F(MyFileTest, ShortReadsGiveZeros) {
    writeRaw({0x34, 0x12, 0xAB});
    MyFile f;
    ASSERT_TRUE(f.open(path.c_str(), "rb"));
    EXPECT_EQ(f.readShort(), 0x1234);
    EXPECT_EQ(f.readShort(), 0xAB);
    EXPECT_EQ(f.readShort(), 0);
    EXPECT_EQ(f.readInt(), 0);
    EXPECT_EQ(f.readByte(), -1);
    f.seek(0, SEEK_SET);
    f.setKey(2);
    f.seek(3, SEEK_SET);
    // The end value passes through the key too. It stays negative, between -256 and -1; a key byte
    // of 5, for example, would turn -1 into -6.
    EXPECT_EQ(f.readByte(), -1 ^ MyFile::keyRow(2)[3]);
}

TEST_F(MyFileTest, FieldsAreLittleEndian) {
    {
        MyFile f;
        ASSERT_TRUE(f.open(path.c_str(), "wb"));
        f.writeInt(-2);
        // Values too wide for their field lose the high bits: 0x12345 is stored as 45 23 and 0x1FF
        // as FF.
        f.writeShort(0x12345);
        f.writeByte(0x1FF);
    }
    EXPECT_EQ(readRaw(), (std::vector<uint8_t>{0xFE, 0xFF, 0xFF, 0xFF, 0x45, 0x23, 0xFF}));
    MyFile f;
    ASSERT_TRUE(f.open(path.c_str(), "rb"));
    EXPECT_EQ(f.readInt(), -2);
    EXPECT_EQ(f.readShort(), 0x2345);
}

TEST_F(MyFileTest, ClosedFile) {
    MyFile f;
    EXPECT_FALSE(f.isOpen());
    // A closed file counts as ended, so a loop that reads until eof() stops.
    EXPECT_TRUE(f.eof());
    EXPECT_EQ(f.checksum(), 0);
    EXPECT_EQ(f.read(nullptr, 4), 0);
    EXPECT_EQ(f.write("x", 1), 0);
    EXPECT_EQ(f.readByte(), -1);
    EXPECT_FALSE(f.verifyChecksum());
    EXPECT_FALSE(f.open((testing::TempDir() + "no/such/dir/x").c_str(), "rb"));
    EXPECT_FALSE(f.isOpen());
}

TEST_F(MyFileTest, WriteReportsWhatReachedTheStream) {
    writeRaw({1});
    MyFile f;
    ASSERT_TRUE(f.open(path.c_str(), "rb"));  // read-only: nothing can be written
    // The count is what the stream took, 0, and not the 3 bytes asked for; this must hold with row
    // 0 and with a scrambling row alike.
    EXPECT_EQ(f.write("abc", 3), 0);
    f.setKey(1);
    EXPECT_EQ(f.write("abc", 3), 0);
}

}  // namespace
