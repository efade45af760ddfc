/*
 * Checks that packed game data reads back byte for byte, and that a failed read is reported
 * without stray writes. The engine tests write an archive or a folder into the scratch directory,
 * start an engine on it and read members back by name, through the qiv… calls, the file source or
 * a separate engine object. The remaining ones drive qiv::Archive directly. Expected bytes are not
 * stored: pattern() rebuilds them from the same length and seed. The fixture shuts the
 * program-wide engine down after its tests, so each of those starts without one.
 */
#include "qiv/archive.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "core/file_source.h"
#include "qiv/engine.h"
#include "qiv/qiv.h"
#include "qiv/qiv_fixture.h"

namespace {

using qivtest::EngineTest;
using qivtest::ZipWriter;

// The bytes repeat only every 251 positions, which no power of two is a multiple of, so a block
// taken from a wrong round offset does not match. With seed 3 the data runs 3, 34, 65 and so on;
// index 8 gives 251 and wraps to 0.
std::vector<uint8_t> pattern(size_t n, int seed) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = static_cast<uint8_t>((i * 31 + static_cast<size_t>(seed)) % 251);
    return v;
}

// Pattern data can hold this value too, so it proves something only past the end of the data or
// when a whole buffer is counted.
constexpr uint8_t kSentinel = 0xA5;

// The capacities the game reads with: pictures, bullet.dat, script images, the chip map, music.
constexpr int kCapacities[] = {819200, 30720, 262144, 8192, 15728640};

// Adds nothing to the fixture but a suite name, which scratchDir() puts into the folder name of
// each test.
class ArchiveCalls : public EngineTest {};

TEST_F(ArchiveCalls, EveryCapacityReadsAFullFileAndRefusesALargerOne) {
    ZipWriter zip;
    zip.add("global.lay", std::string("int NextMode 0\n"));
    for (int cap : kCapacities) {
        zip.add("exact" + std::to_string(cap), pattern(static_cast<size_t>(cap), cap), true);
        zip.add("over" + std::to_string(cap), pattern(static_cast<size_t>(cap) + 1, cap), true);
    }
    ASSERT_TRUE(start(zip));
    for (int cap : kCapacities) {
        SCOPED_TRACE(cap);
        const auto size = static_cast<size_t>(cap);
        // The 64 spare bytes let a write past the capacity land in owned memory, where the check
        // of buf[size] can see it.
        std::vector<uint8_t> buf(size + 64, kSentinel);
        EXPECT_EQ(qivLoadFile(buf.data(), cap, ("exact" + std::to_string(cap)).c_str()), cap);
        EXPECT_TRUE(std::equal(buf.begin(), buf.begin() + cap, pattern(size, cap).begin()));
        EXPECT_EQ(buf[size], kSentinel);

        // The successful read left pattern bytes behind; without a refill the count below could
        // not show an untouched buffer.
        std::fill(buf.begin(), buf.end(), kSentinel);
        EXPECT_EQ(qivLoadFile(buf.data(), cap, ("over" + std::to_string(cap)).c_str()), 0);
        EXPECT_EQ(std::count(buf.begin(), buf.end(), kSentinel), static_cast<long>(buf.size()))
            << "an oversize file must leave the buffer alone";
    }
}

TEST_F(ArchiveCalls, MissingFilesAndBadArgumentsGiveZero) {
    ZipWriter zip;
    // A blank global.lay is enough for the engine to start.
    zip.add("global.lay", std::string("\n"));
    zip.add("bullet.dat", pattern(100, 1));
    ASSERT_TRUE(start(zip));
    std::vector<uint8_t> buf(30720, kSentinel);
    EXPECT_EQ(qivLoadFile(buf.data(), 30720, "missing.dat"), 0);
    EXPECT_EQ(qivLoadFile(buf.data(), 30720, ""), 0);
    EXPECT_EQ(qivLoadFile(buf.data(), 30720, nullptr), 0);
    EXPECT_EQ(qivLoadFile(nullptr, 30720, "bullet.dat"), 0);
    EXPECT_EQ(qivLoadFile(buf.data(), 0, "bullet.dat"), 0);
    EXPECT_EQ(qivLoadFile(buf.data(), -5, "bullet.dat"), 0);
    EXPECT_EQ(qivLoadFile(buf.data(), 30720, "../bullet.dat"), 0);
    // One count covers all the refused calls above, since they share the buffer and nothing
    // refills it in between.
    EXPECT_EQ(std::count(buf.begin(), buf.end(), kSentinel), 30720);
    // a short file is read whole; the rest of the buffer stays as it was
    EXPECT_EQ(qivLoadFile(buf.data(), 30720, "bullet.dat"), 100);
    EXPECT_EQ(buf[100], kSentinel);
}

