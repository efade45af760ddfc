// Every message of the compiler as the tool prints it: line prefix and file wrappers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "compile_helper.h"

namespace compiler_test {
namespace {

// Parse errors and member-function errors carry the quoted wrapper, global functions the plain.
const std::string kQuoted = "in \"main.rds\"\n";
const std::string kPlain = "in main.rds\n";

struct MessageCase {
    const char* source;
    // The complete text, with any wrapper and line, since it is compared whole.
    std::string message;
};

const MessageCase kMessages[] = {
    // scanning and parsing
    {"func f() { a & b; }\n", kQuoted + "1: 字句エラー \"&\""},
    {"func f() { }\r", kQuoted + "1: 字句エラー \"\r\""},
    {"func f() { }\n/* open\n\n", kQuoted + "4: コメント閉記号が見つかりません"},
    {"func f() {\n 1 +;\n}\n", kQuoted + "2: 構文エラー"},
    {"func f() { }\n// no newline at the end", kQuoted + "2: 構文エラー"},
    {"func f() { ; }\n", kQuoted + "1: 構文エラー"},
    {"const A = b;\n", kQuoted + "1: const定数を数値にできませんでした"},
    {"bullet std { func Action() { } }\n", kQuoted + "1: そのbullet名はすでに存在します"},
    {"bullet B { func Action() { } }\nbullet B { }\n",
     kQuoted + "2: そのbullet名はすでに存在します"},
    {"bullet B<x> { }\n", kQuoted + "1: デフォルトのオプション値を数値にできませんでした"},
    {"bullet B { var a[x]; }\n", kQuoted + "1: 配列数を数値にできませんでした"},
    {"bullet B { var a = x; }\n", kQuoted + "1: 変数の初期値を数値にできませんでした"},
    {"bullet B { const C = y; }\n", kQuoted + "1: const定数を数値にできませんでした"},
    // code generation
    {"func f() { const A = x; }\n", kPlain + "1: 定数の定義に失敗しました"},
    {"func f() { var a[x]; }\n", kPlain + "1: 配列数を数値にできませんでした"},
    {"func f() { var a[2] = 1; }\n", kPlain + "1: 配列は初期化できません"},
    {"func f() { var a; a[0]; }\n", kPlain + "1: aに配列インデックスを指定できません"},
    {"func f() { var a[1]; a[0]; }\n", kPlain + "1: aに配列インデックスを指定できません"},
    {"func f() { var a[2]; a; }\n", kPlain + "1: aには配列インデックス指定が必要です"},
    {"bullet B { func Action() {\n y; } }\n", kQuoted + "2: yは定義されていません"},
    {"const K = 1;\nfunc f() { return K; }\n", kPlain + "2: Kは定義されていません"},
    {"func f() { { const K = 2; } K; }\n", kPlain + "1: Kは定義されていません"},
    {"func f() { var o; o.getX(); }\n", kPlain + "1: 変数oは弾タイプではありません"},
    {"func f() { var <Q> o; o.getX(); }\n", kPlain + "1: 変数oのタイプQは存在しません"},
    {"func f() { getX(1); }\n", kPlain + "1: 関数getXと引数の数が一致しません"},
    {"func g(a) { }\nfunc f() { g(); }\n", kPlain + "2: 関数gと引数の数が一致しません"},
    {"func g(a) { }\nfunc f() { task g(1, 2); }\n", kPlain + "2: 関数gと引数の数が一致しません"},
    {"func f() { nothing(); }\n", kPlain + "1: nothingは関数ではありません"},
    {"func f() { task getX(); }\n", kPlain + "1: getXは関数ではありません"},
    {"func f() { new Q; }\n", kPlain + "1: Qはbulletではありません"},
    {"bullet Q { func act() { } }\nfunc f() { new Q<1>; }\n",
     kPlain + "2: Qにfunc Actionが見つかりません"},
    {"bullet Q { func Action(a) { } }\nfunc f() { new Q<1>; }\n",
     kPlain + "2: bullet Qのfunc Actionの引数の数が一致しません"},
    {"bullet Q { func Action() { } }\nfunc f() { new Q; }\n",
     kPlain + "2: オプション値の指定が必要です"},
    {"bullet Q<(-1)> { func Action() { new Q; } }\n", kQuoted + "1: オプション値の指定が必要です"},
    {"bullet Q { }\n", "func Actionがbullet Qにありません"},
    // mended faults
    {"func f() { }\nfunc f() { }\n", kQuoted + "2: 関数fはすでに定義されています"},
    {"bullet B { func Action() { } func Action() { } }\n",
     kQuoted + "1: 関数Actionはすでに定義されています"},
    {"func f() { var a; var a; }\n", kPlain + "1: aはすでに定義されています"},
    {"func f(a, a) { }\n", kPlain + "1: aはすでに定義されています"},
    {"func f() { var a; { const a = 1; } }\n", kPlain + "1: aはすでに定義されています"},
    {"func f() { break; }\n", kPlain + "1: ループの外でbreak/continueは使えません"},
    {"func f() { if (1) continue; }\n", kPlain + "1: ループの外でbreak/continueは使えません"},
    {"const C = 1;\nfunc f() { C = 2; }\n", kPlain + "2: Cには代入できません"},
    {"const C = 1;\nfunc f() { C += 2; }\n", kPlain + "2: Cには代入できません"},
    {"const C = 1;\nfunc f() { C++; }\n", kPlain + "2: Cには代入できません"},
    {"const C = 1;\nfunc f() { return --C; }\n", kPlain + "2: Cには代入できません"},
    {"const C = 1;\nfunc f() { return C = 3; }\n", kPlain + "2: Cには代入できません"},
    {"const C = 1 / 0;\n", kQuoted + "1: 0で除算しています"},
    {"func f() { wait 2 / (1 - 1); }\n", kPlain + "1: 0で除算しています"},
    {"func f() { var abcdefghijklmnopqrstuvwxyz012345 = 1; }\n",
     kQuoted + "1: 名前が長すぎます \"abcdefghijklmnopqrstuvwxyz012345\""},
    {"bullet B { var a[0]; }\n", kQuoted + "1: 配列数が不正です"},
    {"func f() { var a[0.5]; }\n", kPlain + "1: 配列数が不正です"},
    {"func f() { var a[-2]; }\n", kPlain + "1: 配列数が不正です"},
    {"func f() { 2097152; }\n", kQuoted + "1: 数値が大きすぎます \"2097152\""},
    {"func f() { 99999999999999999999.5; }\n",
     kQuoted + "1: 数値が大きすぎます \"99999999999999999999.5\""},
    {"bullet B { var a[60]; var b[5]; }\n",
     kQuoted + "1: bullet Bのメンバ変数が64語を超えています"},
    {"func f() { var a[32764]; }\n", kPlain + "1: aの位置が16ビットを超えています"},
    {"func f() { while (1) { var a[7000]; } }\n", kPlain + "1: 関数が長すぎます"},
    {"func f("
     "p0, p1, p2, p3, p4, p5, p6, p7, p8, p9, p10, p11, p12, p13, p14, p15, p16, p17, "
     "p18, p19, p20, p21, p22, p23, p24, p25, p26, p27, p28, p29, p30, p31, p32, p33, "
     "p34, p35, p36, p37, p38, p39, p40, p41, p42, p43, p44, p45, p46, p47, p48, p49, "
     "p50, p51, p52, p53, p54, p55, p56, p57, p58, p59, p60"
     ") { }\n",
     kQuoted + "1: 関数fの引数が多すぎます"},
};

// On an error compile() returns -1 and leaves the text in the image buffer, from which the helper
// copies it. compileSource names the source main.rds, which is why the wrappers carry that name.
TEST(Messages, EachErrorHasItsTextLineAndWrapper) {
    for (const MessageCase& c : kMessages) {
        SCOPED_TRACE(c.source);
        const Result r = compileSource(c.source);
        // Neither check stops the loop, so one run shows all rows that differ.
        EXPECT_EQ(r.size, -1);
        EXPECT_EQ(r.message, c.message);
    }
}

// The accepted side of two limits in the table. The name has 31 characters, and 2097151.999 * 1024
// = 2147483646.976 is cut to 2147483646, one below the largest signed 32-bit value; 2097152 would
// already give 2147483648.
TEST(Messages, LongestNameAndLiteralAreAccepted) {
    const Result r =
        compileSource("func f() { var abcdefghijklmnopqrstuvwxyz01234 = 2097151.999; }\n");
    ASSERT_GT(r.size, 0) << r.message;
    // The number follows the first code byte, hence the + 1.
    EXPECT_EQ(s32(r.image, funcEntry(r.image, 1).codeOffset + 1), 2147483646);
}

TEST(Messages, SixtyParametersFitAFrame) {
    std::string params = "p0";
    // p0 is already in the list, so the loop adds p1 to p59.
    for (int i = 1; i < Rindel::kMaxParams; ++i) params += ", p" + std::to_string(i);
    const Result r = compileSource("func f(" + params + ") { }\n");
    ASSERT_GT(r.size, 0) << r.message;
    EXPECT_EQ(funcEntry(r.image, 1).paramCount, 60);
    EXPECT_EQ(Rindel::ScriptImage::check(r.image.data(), r.image.size()), Rindel::ImageError::None);
}

// The outer wrapper names the importing file, the inner one the file with the error. The line
// belongs to the inner file: two empty lines stand before bullet, so it is 3.
TEST(Messages, ErrorsInImportsNestTheWrappers) {
    const Result r =
        compileFiles({{"main.rds", "import \"sub/lib.rds\"\n"}, {"sub/lib.rds", "\n\nbullet }\n"}});
    EXPECT_EQ(r.size, -1);
    EXPECT_EQ(r.message, "in \"main.rds\"\nin \"sub/lib.rds\"\n3: 構文エラー");
}

TEST(Messages, UnreadableFiles) {
    // The import is named as written, inside main's wrapper and without a line number.
    EXPECT_EQ(compileFiles({{"main.rds", "import \"gone.rds\"\n"}}).message,
              "in \"main.rds\"\ngone.rdsの読み込みに失敗しました");
    Rindel::Parser parser;
    // Here the listed file itself cannot be read, so no other file surrounds the message and there
    // is no wrapper.
    parser.addFile(VELKO_TEST_DATA_DIR);  // a folder is not a source file
    std::vector<uint8_t> out(1000);
    EXPECT_EQ(parser.compile(out.data(), out.size()), -1);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.data())),
              std::string(VELKO_TEST_DATA_DIR) + "の読み込みに失敗しました");
}

