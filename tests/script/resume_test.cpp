// What a thread carries from one step to the next: where it resumes (a wait just before a jump
// resumes past it, counted as run), what the step was charged against both budgets, and its
// address register. Every case runs with and without superinstructions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script/machine.h"
#include "script_asm.h"

using namespace script_test;
using Rindel::Machine;
using Rindel::ScriptFault;

namespace {

std::string trace(const char* host, double v) {
    return std::string(host) + ".n15(" + std::to_string(static_cast<int32_t>(v * kOne)) + ")";
}

TestHost::Log traces(const TestHost::Log& log) {
    TestHost::Log out;
    for (const auto& s : log) {
        if (s == "--" || s.find(".n15(") != std::string::npos) out.push_back(s);
    }
    return out;
}

struct Rig {
    Rig(const ImageBuilder& builder, bool fused, int64_t perStep, int64_t perUpdate)
        : machine(8, 8) {
        image = builder.build();
        machine.setFused(fused);
        machine.setBudgets(perStep, perUpdate);
        loaded = machine.load(image.data(), image.size());
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            machine.update();
            log.push_back("--");
        }
    }
    std::vector<int32_t> pcs() const {
        std::vector<int32_t> out;
        machine.forEachRunning([&](const Rindel::ScriptThread& t) { out.push_back(t.pc()); });
        return out;
    }
    std::vector<uint8_t> image;
    TestHost::Log log;
    TestHost a{"a", &log};
    TestHost b{"b", &log};
    Machine machine;
    bool loaded = false;
};

// wait 1; L: jmp top; top: trace 1; wait 1; jmp L
// Its steps run 2, then 8 (the JMP it waited before, the trace, the wait), then 9 (that JMP,
// the one at L it lands on, the trace, the wait) instructions; the trace is the 5th, then the
// 6th instruction of its step.
Code hopCode() {
    Code c;
    const int l = c.newLabel();
    const int top = c.newLabel();
    c.wait(1).bind(l).jump(Opcode::Jmp, top);
    c.bind(top).reportNum(1).wait(1).jump(Opcode::Jmp, l);
    return c;
}

// top: trace 2; wait 1; jmp top: 7 instructions, then 8.
Code tickCode() {
    Code c;
    const int top = c.newLabel();
    c.bind(top).reportNum(2).wait(1).jump(Opcode::Jmp, top);
    return c;
}

}  // namespace

TEST(ScriptResume, AStepResumedPastAJumpSpendsThePerStepBudgetAsIfTheJumpRan) {
    ImageBuilder b;
    b.type("Hop", b.func(0, hopCode()));
    // instructions per step, and which of them is the trace
    const int steps[] = {2, 8, 9, 9};
    const int traceAt[] = {0, 5, 6, 6};
    for (bool fused : {true, false}) {
        for (int64_t perStep = 1; perStep <= 10; ++perStep) {
            SCOPED_TRACE(std::string(fused ? "fused" : "plain") + ", per step " +
                         std::to_string(perStep));
            Rig r(b, fused, perStep, 1'000'000);
            ASSERT_TRUE(r.loaded);
            ASSERT_TRUE(r.machine.startByName(&r.a, "Hop"));
            TestHost::Log want;
            bool alive = true;
            for (int u = 0; u < 4; ++u) {
                if (alive) {
                    if (traceAt[u] != 0 && perStep >= traceAt[u]) want.push_back(trace("a", 1));
                    alive = perStep >= steps[u];
                }
                want.push_back("--");
            }
            r.frames(4);
            EXPECT_EQ(traces(r.log), want);
            EXPECT_EQ(r.machine.runningCount(), alive ? 1 : 0);
            EXPECT_EQ(r.machine.faultCount(), alive ? 0u : 1u);
            EXPECT_EQ(r.machine.lastFault(), alive ? ScriptFault::None : ScriptFault::Budget);
        }
    }
}

