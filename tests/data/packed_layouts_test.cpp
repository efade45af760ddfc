// The layouts of data/layouts as the pack holds them: all of them, parsing against the packed
// declarations, with the hint lines laid out the way the game fades them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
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

// Every name the game looks up once at start-up: a missing one would leave its feature dark.
TEST_F(PackedLayouts, NamesTheGameLooksUpAreDeclared) {
    const char* names[] = {"NextMode", "Face1",    "Face2",    "bgmVolume", "BGM",
                           "Chara1",   "Chara2",   "Main1",    "Main2",     "txtMain1",
                           "txtMain2", "Hint1",    "Hint2",    "HintBack1", "HintBack2",
                           "txtHint1", "txtHint2", "layMenu0", "layMenu1",  "layMenu2",
                           "layMenu3", "layMenu4"};
    for (const char* n : names) EXPECT_NE(table.find(n), 0) << n;
    // the places the game puts the dialogue objects back to
    const std::pair<const char*, std::pair<int, int>> places[] = {{"Chara1", {160, 240}},
                                                                  {"Chara2", {480, 240}},
                                                                  {"Main1", {320, 70}},
                                                                  {"Main2", {320, 410}}};
    for (const auto& [n, xy] : places) {
        const qiv::Entry* e = table.get(table.find(n));
        ASSERT_NE(e, nullptr) << n;
        EXPECT_EQ(e->x, xy.first) << n;
        EXPECT_EQ(e->y, xy.second) << n;
    }
}

// The text boxes hang below their frames' places. Either box may stand at either place (the
// versus round end swaps them): at the top it lies below the status panels, which reach down
// to y 68, and at the foot it ends on the screen.
TEST_F(PackedLayouts, EitherTextBoxClearsThePanelsAtTheTopAndFitsAtTheFoot) {
    constexpr int kPanelsBottom = 68;
    const char* boxes[2][3] = {{"Main1", "MainBack1", "txtMain1"},
                               {"Main2", "MainBack2", "txtMain2"}};
    for (const auto& names : boxes) {
        SCOPED_TRACE(names[0]);
        const int frame = table.find(names[0]);
        ASSERT_TRUE(frame && table.find(names[1]) && table.find(names[2]));
        for (const int placeY : {70, 410}) {
            SCOPED_TRACE(placeY);
            table.get(frame)->x = 320;
            table.get(frame)->y = placeY;
            for (int i = 1; i < 3; ++i) {
                const int part = table.find(names[i]);
                int x = 0, y = 0;
                table.absolutePos(part, x, y);
                const qiv::Entry& e = *table.get(part);
                EXPECT_GT(y, kPanelsBottom) << names[i];
                EXPECT_TRUE(x >= 0 && x + e.w <= 640 && y + e.h <= 480) << names[i];
            }
        }
    }
}

// A dialogue runs until it ends and is then no longer updated: after its skip mark (what runs
// even when the talk is skipped) it sets NextMode and hides what it showed, before its end.
TEST_F(PackedLayouts, EveryDialogueSetsNextModeAndHidesItsBoxesBeforeItEnds) {
    const int nextMode = table.find("NextMode");
    const int boxes[] = {table.find("Chara1"), table.find("Chara2"), table.find("Main1"),
                         table.find("Main2")};
    const int texts[] = {table.find("txtMain1"), table.find("txtMain2")};
    int dialogues = 0;
    for (const auto& f : layoutSources()) {
        const std::string name = f.stem().string();
        const bool story = name.size() == 7 && name.rfind("st", 0) == 0 && name[4] == '_';
        const bool versus = name.rfind("vs", 0) == 0;
        if (!story && !versus) continue;
        SCOPED_TRACE(name);
        ++dialogues;
        qiv::Layout layout;
        std::string error;
        ASSERT_TRUE(qiv::parseLayout(text(packFile(f.filename().string())), table, layout, error))
            << error;
        size_t from = 0;
        for (size_t i = 0; i < layout.steps.size(); ++i) {
            if (layout.steps[i].op == qiv::StepOp::Skip) from = i + 1;
            ASSERT_NE(layout.steps[i].op, qiv::StepOp::Hold) << "a dialogue must end";
        }
        std::set<int> shown, typed;
        for (const qiv::Step& st : layout.steps) {
            if (st.op == qiv::StepOp::Show) shown.insert(st.target);
            if (st.op == qiv::StepOp::Text || st.op == qiv::StepOp::Add) typed.insert(st.target);
        }
        int mode = -1;
        for (size_t i = from; i < layout.steps.size(); ++i) {
            const qiv::Step& st = layout.steps[i];
            if (st.op == qiv::StepOp::End) break;
            if (st.op == qiv::StepOp::Set && st.target == nextMode) mode = st.a;
            if (st.op == qiv::StepOp::Hide) shown.erase(st.target);
            if (st.op == qiv::StepOp::Clear) typed.erase(st.target);
        }
        EXPECT_NE(mode, -1) << "NextMode is not set after the skip mark";
        if (name == "vsIn") {
            EXPECT_NE(mode, 1) << "the match would end before its round";
        } else if (versus) {
            EXPECT_EQ(mode, 1) << "one round per match";
        } else {
            EXPECT_TRUE(mode >= 0 && mode <= 2);
        }
        for (int b : boxes) EXPECT_EQ(shown.count(b), 0u) << "still shown: " << b;
        for (int t : texts) EXPECT_EQ(typed.count(t), 0u) << "still typed: " << t;
    }
    EXPECT_GE(dialogues, 7);  // vsIn and vs00 .. vs05 at least
}

}  // namespace
