// The code form decoded at load: one entry per byte offset, with everything the image alone
// decides settled there.
#include "script/decoded_code.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "script/machine.h"
#include "script_asm.h"

using namespace script_test;
using Rindel::DecodedCode;
using Rindel::DecodedOp;
using Rindel::ScriptFault;

namespace {

constexpr auto op(Opcode o) { return static_cast<uint8_t>(o); }

struct Decoded {
    std::vector<uint8_t> image;
    Rindel::ScriptImage view;
    std::vector<Rindel::FuncEntry> funcs;
    std::vector<Rindel::BulletTypeRecord> types;
    DecodedCode code;
    int32_t body = 0;  // entry of function 1

    explicit Decoded(const ImageBuilder& b) : image(b.build()) {
        EXPECT_EQ(view.open(image.data(), image.size()), Rindel::ImageError::None);
        for (int i = 0; i < view.funcCount(); ++i) funcs.push_back(view.funcEntry(i));
        for (int i = 0; i < view.typeCount(); ++i) types.push_back(view.typeRecord(i));
        code.build(view, funcs, types);
        body = funcs.size() > 1 ? funcs[1].codeOffset - view.codeStart() : 0;
    }
    const DecodedOp& at(int entry) const { return code.ops()[entry]; }
};

bool faults(const DecodedOp& d, ScriptFault f) {
    return d.handler == Rindel::kFaultHandler && d.imm == static_cast<int32_t>(f);
}

}  // namespace

TEST(DecodedCode, OneEntryPerByteAndAFaultingEnd) {
    ImageBuilder b;
    b.func(0, Code().push(0x01020304).ret());
    b.type("T", 1);
    const Decoded d(b);
    EXPECT_EQ(d.code.codeStart(), d.view.codeStart());
    EXPECT_EQ(d.code.length(), d.view.size() - d.view.codeStart());
    EXPECT_TRUE(faults(d.at(d.code.length()), ScriptFault::CodeOutOfRange));
    // Offsets outside the code area all land on the end entry.
    EXPECT_EQ(d.code.entryOf(0), d.code.length());
    EXPECT_EQ(d.code.entryOf(d.view.codeStart() - 1), d.code.length());
    EXPECT_EQ(d.code.entryOf(d.view.size() + 100), d.code.length());
    EXPECT_EQ(d.code.entryOf(d.view.codeStart()), 0);
    // PUSH, then each of its operand bytes read as an instruction of its own.
    EXPECT_EQ(d.at(d.body).handler, op(Opcode::Push));
    EXPECT_EQ(d.at(d.body).imm, 0x01020304);
    EXPECT_EQ(d.at(d.body + 1).handler, op(Opcode::Drop));  // 04 03: DROP 0x0203
    EXPECT_EQ(d.at(d.body + 1).arg, 0x0203);
    EXPECT_EQ(d.at(d.body + 5).handler, op(Opcode::Ret));
}

