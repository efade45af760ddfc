// Byte-exact code of small functions: source, function index, expected bytes (with the RET the
// writer appends).
#include <gtest/gtest.h>

#include "compile_helper.h"

namespace compiler_test {
namespace {

// A row stands by itself: its source is compiled alone, so it has to declare the script functions
// and types it uses.
struct CodeCase {
    const char* name;
    const char* source;
    // Functions are numbered in declaration order, member functions included, and 0 belongs to the
    // Action of the built-in type std. A lone function is therefore 1; after a type T with Action
    // and hit, the global g is 3.
    int func;
    // Compared as text with what hex() writes: upper-case pairs with one space between them and
    // none at the end. Where a row is split over two literals, the first piece has to end in a
    // space, or two pairs would run together.
    const char* bytes;
};

// Some rows belong together because they fix where a rule stops. A product of constants is folded
// but a comparison is not. For calls, a native wins over a script function, a type's own function
// over a global one, and the type of the variable over the calling type.
const CodeCase kCodeCases[] = {
    {"return of a parameter plus one", "func f(a) { return a + 1; }\n", 1,
     "01 04 00 00 00 04 00 00 0A 05 00 00 22 22"},
    {"call of a script function", "func f(a) { return a + 1; }\nfunc g() { f(2); }\n", 2,
     "00 00 00 00 00 01 01 00 00 00 00 00 00 00 00 00 00 00 00 00 08 00 00 20 01 00 03 22"},
    {"while counting a local down", "func g() { var x; while (x) x = x - 1; }\n", 1,
     "00 00 00 00 00 01 04 00 1D 12 00 01 04 00 00 00 04 00 00 0B 05 04 00 03 1C EC FF 22"},
    {"product folded", "func g() { 2 * 3; }\n", 1, "00 00 18 00 00 03 22"},
    {"comparison not folded", "func g() { 1 == 1; }\n", 1,
     "00 00 04 00 00 00 00 04 00 00 0F 03 22"},
    {"block dropping its array", "func g() { { var a[3]; } }\n", 1,
     "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 04 03 00 22"},
    {"empty block", "func g() { {} }\n", 1, "04 00 00 22"},
    {"one-element array read as a scalar", "func g() { var a[1]; a; }\n", 1,
     "00 00 00 00 00 01 04 00 03 22"},
    {"member prefix increment", "bullet B { var m; var n; func Action() { ++n; } }\n", 1,
     "08 01 00 19 02 03 22"},
    {"member postfix increment", "bullet B { var m; var n; func Action() { n++; } }\n", 1,
     "08 01 00 02 19 03 22"},
    {"local prefix and postfix decrement", "func g(a) { --a; a--; }\n", 1,
     "1A 04 00 01 04 00 03 01 04 00 1A 04 00 03 22"},
    {"new with option 3", "bullet B { func Action() { new B<3>; } }\n", 1,
     "00 00 0C 00 00 21 01 00 03 22"},
    {"new with the default option", "bullet B<2> { func Action(a) { new B(5); } }\n", 1,
     "00 00 08 00 00 00 00 14 00 00 21 01 00 03 22"},
    {"if and else", "func g(c) { if (c) wait 1; else wait 2; }\n", 1,
     "01 04 00 1D 0B 00 00 00 04 00 00 23 1C 08 00 00 00 08 00 00 23 22"},
    {"else belongs to the nearest if", "func g(a, b) { if (a) if (b) wait 1; else wait 2; }\n", 1,
     "01 04 00 1D 17 00 01 05 00 1D 0B 00 00 00 04 00 00 23 1C 08 00 00 00 08 00 00 23 22"},
    {"native call", "func g() { moveTo(30, 1, 2); }\n", 1,
     "00 00 00 00 00 01 01 00 00 00 78 00 00 00 00 04 00 00 00 00 08 00 00 1F 04 00 04 03 22"},
    {"for declaring its counter", "func g() { for (var i = 0; i < 2; i++) { } }\n", 1,
     "00 00 00 00 00 01 04 00 00 00 08 00 00 11 1D 0F 00 04 00 00 01 04 00 18 04 00 03 1C E9 FF "
     "03 22"},
    {"break drops the words of the block it leaves", "func g() { while (1) { var a; break; } }\n",
     1, "00 00 04 00 00 1D 13 00 00 00 00 00 00 04 01 00 1C 08 00 04 01 00 1C E9 FF 22"},
    {"declaration as the body of if is a block", "func g(c) { if (c) var x; }\n", 1,
     "01 04 00 1D 0A 00 00 00 00 00 00 04 01 00 22"},
    {"store into a member array element", "bullet B { var a[2]; func Action() { a[1] = 5; } }\n", 1,
     "00 00 14 00 00 00 00 04 00 00 08 00 00 09 06 03 22"},
    {"local array element", "func g(i) { var a[2]; a[i] += 1; }\n", 1,
     "00 00 00 00 00 00 00 00 00 00 01 04 00 07 05 00 09 02 00 00 04 00 00 0A 01 04 00 07 05 00 "
     "09 06 03 22"},
    {"task", "func h(x) { }\nfunc g() { task h(1); }\n", 2, "01 01 00 00 00 04 00 00 24 01 00 22"},
    {"negation at run time and folded", "func g(a) { -a; -2; }\n", 1,
     "00 00 00 00 00 01 04 00 0B 03 00 00 F8 FF FF 03 22"},
    {"not folds to raw 1", "func g() { !0; }\n", 1, "00 01 00 00 00 03 22"},
    {"constants fold where they are named", "const K = 4;\nfunc g(a) { a + K * 2; }\n", 1,
     "01 04 00 00 00 20 00 00 0A 03 22"},
    {"return, exit and this", "func g() { this; exit; return; }\n", 1, "01 01 00 03 25 22 22"},
    {"Wait is wait", "func g() { Wait 2; }\n", 1, "00 00 08 00 00 23 22"},
    {"equality before less-than on one level", "func g(a, b, c) { a == b < c; }\n", 1,
     "01 04 00 01 05 00 0F 01 06 00 11 03 22"},
    {"call on a typed object",
     "bullet T { func Action() { } func hit(a) { } }\n"
     "func g() { var <T> t; t.hit(1); }\n",
     3,
     "00 00 00 00 00 00 00 00 00 00 01 04 00 00 00 00 00 00 00 00 00 00 00 00 00 04 00 00 20 02 "
     "00 03 22"},
    {"a type's function hides a global one",
     "func hit(a) { }\nbullet B { func hit(a) { } func Action() { hit(1); } }\n", 3,
     "00 00 00 00 00 01 01 00 00 00 00 00 00 00 00 00 00 00 00 00 04 00 00 20 02 00 03 22"},
    {"the variable's type is searched first",
     "bullet T { func Action() { } func hit(a) { } }\n"
     "bullet B { func hit(a) { } func Action() { var <T> t; t.hit(1); } }\n",
     4,
     "00 00 00 00 00 00 00 00 00 00 01 04 00 00 00 00 00 00 00 00 00 00 00 00 00 04 00 00 20 02 "
     "00 03 22"},
    {"natives shadow script functions", "func getX() { }\nfunc g() { getX(); }\n", 2,
     "00 00 00 00 00 01 01 00 1F 16 00 01 03 22"},
    {"a later variable takes the words of a closed block", "func g() { { var a; } var b; b; }\n", 1,
     "00 00 00 00 00 04 01 00 00 00 00 00 00 01 04 00 03 22"},
    {"a constant hides a variable where folding reaches", "const x = 3;\nfunc g() { var x; x; }\n",
     1, "00 00 00 00 00 00 00 0C 00 00 03 22"},
    {"a variable is declared before its initialiser", "func g() { var x = x + 1; }\n", 1,
     "01 04 00 00 00 04 00 00 0A 22"},
};

// funcCode cuts the code out of the image, from the function's offset up to the next piece of the
// code area. Bytes left behind after the final return would therefore show up as a mismatch.
TEST(CodeGen, GeneratesTheExpectedBytes) {
    for (const CodeCase& c : kCodeCases) {
        SCOPED_TRACE(c.name);
        const Result r = compileSource(c.source);
        // A row that fails to compile ends the whole test here, since its image is empty and
        // funcCode would have no header to read. A wrong byte below is only recorded, and the loop
        // goes on.
        ASSERT_GT(r.size, 0) << r.message;
        EXPECT_EQ(hex(funcCode(r.image, c.func)), c.bytes);
    }
}

// Inside the block the stack holds i and a. The continue has to drop a and go to the step, not to
// the top, or i would stay 0 and the loop would never end. The body is entered for i = 0 and i = 1
// and left at i = 2.
TEST(CodeGen, ContinueDropsBlockWordsAndJumpsToTheStep) {
    // The generator writes DROP 1 twice, before the jump and at the end of the block, so that both
    // ways arrive at the step with only i on the stack.
    const Result r =
        compileSource("func g() { for (var i = 0; i < 2; i++) { var a; continue; } }\n");
    ASSERT_GT(r.size, 0) << r.message;
    // i = 0 | top: i < 2, JZ end | a, DROP 1, JMP step | DROP 1 | step: i++, POP, JMP top | end:
    // POP
    EXPECT_EQ(hex(funcCode(r.image, 1)),
              "00 00 00 00 00 01 04 00 00 00 08 00 00 11 1D 1A 00 00 00 00 00 00 04 01 00 1C 05 00 "
              "04 01 00 01 04 00 18 04 00 03 1C DE FF 03 22");
}

}  // namespace
}  // namespace compiler_test
