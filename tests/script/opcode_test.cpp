// The effect of each instruction, run on a real machine from hand-assembled images.
#include <gtest/gtest.h>

#include "script/machine.h"
#include "script_asm.h"

using namespace script_test;
using Rindel::Machine;

namespace {

// The machine is declared last and so destroyed first, while the host, its log and the image still
// exist. The unnamed namespace keeps this type apart from a Rig defined in another test file.
struct Rig {
    std::vector<uint8_t> image;
    TestHost::Log log;
    TestHost host{"h", &log};
    Machine machine{8, 8};
};

// Runs `body` as the Action of a one-member type (member word 0 starts at 7.0), then parks the
// thread with a long wait so its stack can be read.
int32_t topAfter(const Code& body, Rig& r, int* sp = nullptr) {
    ImageBuilder b;
    // The frame has four header words and then the parameter in word 4, so the first word the body
    // pushes lands in word 5. The final wait leaves nothing of its own on the stack, which keeps
    // the body's last word on top.
    const int f = b.func(1, Code().append(body).wait(1000).ret());
    b.type("T", f, -1, {7 * kOne, 0, 0});
    r.image = b.build();
    EXPECT_TRUE(r.machine.load(r.image.data(), r.image.size()));
    const Fixed arg = Fixed::fromInt(5);
    EXPECT_TRUE(r.machine.startByName(&r.host, "T", &arg, 1));
    r.machine.update();
    // sp() is the index just past the last used word, so the top is at sp() - 1. If no thread is
    // running, the callback is not called and INT32_MIN is returned.
    int32_t top = INT32_MIN;
    r.machine.forEachRunning([&](const Rindel::ScriptThread& t) {
        top = t.word(t.sp() - 1).raw;
        if (sp) *sp = t.sp();
    });
    EXPECT_EQ(r.machine.faultCount(), 0u) << scriptFaultText(r.machine.lastFault());
    return top;
}

// The first number pushed is the left operand, so bin(2, 3, Opcode::Sub) gives -1.0, which is raw
// -1024.
Code bin(double a, double b, Opcode o) { return Code().pushNum(a).pushNum(b).op(o); }
// Takes raw words, for edges such as wrap-around at INT32_MAX or a value of 1/1024.
Code binRaw(int32_t a, int32_t b, Opcode o) { return Code().push(a).push(b).op(o); }

struct Case {
    const char* name;
    Code code;
    int32_t top;
};

}  // namespace

