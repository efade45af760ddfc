// The pipeline repeats itself: the tools give the same bytes again, and the archive does not
// depend on the order or the times of its inputs. Also the archive format itself.
#include <gtest/gtest.h>
#include <physfs.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "datapack_support.h"

namespace datapack_test {
namespace {

namespace fs = std::filesystem;

uint32_t le16(const std::vector<uint8_t>& b, size_t at) { return b[at] | (b[at + 1] << 8); }
// Built from unsigned halves, so a top byte of 0x80 or more does not shift into a sign bit. The
// caller must make sure that four bytes exist at this offset.
uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
    return le16(b, at) | (le16(b, at + 2) << 16);
}

TEST(DataDeterminism, TexturesAndTableComeOutTheSameAgain) {
    auto tools = readSettings(dataDir() + "/texture_tools.txt");
    // operator[] yields an empty string for a key that is not in the settings; stopping here
    // avoids running a program without a name.
    ASSERT_FALSE(tools["texgen"].empty());
    const std::string out = freshFolder("texgen");
    ASSERT_EQ(run({tools["texgen"], out, out + "/sheet.png"}), 0);
    int compared = 0;
    // Walks the build's texture folder and not the new output, so the additional sheet.png in the
    // output is not looked up in the archive.
    for (const auto& entry : fs::directory_iterator(tools["textures"])) {
        if (entry.path().extension() != ".png") continue;
        SCOPED_TRACE(entry.path().filename().string());
        const auto again = readFile(out + "/" + entry.path().filename().string());
        // Two empty results would compare equal below, so emptiness is refused first.
        EXPECT_FALSE(again.empty());
        EXPECT_TRUE(again == readFile(entry.path().string()));
        EXPECT_TRUE(again == packFile(entry.path().filename().string()));
        ++compared;
    }
    // Without the count, a folder with too few pictures would pass, since the loop compares just
    // what it finds.
    EXPECT_EQ(compared, std::stoi(tools["count"]));
    ASSERT_EQ(run({tools["tablec"], tools["table"], out + "/bullet.dat"}), 0);
    EXPECT_TRUE(readFile(out + "/bullet.dat") == packFile("bullet.dat"));
    // Reached when no ASSERT has failed; otherwise the folder stays behind.
    fs::remove_all(out);
}

TEST(DataDeterminism, ArchiveIgnoresInputOrderAndTimes) {
    auto tools = readSettings(dataDir() + "/pack_tools.txt");
    ASSERT_FALSE(tools["packer"].empty());
    const std::string out = freshFolder("repack");
    // fresh copies (new modification times), listed in reverse order
    std::vector<std::string> inputs;
    {
        std::ifstream list(tools["list"]);
        for (std::string line; std::getline(list, line);) {
            if (!line.empty()) inputs.push_back(line);
        }
    }
    ASSERT_FALSE(inputs.empty());
    std::reverse(inputs.begin(), inputs.end());
    std::vector<std::string> argv = {tools["packer"], "-o", out + "/stg00.dat"};
    for (size_t i = 0; i < inputs.size(); ++i) {
        // A numbered folder for each copy changes the path but keeps the file name, which becomes
        // the entry name. If folders leaked into the archive, the comparison below would fail.
        const fs::path dir = fs::path(out) / std::to_string(i);
        fs::create_directories(dir);
        const fs::path copy = dir / fs::path(inputs[i]).filename();
        fs::copy_file(inputs[i], copy);
        argv.push_back(copy.string());
    }
    ASSERT_EQ(run(argv), 0);
    EXPECT_TRUE(readFile(out + "/stg00.dat") == readFile(tools["archive"]));
    fs::remove_all(out);
}

class DataPacker : public ::testing::Test {
protected:
    void SetUp() override {
        packer = readSettings(dataDir() + "/pack_tools.txt")["packer"];
        ASSERT_FALSE(packer.empty());
        dir = freshFolder("packer");
    }
    void TearDown() override { fs::remove_all(dir); }
    // The name may contain folders, which are created on the way; the full path comes back, ready
    // to pass to the packer.
    std::string file(const std::string& name, const std::vector<uint8_t>& bytes) {
        const std::string p = dir + "/" + name;
        fs::create_directories(fs::path(p).parent_path());
        writeFile(p, bytes);
        return p;
    }
    std::string packer, dir;
};

TEST_F(DataPacker, WritesSortedRootEntriesWithoutTimesThatPhysfsReads) {
    std::vector<uint8_t> text(4000, 'a');  // compresses well: deflated
    std::vector<uint8_t> noise(3000);      // does not: stored
    uint32_t s = 12345;
    // A linear congruential generator with a fixed seed gives the same noise in every run. The top
    // byte is taken because the low bits of such a generator repeat after short periods.
    for (auto& b : noise) b = static_cast<uint8_t>((s = s * 1103515245u + 12345u) >> 24);
    const std::vector<uint8_t> empty;
    const std::string zip = dir + "/out.zip";
    ASSERT_EQ(run({packer, "-o", zip, file("sub/zeta.txt", text), file("alpha.bin", noise),
                   file("mid.dat", empty)}),
              0);
    const std::vector<uint8_t> z = readFile(zip);
    ASSERT_GE(z.size(), 22u);
    // The end record is 22 bytes when the archive has no comment, so it must be the last thing in
    // the file. It holds the entry count at offset 10 and the start of the central directory at
    // 16.
    const size_t end = z.size() - 22;
    ASSERT_EQ(le32(z, end), 0x06054b50u);
    ASSERT_EQ(le16(z, end + 10), 3u);
    size_t at = le32(z, end + 16);
    struct Seen {
        std::string name;
        uint32_t method;
    };
    std::vector<Seen> seen;
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(le32(z, at), 0x02014b50u);
        EXPECT_EQ(le16(z, at + 12), 0u);       // time 00:00
        // A DOS date packs years since 1980 from bit 9, the month from bit 5 and the day below: 0
        // + (1 << 5) + 1 = 0x21.
        EXPECT_EQ(le16(z, at + 14), 0x0021u);  // date 1980-01-01
        EXPECT_EQ(le16(z, at + 30), 0u);       // no extra field
        const uint32_t nameLen = le16(z, at + 28);
        seen.push_back(
            {std::string(z.begin() + at + 46, z.begin() + at + 46 + nameLen), le16(z, at + 10)});
        // A central header is 46 fixed bytes plus the name. This step lands on the next header
        // because there is no extra field or entry comment; for alpha.bin it is 46 + 9 = 55.
        at += 46 + nameLen;
    }
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].name, "alpha.bin");
    EXPECT_EQ(seen[0].method, 0u);
    EXPECT_EQ(seen[1].name, "mid.dat");
    EXPECT_EQ(seen[2].name, "zeta.txt");  // the folder is dropped: names sit at the root
    EXPECT_EQ(seen[2].method, 8u);

    // PHYSFS_init fails when the library is already running, which packFile may have caused
    // earlier in the same process.
    ASSERT_TRUE(PHYSFS_isInit() || PHYSFS_init(nullptr));
    // A mount point of its own keeps these names apart from the files of stg00.dat.
    ASSERT_TRUE(PHYSFS_mount(zip.c_str(), "packer_test", 1));
    const std::pair<const char*, const std::vector<uint8_t>*> expected[] = {
        {"alpha.bin", &noise}, {"zeta.txt", &text}, {"mid.dat", &empty}};
    for (auto [name, want] : expected) {
        SCOPED_TRACE(name);
        PHYSFS_File* f = PHYSFS_openRead((std::string("packer_test/") + name).c_str());
        ASSERT_NE(f, nullptr);
        std::vector<uint8_t> got(static_cast<size_t>(PHYSFS_fileLength(f)));
        EXPECT_EQ(PHYSFS_readBytes(f, got.data(), got.size()),
                  static_cast<PHYSFS_sint64>(got.size()));
        PHYSFS_close(f);
        EXPECT_TRUE(got == *want);
    }
    // Must come before TearDown deletes the archive, or PhysicsFS would keep a mount of a removed
    // file.
    PHYSFS_unmount(zip.c_str());
}

// Folders are dropped from entry names, so both inputs would become same.txt. A missing input is
// refused in the same way, and neither failure may leave a partial archive.
TEST_F(DataPacker, RefusesTwoFilesOfOneNameAndLeavesNoArchive) {
    const std::string zip = dir + "/out.zip";
    EXPECT_NE(run({packer, "-o", zip, file("a/same.txt", {1}), file("b/same.txt", {2})}), 0);
    EXPECT_FALSE(fs::exists(zip));
    EXPECT_NE(run({packer, "-o", zip, dir + "/missing.txt"}), 0);
    EXPECT_FALSE(fs::exists(zip));
}

}  // namespace
}  // namespace datapack_test
