// The layouts of data/layouts as the pack holds them: all of them, parsing against the packed
// declarations, with the hint lines laid out the way the game fades them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "data/datapack_support.h"
#include "qiv/entry_table.h"
#include "qiv/layout_parser.h"

namespace {

namespace fs = std::filesystem;
using datapack_test::packFile;

fs::path sourceLayouts() {
    return fs::path(VELKO_TEST_DATA_DIR).parent_path().parent_path() / "data" / "layouts";
}

std::vector<fs::path> layoutSources() {
    std::vector<fs::path> files;
    for (const auto& f : fs::directory_iterator(sourceLayouts())) {
        if (f.path().extension() == ".lay") files.push_back(f.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

std::string text(const std::vector<uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

class PackedLayouts : public testing::Test {
protected:
    void SetUp() override {
        const auto global = packFile("global.lay");
        if (global.empty()) GTEST_SKIP() << "the pack is not built";
        std::string font, error;
        ASSERT_TRUE(qiv::parseDeclarations(text(global), table, font, error)) << error;
    }
    qiv::EntryTable table;
};

TEST_F(PackedLayouts, EveryLayoutOfTheFolderIsPackedAsItIs) {
    const auto files = layoutSources();
    ASSERT_GE(files.size(), 3u);
    for (const auto& f : files) {
        SCOPED_TRACE(f.filename().string());
        const auto packed = packFile(f.filename().string());
        EXPECT_FALSE(packed.empty()) << "a layout left out of the pack";
        EXPECT_EQ(packed, datapack_test::readFile(f.string()));
    }
}

TEST_F(PackedLayouts, EveryLayoutParsesAgainstTheDeclarations) {
    for (const auto& f : layoutSources()) {
        if (f.filename() == "global.lay") continue;
        SCOPED_TRACE(f.filename().string());
        qiv::Layout layout;
        std::string error;
        EXPECT_TRUE(qiv::parseLayout(text(packFile(f.filename().string())), table, layout, error))
            << error;
    }
}

// The game shows a hint line and its backing together and gives the backing 96/255 of the
// line's alpha; a backing inside its line would take the line's alpha a second time.
TEST_F(PackedLayouts, HintBackingsFadeOnceAndSitUnderTheirLines) {
    const char* lines[2][3] = {{"Hint1", "HintBack1", "txtHint1"},
                               {"Hint2", "HintBack2", "txtHint2"}};
    for (const auto& names : lines) {
        SCOPED_TRACE(names[0]);
        const int line = table.find(names[0]);
        const int back = table.find(names[1]);
        const int words = table.find(names[2]);
        ASSERT_TRUE(line && back && words);
        EXPECT_FALSE(table.effectiveVisible(back)) << "hidden until the game shows the line";
        EXPECT_LT(back, words) << "drawn before the text";
        table.get(line)->visible = true;
        table.get(back)->visible = true;
        EXPECT_TRUE(table.effectiveVisible(words));
        for (int a : {255, 200, 128, 1, 0}) {
            SCOPED_TRACE(a);
            table.get(line)->setAlpha(a);
            table.get(back)->setAlpha(a * 96 / 255);
            EXPECT_EQ(table.effectiveAlpha(back), a * 96 / 255);
            EXPECT_EQ(table.effectiveAlpha(words), a);
        }
        int lx = 0, ly = 0, bx = 0, by = 0, wx = 0, wy = 0;
        table.absolutePos(line, lx, ly);
        table.absolutePos(back, bx, by);
        table.absolutePos(words, wx, wy);
        EXPECT_EQ(bx, lx);
        EXPECT_EQ(by, ly);
        const qiv::Entry& b = *table.get(back);
        const qiv::Entry& w = *table.get(words);
        EXPECT_TRUE(wx >= bx && wx + w.w <= bx + b.w) << "the text inside its backing";
        EXPECT_TRUE(wy >= by && wy + w.h <= by + b.h);
    }
}

}  // namespace