// INDEX floors its operand: from word 5, 1.9 leads to word 6 (22) and -0.5 to word 4 (5.0). MUL
// floors too, so raw -1 times raw 1 gives -1 and not 0. MOD takes -5.5 by 2 to -1.5, raw -1536.
// Dividing by zero gives 0 without a fault. Comparisons, AND and OR answer true with 1.0, but NOT
// answers with raw 1.
TEST(ScriptOpcodes, EachInstructionLeavesItsResult) {
    // Frame: word 4 is the parameter (5.0); member word 0 is 7.0.
    const Case cases[] = {
        {"PUSH", Code().push(-77), -77},
        {"LOAD parameter", Code().load(4), 5 * kOne},
        {"LOAD self word is the host's reference", Code().load(1).load(1).op(Opcode::Eq), kOne},
        {"POP", Code().push(1).push(2).op(Opcode::Pop), 1},
        {"DROP", Code().push(1).push(2).push(3).with16(Opcode::Drop, 2), 1},
        {"STORE keeps the top", Code().push(9).store(4).op(Opcode::Pop).load(4), 9},
        {"ADDRL LOADI", Code().with16(Opcode::AddrL, 4).op(Opcode::LoadI), 5 * kOne},
        {"STOREI",
         Code().with16(Opcode::AddrL, 4).push(3).op(Opcode::StoreI).op(Opcode::Pop).load(4), 3},
        {"ADDRM reads a member", Code().with16(Opcode::AddrM, 0).op(Opcode::LoadI), 7 * kOne},
        {"INDEX moves by whole words",
         Code()
             .push(11)
             .push(22)
             .with16(Opcode::AddrL, 5)
             .pushNum(1.9)
             .op(Opcode::Index)
             .op(Opcode::LoadI),
         22},
        {"INDEX -0.5 moves one word back",
         Code().push(11).with16(Opcode::AddrL, 5).pushNum(-0.5).op(Opcode::Index).op(Opcode::LoadI),
         5 * kOne},
        {"ADD", bin(2, 3, Opcode::Add), 5 * kOne},
        {"ADD wraps", binRaw(INT32_MAX, 1, Opcode::Add), INT32_MIN},
        {"SUB", bin(2, 3, Opcode::Sub), -kOne},
        {"MUL", bin(-1.5, 1, Opcode::Mul), -1536},
        {"MUL floors", binRaw(-1, 1, Opcode::Mul), -1},
        {"DIV", bin(7, 2, Opcode::Div), 3584},
        {"DIV truncates", binRaw(-1, 1024, Opcode::Div), -1},
        {"DIV by zero", bin(7, 0, Opcode::Div), 0},
        {"MOD keeps the dividend's sign", bin(-5.5, 2, Opcode::Mod), -1536},
        {"MOD by zero", bin(7, 0, Opcode::Mod), 0},
        {"MOD INT_MIN by -1", binRaw(INT32_MIN, -1, Opcode::Mod), 0},
        {"EQ", bin(2, 2, Opcode::Eq), kOne},
        {"NE", bin(2, 2, Opcode::Ne), 0},
        {"LT", bin(2, 3, Opcode::Lt), kOne},
        {"LT is signed", binRaw(-1, 1, Opcode::Lt), kOne},
        {"LE", bin(3, 3, Opcode::Le), kOne},
        {"GT", bin(2, 3, Opcode::Gt), 0},
        {"GE", bin(3, 3, Opcode::Ge), kOne},
        {"AND", bin(2, 0, Opcode::And), 0},
        {"AND both", binRaw(1, -1, Opcode::And), kOne},
        {"OR", bin(0, 0.001, Opcode::Or), kOne},
        {"NOT 0 is raw 1", Code().push(0).op(Opcode::Not), 1},
        {"NOT 5.0 is 0", Code().pushNum(5).op(Opcode::Not), 0},
        {"INCL", Code().with16(Opcode::IncL, 4).load(4), 6 * kOne},
        {"DECL", Code().with16(Opcode::DecL, 4).load(4), 4 * kOne},
        {"INCI on a member", Code().with16(Opcode::AddrM, 0).op(Opcode::IncI).op(Opcode::LoadI),
         8 * kOne},
        {"DECI", Code().with16(Opcode::AddrL, 4).op(Opcode::DecI).load(4), 4 * kOne},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh rig, so a store or increment to the parameter or member does not
        // reach the next case.
        Rig r;
        EXPECT_EQ(topAfter(c.code, r), c.top);
    }
}

