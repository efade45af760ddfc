// Tokens: literals, keywords inside names, line ends and comments.
#include <gtest/gtest.h>

#include <string>

#include "compile_helper.h"

namespace compiler_test {
namespace {

// The raw word a literal becomes: the PUSH operand of `literal;`.
int32_t literal(const std::string& text) {
    const Result r = compileSource("func f() { " + text + "; }\n");
    EXPECT_GT(r.size, 0) << r.message;
    // The operand starts one byte after the function's first opcode. A failed compile has already
    // been reported above and gives 0 here, so the image is not read in that case.
    return r.size > 0 ? s32(r.image, funcEntry(r.image, 1).codeOffset + 1) : 0;
}

// The raw word is the value times 1024 with the rest cut off: 3.14159 gives 3216.99 and so 3216.
// The pair around 0.0009765625, exactly 1/1024, pins the step from 0 to 1, and 2097151 is the
// largest whole number whose word fits in 32 signed bits.
TEST(Scanner, LiteralsTruncateToward0) {
    const struct {
        const char* text;
        int32_t raw;
    } cases[] = {
        {"1.5", 1536},       {"0.001", 1},
        {"007", 7168},       {"0.0009", 0},
        {"3.14159", 3216},   {"0.99999999999", 1023},
        {"12.375", 12672},   {"2097151", 2147482624},
        {"0.0009765625", 1}, {"0.00097656249999", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(literal(c.text), c.raw);
    }
}

// waiting begins with the keyword wait, and If differs from if only in case, yet both must be
// accepted as variable names.
TEST(Scanner, KeywordsAreWholeWordsAndCaseSensitive) {
    const Result r =
        compileSource("func f() { var waiting = 1; var If = 2; var _new3 = 3; var Exit = 4; }\n");
    EXPECT_GT(r.size, 0) << r.message;
}

TEST(Scanner, LineEndsAndCommentsCountLines) {
    const Result r = compileSource("// first\r\n/* two\nlines */ func f() {\r\n\ty;\n}\n");
    EXPECT_EQ(r.message, "in main.rds\n4: yは定義されていません");
}

TEST(Scanner, TrailingDotIsItsOwnToken) {
    EXPECT_EQ(compileSource("func f() { 1.; }\n").message, "in \"main.rds\"\n1: 構文エラー");
    EXPECT_EQ(compileSource("func f() { .5; }\n").message, "in \"main.rds\"\n1: 構文エラー");
}

TEST(Scanner, BytesOutsideAsciiOnlyInCommentsAndStrings) {
    EXPECT_GT(compileSource("// 弾幕\n/* 蝶 */ func f() { }\n").size, 0);
    // The message repeats the rejected byte as it is, a lone lead byte and not a whole character.
    EXPECT_EQ(compileSource("func f() { \xE5; }\n").message,
              "in \"main.rds\"\n1: 字句エラー \"\xE5\"");
}

}  // namespace
}  // namespace compiler_test