TEST(DecodedCode, OperandsTargetsAndStaticFaults) {
    ImageBuilder b;
    const int callee = 2;
    Code c;
    const int back = c.newLabel();
    c.bind(back)
        .load(-3)                     // +0
        .callNative(22, 1)            // +3 getX: no arguments
        .call(callee)                 // +7
        .newObject(1)                 // +10 type T, Action with 2 parameters
        .task(callee)                 // +13
        .jump(Opcode::Jz, back)       // +16 back to +0
        .with16(Opcode::Jmp, -30000)  // +19 before the code area
        .with16(Opcode::Jnz, 30000)   // +22 past the end
        .callNative(22, 3)            // +25 wrong argument count
        .call(99)                     // +29 no such function
        .task(-1)                     // +32
        .newObject(7)                 // +35 no such type
        .with16(Opcode::Drop, -1)     // +38
        .byte(38)                     // +41 no such opcode
        .byte(0xFF)                   // +42
        .ret();                       // +43
    b.func(2, c);
    b.func(3, Code().ret());
    b.type("T", 1);
    b.func(0, Code().op(Opcode::Push).byte(1).byte(2));  // truncated at the image's end
    const Decoded d(b);
    const int s = d.body;
    auto is = [&](int at, Opcode o) { return d.at(s + at).handler == op(o); };

    ASSERT_TRUE(is(0, Opcode::Load));
    EXPECT_EQ(d.at(s).arg, -3);
    ASSERT_TRUE(is(3, Opcode::CallN));
    EXPECT_EQ(d.at(s + 3).arg, 22);
    EXPECT_EQ(d.at(s + 3).count, 1);
    ASSERT_TRUE(is(7, Opcode::Call));
    EXPECT_EQ(d.at(s + 7).count, 3);
    EXPECT_EQ(d.at(s + 7).imm, d.funcs[callee].codeOffset - d.view.codeStart());
    ASSERT_TRUE(is(10, Opcode::New));
    EXPECT_EQ(d.at(s + 10).arg, 1);
    EXPECT_EQ(d.at(s + 10).count, 2);
    ASSERT_TRUE(is(13, Opcode::Task));
    EXPECT_EQ(d.at(s + 13).count, 3);
    ASSERT_TRUE(is(16, Opcode::Jz));
    EXPECT_EQ(d.at(s + 16).imm, s);
    ASSERT_TRUE(is(19, Opcode::Jmp));
    EXPECT_EQ(d.at(s + 19).imm, d.code.length());
    ASSERT_TRUE(is(22, Opcode::Jnz));
    EXPECT_EQ(d.at(s + 22).imm, d.code.length());
    EXPECT_TRUE(faults(d.at(s + 25), ScriptFault::BadNative));
    EXPECT_TRUE(faults(d.at(s + 29), ScriptFault::BadFunction));
    EXPECT_TRUE(faults(d.at(s + 32), ScriptFault::BadFunction));
    EXPECT_TRUE(faults(d.at(s + 35), ScriptFault::BadType));
    EXPECT_TRUE(faults(d.at(s + 38), ScriptFault::StackUnderflow));
    EXPECT_TRUE(faults(d.at(s + 41), ScriptFault::BadOpcode));
    EXPECT_TRUE(faults(d.at(s + 42), ScriptFault::BadOpcode));
    EXPECT_TRUE(is(43, Opcode::Ret));
    // 00 01 02 at the very end: PUSH and LOAD lack operand bytes, LOADI needs none.
    const int last = d.funcs[3].codeOffset - d.view.codeStart();
    ASSERT_EQ(last + 3, d.code.length());
    EXPECT_TRUE(faults(d.at(last), ScriptFault::CodeOutOfRange));
    EXPECT_TRUE(faults(d.at(last + 1), ScriptFault::CodeOutOfRange));
    EXPECT_TRUE(d.at(last + 2).handler == op(Opcode::LoadI));
}

TEST(DecodedCode, AJumpIntoAnOperandRunsTheBytesThere) {
    // PUSH 0x0000151C hides "JMP +21" in its operand; jumping to it skips the first report.
    ImageBuilder b;
    Code c;
    const int into = c.newLabel();
    c.jump(Opcode::Jmp, into).op(Opcode::Push);
    c.bind(into).byte(op(Opcode::Jmp)).byte(21).byte(0).byte(0);
    // a report is 18 bytes, so +21 from the hidden operand lands on the second one
    c.reportNum(1).reportNum(2).ret();
    b.type("T", b.func(0, c));
    const auto image = b.build();
    TestHost::Log log;
    TestHost host{"h", &log};
    Rindel::Machine m(4, 4);
    ASSERT_TRUE(m.load(image.data(), image.size()));
    ASSERT_TRUE(m.startByName(&host, "T"));
    m.update();
    EXPECT_EQ(m.faultCount(), 0u) << scriptFaultText(m.lastFault());
    const auto two = "h.n15(" + std::to_string(2 * kOne) + ")";
    EXPECT_NE(std::find(log.begin(), log.end(), two), log.end());
    EXPECT_EQ(std::find(log.begin(), log.end(), "h.n15(" + std::to_string(kOne) + ")"), log.end());
}