TEST_F(ArchiveCalls, WithoutAnArchiveNothingStartsAndCallsAreHarmless) {
    EXPECT_FALSE(qivInit(nullptr, nullptr, 0, (qivtest::scratchDir() + "/none.dat").c_str()));
    char buf[16];
    EXPECT_EQ(qivLoadFile(buf, 16, "global.lay"), 0);
    EXPECT_EQ(qivGetVar("NextMode"), 0);
    EXPECT_FALSE(qivUpdate(nullptr));
    // Shutting down must work with no engine running and more than once; the fixture's TearDown
    // adds a third call.
    qivUninit();
    qivUninit();
}

TEST_F(ArchiveCalls, TheFileSourceReadsTheEngineArchiveWhileTheEngineIsUp) {
    ZipWriter zip;
    zip.add("global.lay", std::string("\n"));
    zip.add("bullet.dat", pattern(100, 1));
    ASSERT_TRUE(start(zip));
    std::vector<uint8_t> out;
    ASSERT_TRUE(qivFileSource().load("bullet.dat", out));
    EXPECT_EQ(out, pattern(100, 1));
    EXPECT_FALSE(qivFileSource().load("missing.dat", out));
    EXPECT_TRUE(out.empty());
    qivUninit();
    // The failed load before this already emptied the vector, so it gets new content to show that
    // this failure clears it as well.
    out.assign(3, 1);
    EXPECT_FALSE(qivFileSource().load("bullet.dat", out));
    EXPECT_TRUE(out.empty());
}

TEST_F(ArchiveCalls, AnOpenFileReadsAnyRangeInEitherDirection) {
    ZipWriter zip;
    zip.add("stored.bin", pattern(100000, 3));
    zip.add("packed.bin", pattern(100000, 4), true);
    const std::string path = qivtest::scratchDir() + "/ranges.dat";
    ASSERT_TRUE(zip.write(path));
    qiv::Archive pack;
    ASSERT_TRUE(pack.open(path));
    EXPECT_EQ(pack.openFile("missing.bin"), nullptr);
    for (int seed : {3, 4}) {
        SCOPED_TRACE(seed);
        std::unique_ptr<qiv::ArchiveFile> f =
            pack.openFile(seed == 3 ? "stored.bin" : "packed.bin");
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->size(), 100000);
        const std::vector<uint8_t> whole = pattern(100000, seed);
        // The order jumps back and forth, so a reader that can only move forward through packed
        // data would fail. {99999, 1} is the last byte, and {7, 0} must succeed although an empty
        // vector may hand over a null pointer.
        struct Range {
            uint64_t offset, count;
        } ranges[] = {{90000, 10000}, {0, 16}, {50000, 1}, {49999, 3}, {99999, 1}, {7, 0}};
        for (const Range& r : ranges) {
            std::vector<uint8_t> out(r.count, kSentinel);
            ASSERT_TRUE(f->read(r.offset, out.data(), r.count)) << r.offset;
            EXPECT_TRUE(std::equal(out.begin(), out.end(), whole.begin() + r.offset)) << r.offset;
        }
        uint8_t out[8] = {};
        // 99996 + 8 is 100004, four bytes beyond the file's 100000.
        EXPECT_FALSE(f->read(99996, out, 8)) << "past the end is no full read";
    }
    std::unique_ptr<qiv::ArchiveFile> kept = pack.openFile("stored.bin");
    kept.reset();  // closed before the archive
    pack.close();
    EXPECT_EQ(pack.openFile("stored.bin"), nullptr) << "nothing is read from a closed archive";
}

