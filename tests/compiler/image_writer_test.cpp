// Image layout, the order of code, imports and the compiler's file list.
#include <gtest/gtest.h>

#include <vector>

#include "compile_helper.h"

namespace compiler_test {
namespace {

// The sizes add up as 2 bytes of type count, a 48-byte record for std (32 of name and four words),
// 2 bytes of function count, an 8-byte function entry and one byte of code: 2 + 48 + 2 + 8 + 1 =
// 61.
TEST(ImageWriter, EmptySourceGivesThe61ByteImage) {
    const Result r = compileSource("");
    ASSERT_EQ(r.size, 61) << r.message;
    std::vector<uint8_t> expected(61, 0);
    expected[0] = 1;  // T
    expected[2] = 's';
    expected[3] = 't';
    expected[4] = 'd';
    // std has no member words, so its empty block of words and its code both start at 60.
    expected[34] = 60;                                                      // varInitOffset
    for (int i = 42; i < 46; ++i) expected[static_cast<size_t>(i)] = 0xFF;  // finalFunc -1
    expected[50] = 1;                                                       // F
    expected[52] = 60;                                                      // codeOffset
    expected[60] = 0x22;
    EXPECT_EQ(hex(r.image), hex(expected));
}

TEST(ImageWriter, CompileWithoutFilesGives61Bytes) {
    Rindel::Parser parser;
    std::vector<uint8_t> out(100);
    EXPECT_EQ(parser.compile(out.data(), out.size()), 61);
    EXPECT_EQ(out[60], 0x22);
}

TEST(ImageWriter, TooSmallBufferGivesZeroAndEmptiesTheFileList) {
    Rindel::MemorySourceProvider sources;
    sources.set("a.rds", "bullet B { func Action() { wait 1; } }\n");
    Rindel::Parser parser(&sources);
    parser.addFile("a.rds");
    std::vector<uint8_t> out(200, 0xEE);
    const int size = parser.compile(out.data(), out.size());
    ASSERT_GT(size, 61);
    // compile() has emptied the list, so the file is added again.
    parser.addFile("a.rds");
    std::vector<uint8_t> small(static_cast<size_t>(size), 0xEE);
    // One byte too few gives 0, while source errors give -1. The buffer is one byte longer than
    // the capacity passed in, and that byte shows whether the writer kept to its limit.
    EXPECT_EQ(parser.compile(small.data(), static_cast<size_t>(size - 1)), 0);
    EXPECT_EQ(small[static_cast<size_t>(size - 1)], 0xEE);  // nothing past the capacity
    // the list was emptied: the next compile has no files
    EXPECT_EQ(parser.compile(out.data(), out.size()), 61);
}

// Indices follow the source: types are std 0, B 1, A 2, and functions are std's Action 0, B's 1,
// A's 2 and 3, zeta 4, alpha 5. The code area is laid out by name instead, so the offsets below
// run against the indices.
TEST(ImageWriter, TypeIndicesFollowDeclarationsAndCodeFollowsNames) {
    const Result r = compileSource(
        "bullet B { func Action() { wait 1; } }\n"
        "bullet A { var w[3] = 2; var s; func Action() { wait 2; } func Final() { } }\n"
        "func zeta() { }\nfunc alpha() { }\n");
    ASSERT_GT(r.size, 0) << r.message;
    ASSERT_EQ(typeCount(r.image), 3);
    ASSERT_EQ(funcCount(r.image), 6);
    const auto std0 = typeRecord(r.image, 0);
    const auto b = typeRecord(r.image, 1);
    const auto a = typeRecord(r.image, 2);
    EXPECT_EQ(b.nameView(), "B");
    EXPECT_EQ(a.nameView(), "A");
    EXPECT_EQ(b.actionFunc, 1);
    EXPECT_EQ(b.finalFunc, -1);
    EXPECT_EQ(a.actionFunc, 2);
    EXPECT_EQ(a.finalFunc, 3);
    // global functions by name (alpha = 5 before zeta = 4), then A, B, std by name
    EXPECT_LT(funcEntry(r.image, 5).codeOffset, funcEntry(r.image, 4).codeOffset);
    EXPECT_LT(funcEntry(r.image, 4).codeOffset, a.varInitOffset);
    EXPECT_LT(funcEntry(r.image, 2).codeOffset, b.varInitOffset);
    EXPECT_LT(funcEntry(r.image, 1).codeOffset, std0.varInitOffset);
    EXPECT_EQ(std0.varInitOffset, funcEntry(r.image, 0).codeOffset);
    // A's member words: the array's three words hold 2.0, the scalar 0
    EXPECT_EQ(a.varCount, 4);
    // Numbers are stored times 1024, so 2.0 is 2048.
    EXPECT_EQ(s32(r.image, a.varInitOffset), 2048);
    EXPECT_EQ(s32(r.image, a.varInitOffset + 8), 2048);
    EXPECT_EQ(s32(r.image, a.varInitOffset + 12), 0);
    // A's words come before its functions: four words are 16 bytes, and the next 7 are Action's
    // wait with its return.
    EXPECT_EQ(funcEntry(r.image, 3).codeOffset, a.varInitOffset + 16 + 7);  // Action before Final
    EXPECT_EQ(r.image.back(), 0x22);                                        // std's Action
    EXPECT_EQ(Rindel::ScriptImage::check(r.image.data(), r.image.size()), Rindel::ImageError::None);
}

// As an array size N = 2.7 is cut to 2, so a has 2 words, b has 3 and the type 5. b begins at byte
// 8 and holds 3 * 1024 = 3072. As an option N keeps its fraction: 2.7 * 1024 = 2764.8 is stored as
// 2764.
TEST(ImageWriter, MemberSizesAndOptionsFoldFromEarlierConstants) {
    const Result r = compileSource(
        "const N = 2.7;\nbullet B<(-1)> { const M = 3; var a[N]; var b[M] = M; func Action() { } "
        "}\n"
        "bullet C<N> { func Action() { new B<1>; new C; } }\n");
    ASSERT_GT(r.size, 0) << r.message;
    EXPECT_EQ(typeRecord(r.image, 1).varCount, 5);
    EXPECT_EQ(s32(r.image, typeRecord(r.image, 1).varInitOffset + 8), 3072);
    // C's default option is the raw 2.7
    EXPECT_EQ(hex(funcCode(r.image, 2)),
              "00 00 04 00 00 21 01 00 03 00 CC 0A 00 00 21 02 00 03 22");
}

// The result is the file's place in the list, counted from 0, or -1 for a repeated path.
TEST(Files, AddFileRefusesAPathAlreadyListed) {
    Rindel::Parser parser;
    EXPECT_EQ(parser.addFile("a.rds"), 0);
    EXPECT_EQ(parser.addFile("b.rds"), 1);
    EXPECT_EQ(parser.addFile("a.rds"), -1);
}

// An import path is joined to the folder of the importing file, so main's "sub/x.rds" is
// dir/sub/x.rds; the last entry is a decoy that would not parse. main imports itself, and x and y
// import each other, which ends only because a file is not parsed a second time.
TEST(Files, ImportsAreRelativeToTheImporterAndParsedOnce) {
    const Result r = compileFiles({
        {"dir/main.rds",
         "import \"sub/x.rds\"\nimport \"main.rds\"\nimport \"sub/x.rds\"\n"
         "bullet M { func Action() { new X<1>; } }\n"},
        {"dir/sub/x.rds", "import \"y.rds\"\nbullet X { func Action() { } }\n"},
        {"dir/sub/y.rds", "import \"x.rds\"\nbullet Y { func Action() { } }\n"},
        {"sub/x.rds", "this file must not be read\n"},
    });
    ASSERT_GT(r.size, 0) << r.message;
    // declarations of an import are met at the import: Y (inside x's import) comes first
    EXPECT_EQ(typeRecord(r.image, 1).nameView(), "Y");
    EXPECT_EQ(typeRecord(r.image, 2).nameView(), "X");
    EXPECT_EQ(typeRecord(r.image, 3).nameView(), "M");
}

TEST(Files, AStringRunsToTheLastQuoteOfItsLine) {
    // The text up to the last quote belongs to the string, so the extra word raises no syntax
    // error, yet the file read is lib.rds.
    const Result r = compileFiles({{"main.rds", "import \"lib.rds\" ignored \"\n"},
                                   {"lib.rds", "bullet L { func Action() { } }\n"}});
    ASSERT_GT(r.size, 0) << r.message;
    EXPECT_EQ(typeRecord(r.image, 1).nameView(), "L");
}

TEST(Files, CompilingTwiceGivesTheSameBytes) {
    Rindel::MemorySourceProvider sources;
    sources.set("a.rds",
                "bullet B<1> { var v = 3; func Action(a) { var i; for (i = 0; i < a; i++) "
                "{ new B(i); wait 1; } } }\n");
    // One parser serves both runs, so anything left over from the first could show in the second.
    Rindel::Parser parser(&sources);
    std::vector<uint8_t> first(1000), second(1000);
    parser.addFile("a.rds");
    const int n1 = parser.compile(first.data(), first.size());
    parser.addFile("a.rds");
    const int n2 = parser.compile(second.data(), second.size());
    ASSERT_GT(n1, 61);
    EXPECT_EQ(n1, n2);
    EXPECT_EQ(first, second);
}

TEST(Files, ManyDeclarationsAreAllKept) {
    // far more than a fixed 200-entry parser stack holds
    std::string source;
    for (int i = 0; i < 2000; ++i)
        source += "const C" + std::to_string(i) + " = " + std::to_string(i) + ";\n";
    // B uses the last constant, so losing that declaration would fail the compile. Its value 1999
    // * 1024 = 2046976 is 1F3C00 in hex, stored low byte first.
    source += "bullet B<C1999> { func Action() { } }\nfunc g() { new B; }\n";
    const Result r = compileSource(source);
    ASSERT_GT(r.size, 0) << r.message;
    EXPECT_EQ(hex(funcCode(r.image, 2)), "00 00 3C 1F 00 21 01 00 03 22");  // 1999.0
}

}  // namespace
}  // namespace compiler_test
