// The object-type compiler: exact row bytes from a small table, and every mistake in a table is
// refused instead of turning into a quietly wrong bullet.dat.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "datapack_support.h"

namespace datapack_test {
namespace {

namespace fs = std::filesystem;

class DataTableCompiler : public ::testing::Test {
protected:
    void SetUp() override {
        tablec = readSettings(dataDir() + "/texture_tools.txt")["tablec"];
        ASSERT_FALSE(tablec.empty());
        dir = freshFolder("tablec");
    }
    void TearDown() override { fs::remove_all(dir); }
    int compile(const std::string& toml) {
        const std::string src = dir + "/t.toml";
        writeFile(src, std::vector<uint8_t>(toml.begin(), toml.end()));
        fs::remove(dir + "/t.dat");
        return run({tablec, src, dir + "/t.dat"});
    }
    std::string tablec, dir;
};

TEST_F(DataTableCompiler, WritesTheRowsItIsGivenAndZeroElsewhere) {
    ASSERT_EQ(compile("[[rows]]\nfirst = 3\ncell = \"dot.red\"\nhit_factor = 0.375\n"
                      "hit_points = -2\nlayer = -1\nscore = 70000\nsound = 9\n"
                      "[[rows]]\nfirst = 508\nfamily = \"mate\"\nwidth = 30\n"),
              0);
    const auto bytes = readFile(dir + "/t.dat");
    ASSERT_EQ(bytes.size(), 30720u);
    const auto rows = parseRows(bytes);
    const TypeRow& r = rows[3];
    const float f = 1.0f / 1024.0f, g = f / 2.0f;
    EXPECT_EQ(r.uv[0], -g);  // dot.red is the sheet's first cell, 8 x 8 at (0, 0)
    EXPECT_EQ(r.uv[1], -g);
    EXPECT_EQ(r.uv[2], 8.0f * f - g);
    EXPECT_EQ(r.uv[3], 8.0f * f - g);
    EXPECT_EQ(r.width, 8);
    EXPECT_EQ(r.hitFactor, 384);  // 0.375 in 22.10
    EXPECT_EQ(r.hitPoints, -2);
    EXPECT_EQ(r.layer, -1);
    EXPECT_EQ(r.score, 70000);
    EXPECT_EQ(r.sound, 9);
    EXPECT_EQ(bytes[3 * 60 + 36], 0xFE);  // little-endian, two's complement
    EXPECT_EQ(bytes[3 * 60 + 39], 0xFF);
    EXPECT_EQ(rows[508].width, 30);
    EXPECT_EQ(rows[511].height, 20);
    for (int i : {0, 2, 4, 507}) {
        EXPECT_TRUE(std::all_of(bytes.begin() + i * 60, bytes.begin() + i * 60 + 60, [](uint8_t b) {
            return b == 0;
        })) << i;
    }
}

TEST_F(DataTableCompiler, RefusesBrokenTables) {
    const char* cases[] = {
        "[[rows]]\nfirst = 508\nfamily = \"dot\"\n",   // runs past row 511
        "[[rows]]\nfirst = -1\n",                      // before row 0
        "[[rows]]\nfirst = 5\n[[rows]]\nfirst = 5\n",  // a row given twice
        "[[rows]]\nfirst = 5\ncell = \"no.such\"\n",   // unknown picture
        "[[rows]]\nfirst = 5\ncell = \"moth.red\"\nwidth = 20\nanim_interval = 4\n",  // frames
        "[[rows]]\nfirst = 5\ncell = \"moth.red\"\n",  // frames, no interval
        "[[rows]]\nfirst = 5\nsound = 70\n",           // no such sound
        "[[rows]]\nfirst = 5\nrotation = 3\n",         // no such rotation
        "[[rows]]\nfirst = 5\nhit_points = 1.5\n",     // not a whole number
        "[[rows]]\nfirst = 5\nlayer = \n",             // not TOML
        "first = 5\n",                                 // no rows at all
    };
    for (const char* toml : cases) {
        SCOPED_TRACE(toml);
        EXPECT_EQ(compile(toml), 1);
        EXPECT_FALSE(fs::exists(dir + "/t.dat"));
    }
}

}  // namespace
}  // namespace datapack_test