// The application owns its engine: nothing of it lives behind the qiv… functions.
TEST_F(ArchiveCalls, AnEngineObjectRunsApartFromTheProgramWideOne) {
    ZipWriter zip;
    zip.add("global.lay", std::string("int NextMode 5\n"));
    zip.add("bullet.dat", pattern(10, 2));
    const std::string path = qivtest::scratchDir() + "/own.dat";
    ASSERT_TRUE(zip.write(path));
    QivEngine own;
    ASSERT_TRUE(own.initCanvas(nullptr, path.c_str()));
    EXPECT_EQ(own.getInt(own.getVar("NextMode")), 5);
    // The program-wide engine was not started in this test, so its lookup gives 0 while the
    // separate one finds the variable.
    EXPECT_EQ(qivGetVar("NextMode"), 0);
    std::vector<uint8_t> out;
    EXPECT_TRUE(own.files().load("bullet.dat", out));
    EXPECT_FALSE(qivFileSource().load("bullet.dat", out));
    own.uninit();
    EXPECT_FALSE(own.files().load("bullet.dat", out));
}

TEST_F(ArchiveCalls, AFolderOfLooseFilesStandsInForTheZip) {
    const std::filesystem::path dir = qivtest::scratchDir() + "/loose";
    std::filesystem::create_directories(dir);
    // The temporary stream closes at the end of the statement, so the text is on disk before
    // qivInit reads the folder.
    std::ofstream(dir / "global.lay") << "int NextMode 7\n";
    std::ofstream(dir / "bullet.dat", std::ios::binary) << "abc";
    ASSERT_TRUE(qivInit(nullptr, nullptr, 0, dir.c_str()));
    // The zeroed buffer supplies the terminator: three bytes are read, and the string comparison
    // needs a fourth that is 0.
    char buf[8] = {};
    EXPECT_EQ(qivLoadFile(buf, 8, "bullet.dat"), 3);
    EXPECT_STREQ(buf, "abc");
    EXPECT_EQ(qivGetInt(qivGetVar("NextMode")), 7);
}

TEST_F(ArchiveCalls, ARelativeNameIsFoundInTheDataFolder) {
    const std::string dir = qivtest::scratchDir();
    ZipWriter zip;
    zip.add("global.lay", std::string("int NextMode 3\n"));
    ASSERT_TRUE(zip.write(dir + "/stg00.dat"));
    // This has to come before qivInit, which gets only the bare file name; the final 1 replaces a
    // value already in the environment.
    ASSERT_EQ(setenv("VELKO_DATA_DIR", dir.c_str(), 1), 0);
    EXPECT_TRUE(qivInit(nullptr, nullptr, 0, "stg00.dat"));
    EXPECT_EQ(qivGetInt(qivGetVar("NextMode")), 3);
}

TEST(Archive, StoredAndDeflatedMembersReadTheSame) {
    const std::string path = qivtest::scratchDir() + "/both.zip";
    ZipWriter zip;
    const auto data = pattern(5000, 9);
    zip.add("stored.bin", data, false);
    zip.add("packed.bin", data, true);
    ASSERT_TRUE(zip.write(path));
    qiv::Archive archive;
    ASSERT_TRUE(archive.open(path));
    std::vector<uint8_t> a, b;
    ASSERT_TRUE(archive.readAll("stored.bin", a));
    ASSERT_TRUE(archive.readAll("packed.bin", b));
    EXPECT_EQ(a, data);
    EXPECT_EQ(b, data);
    // The size is that of the unpacked data, and -1 keeps a missing member apart from an empty
    // one.
    EXPECT_EQ(archive.fileSize("packed.bin"), 5000);
    EXPECT_EQ(archive.fileSize("nothing"), -1);
    EXPECT_FALSE(archive.readAll("nothing", a));
}

TEST(Archive, ADamagedZipDoesNotOpen) {
    const std::string path = qivtest::scratchDir() + "/bad.zip";
    // The text begins with the signature of a zip entry, so those four bytes alone must not make
    // the archive open.
    std::ofstream(path, std::ios::binary) << "PK\x03\x04 this is no archive";
    qiv::Archive archive;
    EXPECT_FALSE(archive.open(path));
    EXPECT_EQ(archive.readInto(nullptr, 1, "x"), 0);
}

}  // namespace