TEST(ScriptResume, AStepResumedPastAJumpIsChargedToTheUpdateWithTheJump) {
    // Hop then Tick (first steps 2 and 7); an update steps no thread once the instructions it ran
    // reach its budget, and the next one leads with the first thread it left.
    ImageBuilder b;
    b.type("Hop", b.func(0, hopCode()));
    b.type("Tick", b.func(0, tickCode()));
    const std::string a1 = trace("a", 1);
    const std::string b2 = trace("b", 2);
    struct Case {
        int64_t perUpdate;
        TestHost::Log want;
    };
    const Case cases[] = {
        // Hop's 8 fill the second update; Tick's 8 the third; Hop's 9 run in the fourth
        {8, {b2, "--", a1, "--", b2, "--", a1, "--"}},
        // Hop's 8 leave room for Tick; Hop's 9 fill the third update
        {9, {b2, "--", a1, b2, "--", a1, "--", b2, a1, "--"}},
        {10, {b2, "--", a1, b2, "--", a1, b2, "--", a1, b2, "--"}},
    };
    for (bool fused : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(fused ? "fused" : "plain") + ", per update " +
                         std::to_string(c.perUpdate));
            Rig r(b, fused, 1'000, c.perUpdate);
            ASSERT_TRUE(r.loaded);
            ASSERT_TRUE(r.machine.startByName(&r.a, "Hop"));
            ASSERT_TRUE(r.machine.startByName(&r.b, "Tick"));
            r.frames(4);
            EXPECT_EQ(traces(r.log), c.want);
            EXPECT_EQ(r.machine.faultCount(), 0u);
        }
    }
}

TEST(ScriptResume, AThreadWaitingBeforeAJumpShowsTheJumpUntilItRuns) {
    ImageBuilder b;
    const int f = b.func(0, hopCode());
    b.type("Hop", f);
    for (bool fused : {true, false}) {
        SCOPED_TRACE(fused ? "fused" : "plain");
        Rig r(b, fused, 1'000, 1'000'000);
        ASSERT_TRUE(r.loaded);
        ASSERT_TRUE(r.machine.startByName(&r.a, "Hop"));
        const int32_t code = r.machine.funcEntry(f).codeOffset;
        r.frames(1);
        // PUSH 1.0; WAIT take 6 bytes; the JMP at L follows
        EXPECT_EQ(r.pcs(), (std::vector<int32_t>{code + 6}));
        r.frames(1);
        // after the trace (18 bytes) and the second wait, the JMP back to L
        EXPECT_EQ(r.pcs(), (std::vector<int32_t>{code + 6 + 3 + 18 + 6}));
        r.frames(1);
        EXPECT_EQ(r.pcs(), (std::vector<int32_t>{code + 6 + 3 + 18 + 6}));
        // a reset or a reload drops the thread where it stands
        r.machine.reset();
        EXPECT_EQ(r.machine.runningCount(), 0);
        ASSERT_TRUE(r.machine.load(r.image.data(), r.image.size()));
        EXPECT_TRUE(r.pcs().empty());
        ASSERT_TRUE(r.machine.startByName(&r.a, "Hop"));
        r.frames(2);
        EXPECT_EQ(traces(r.log), (TestHost::Log{"--", trace("a", 1), "--", trace("a", 1), "--",
                                                "--", trace("a", 1), "--"}));
        EXPECT_EQ(r.machine.faultCount(), 0u);
    }
}

TEST(ScriptResume, AJumpResumedIntoTheEndOrOntoItselfFaultsWhereItWould) {
    struct Case {
        const char* name;
        Code jump;  // what follows wait 1
        int64_t perStep;
        ScriptFault fault;
    };
    Code toEnd;
    toEnd.op(Opcode::Jmp).i16(30000);  // far past the image: the faulting end entry
    Code self;
    const int l = self.newLabel();
    self.bind(l).jump(Opcode::Jmp, l);
    const Case cases[] = {
        {"into the end, the jump the budget's last", toEnd, 2, ScriptFault::CodeOutOfRange},
        {"into the end, room for more", toEnd, 100, ScriptFault::CodeOutOfRange},
        {"onto itself", self, 2, ScriptFault::Budget},
        {"onto itself, a long budget", self, 100, ScriptFault::Budget},
    };
    for (bool fused : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(fused ? "fused, " : "plain, ") + c.name);
            ImageBuilder b;
            b.type("T", b.func(0, Code().wait(1).append(c.jump)));
            Rig r(b, fused, c.perStep, 1'000'000);
            ASSERT_TRUE(r.loaded);
            ASSERT_TRUE(r.machine.startByName(&r.a, "T"));
            r.frames(1);
            EXPECT_EQ(r.machine.faultCount(), 0u);
            EXPECT_EQ(r.machine.runningCount(), 1);
            r.frames(1);
            EXPECT_EQ(r.machine.faultCount(), 1u);
            EXPECT_EQ(r.machine.runningCount(), 0);
            EXPECT_EQ(r.machine.lastFault(), c.fault);
        }
    }
}