TEST(Messages, MemberFunctionOfAnImportNamesItsOwnFile) {
    const Result r =
        compileFiles({{"main.rds", "import \"lib.rds\"\nfunc g() { }\n"},
                      {"lib.rds", "func h() { }\nbullet L { func Action() {\n\n q; } }\n"}});
    EXPECT_EQ(r.message, "in \"lib.rds\"\n4: qは定義されていません");
}

// The 6000 statements need more nodes than the compiler has. The message keeps the wrapper but has
// no line.
TEST(Messages, RunningOutOfNodes) {
    std::string source = "func f() {\n";
    for (int i = 0; i < 6000; ++i) source += "1;\n";
    const Result r = compileSource(source + "}\n");
    EXPECT_EQ(r.message, kQuoted + "最大ノード数をオーバーしました");
}

TEST(Messages, TooManyFunctions) {
    std::string source;
    // One function a line, so the line in the message is also the count. std's Action takes index
    // 0, which makes the last one here number 32768, past what a signed 16-bit count can hold.
    for (int i = 0; i < 32767; ++i) source += "func f" + std::to_string(i) + "() { }\n";
    const Result r = compileSource(source);
    EXPECT_EQ(r.message, kQuoted + "32767: bullet/funcの数が多すぎます");
}

TEST(Messages, AreCutToTheirBuffers) {
    // a path of 300 bytes: the message stops at 255 bytes, on a character boundary
    const std::string path(300, 'p');
    // The provider has no files, so reading fails and the message begins with the path. Its 300
    // bytes alone overfill the 255, and as the buffer has 1000, the cut comes from the message's
    // own limit.
    Rindel::MemorySourceProvider none;
    Rindel::Parser parser(&none);
    parser.addFile(path.c_str());
    std::vector<uint8_t> out(1000, 0xEE);
    ASSERT_EQ(parser.compile(out.data(), out.size()), -1);
    const std::string message(reinterpret_cast<const char*>(out.data()));
    EXPECT_EQ(message, path.substr(0, 255));

    // a short buffer gets as much as fits, zero-terminated, and no byte more
    for (size_t capacity : {size_t{1}, size_t{5}, size_t{8}}) {
        SCOPED_TRACE(capacity);
        const Result r = compileFiles({{"main.rds", "func f() { a & b; }\n"}}, capacity);
        EXPECT_EQ(r.size, -1);
        // One byte goes to the terminator: a capacity of 5 leaves 4 bytes of text, and a capacity
        // of 1 leaves none.
        const std::string full = kQuoted + "1: 字句エラー \"&\"";
        EXPECT_EQ(r.message, full.substr(0, capacity - 1));
    }
    // a cut inside a multi-byte character drops the whole character
    for (size_t capacity : {size_t{18}, size_t{19}}) {
        // The wrapper line takes 12 bytes and "1: x" another 4; the next character needs 3 in
        // UTF-8. Room for 17 or 18 bytes of text would split it, so both cases stop at 16.
        const Result cut = compileFiles({{"main.rds", "func f() { x; }\n"}}, capacity);
        EXPECT_EQ(cut.message, "in main.rds\n1: x");
    }
}

}  // namespace
}  // namespace compiler_test