TEST(ScriptOpcodes, JumpsAreRelativeToTheirOperand) {
    struct Jump {
        const char* name;
        Opcode op;
        int32_t cond;
        int32_t top;
    };
    const Jump cases[] = {
        {"JMP always", Opcode::Jmp, 0, 2},    {"JZ taken", Opcode::Jz, 0, 2},
        {"JZ not taken", Opcode::Jz, 5, 1},   {"JNZ taken", Opcode::Jnz, 5, 2},
        {"JNZ not taken", Opcode::Jnz, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Code code;
        const int skip = code.newLabel();
        // JMP pops no condition. Pushing one for it would leave an extra word on the stack and
        // make sp 7 instead of 6.
        if (c.op != Opcode::Jmp) code.push(c.cond);
        // The fall-through path pushes 1 and parks before the label, so it never reaches push(2).
        // A taken jump skips to push(2) and parks at the wait that topAfter adds. The top word
        // thus tells which path ran.
        code.jump(c.op, skip).push(1).wait(1000).bind(skip).push(2);
        Rig r;
        int sp = 0;
        EXPECT_EQ(topAfter(code, r, &sp), c.top);
        EXPECT_EQ(sp, 6);  // the header, the parameter and the one pushed word: conditions popped
    }
    // while (p) p--;  LOAD 4 | JZ +8 | DECL 4 | JMP -10 | LOAD 4: offsets counted from operands
    Code loop;
    const int top = loop.newLabel();
    const int out = loop.newLabel();
    loop.bind(top)
        .load(4)
        .jump(Opcode::Jz, out)
        .with16(Opcode::DecL, 4)
        .jump(Opcode::Jmp, top)
        .bind(out)
        .load(4);
    const auto bytes = loop.bytes();
    // The five instructions take three bytes each. The offsets are 12 - 4 = 8 and 0 - 10 = -10,
    // and the latter is stored low byte first as F6 FF.
    ASSERT_EQ(bytes.size(), 15u);
    EXPECT_EQ(bytes[4], 8);      // JZ's operand at 4, target 12
    EXPECT_EQ(bytes[10], 0xF6);  // JMP's operand at 10, target 0
    EXPECT_EQ(bytes[11], 0xFF);
    Rig r;
    // The parameter starts at 5.0 and loses 1.0 per round, so JZ leaves the loop after five
    // rounds, when the word is 0.
    EXPECT_EQ(topAfter(loop, r), 0);
}

TEST(ScriptOpcodes, CallBuildsAFrameAndRetLeavesTheResult) {
    ImageBuilder b;
    // f(a, b): return a - b   (frame words 4 and 5)
    const int f = b.func(2, Code().load(4).load(5).op(Opcode::Sub).store(0).ret());
    // g(): no explicit return leaves the caller's 0
    const int g = b.func(0, Code().ret());
    const int action =
        b.func(0, Code()
                      .report(Code().push(0).load(1).push(0).push(0).pushNum(9).pushNum(4).call(f))
                      .report(Code().push(77).load(1).push(0).push(0).call(g))
                      .ret());
    b.type("T", action);
    const auto img = b.build();
    Machine m(4, 4);
    TestHost::Log log;
    TestHost h("h", &log);
    ASSERT_TRUE(m.load(img.data(), img.size()));
    ASSERT_TRUE(m.startByName(&h, "T"));
    m.update();
    // The first call is the Action's own, logged at its start, and the last return belongs to it.
    // Both inner calls return before their results are reported. The raw 77 shows that g left the
    // caller's slot untouched.
    const TestHost::Log expected = {"h.call", "h.call", "h.ret",     "h.n15(5120)",
                                    "h.call", "h.ret",  "h.n15(77)", "h.ret"};
    EXPECT_EQ(log, expected);
    EXPECT_EQ(m.runningCount(), 0);
    EXPECT_EQ(m.faultCount(), 0u);
}

TEST(ScriptOpcodes, NativeCallPassesArgumentsAndWritesTheResultSlot) {
    ImageBuilder b;
    std::vector<int32_t> seen;
    // angleTo(x, y) is native 32 with two arguments; getX is 22 with none.
    const int action =
        b.func(0, Code()
                      .report(Code().push(0).load(1).push(11).push(22).callNative(32, 3))
                      .report(Code().push(0).load(1).callNative(22, 1))
                      .ret());
    b.type("T", action);
    const auto img = b.build();
    Machine m(4, 4);
    TestHost::Log log;
    TestHost h("h", &log);
    const Fixed* noArgs = nullptr;
    // args[0] is the argument pushed first, so seen becomes 11, 22 and the returned sum is raw 33.
    // The values are copied out here because args points into the running thread's stack.
    h.native = [&](int k, const Fixed* args) {
        if (k == 32) {
            seen = {args[0].raw, args[1].raw};
            return Fixed::fromRaw(args[0].raw + args[1].raw);
        }
        if (k == 22) noArgs = args;
        return Fixed::fromRaw(k == 22 ? 99 : 0);
    };
    ASSERT_TRUE(m.load(img.data(), img.size()));
    ASSERT_TRUE(m.startByName(&h, "T"));
    m.update();
    EXPECT_EQ(seen, (std::vector<int32_t>{11, 22}));
    EXPECT_NE(noArgs, nullptr);  // points just above the object; never read
    EXPECT_NE(std::find(log.begin(), log.end(), "h.n15(33)"), log.end());
    EXPECT_NE(std::find(log.begin(), log.end(), "h.n15(99)"), log.end());
    EXPECT_EQ(m.faultCount(), 0u);
}
