// What a thread carries from one step to the next: where it resumes (a wait just before a jump
// resumes past it, counted as run), what the step was charged against both budgets, and its
// address register. Every case runs with and without superinstructions.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "script/machine.h"
#include "script_asm.h"

using namespace script_test;
using Rindel::Machine;
using Rindel::ScriptFault;

namespace {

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

namespace {

// PUSH 7.0; STOREI; POP
Code storeSeven() { return Code().pushNum(7).op(Opcode::StoreI).op(Opcode::Pop); }

}  // namespace

TEST(ScriptResume, TheAddressRegisterKeepsItsWordAcrossAWait) {
    struct Case {
        const char* name;
        Code setUp;  // then wait 1, store 7.0 through the register, wait 100
        int member;  // the member word that must hold 7.0, or -1
        int word;    // the stack word that must hold 7.0, or -1
        ScriptFault fault;
    };
    const Case cases[] = {
        {"member 0", Code().with16(Opcode::AddrM, 0), 0, -1, ScriptFault::None},
        {"member 63", Code().with16(Opcode::AddrM, 63), 63, -1, ScriptFault::None},
        {"moved on by INDEX", Code().with16(Opcode::AddrM, 1).pushNum(2).op(Opcode::Index), 3, -1,
         ScriptFault::None},
        {"moved back by INDEX", Code().with16(Opcode::AddrM, 5).pushNum(-5).op(Opcode::Index), 0,
         -1, ScriptFault::None},
        {"INDEX to the block's last word",
         Code().with16(Opcode::AddrL, 0).pushNum(63).op(Opcode::Index), -1, 63, ScriptFault::None},
        {"frame word 2", Code().with16(Opcode::AddrL, 2), -1, 2, ScriptFault::None},
        {"frame word 3", Code().with16(Opcode::AddrL, 3), -1, 3, ScriptFault::None},
        {"a local", Code().push(0).with16(Opcode::AddrL, 4), -1, 4, ScriptFault::None},
        {"the stack's last word", Code().with16(Opcode::AddrL, 63), -1, 63, ScriptFault::None},
        {"unset", Code(), -1, -1, ScriptFault::BadAddress},
    };
    for (bool fused : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(fused ? "fused, " : "plain, ") + c.name);
            ImageBuilder bc;
            bc.type("T", bc.func(0, Code().append(c.setUp).wait(1).append(storeSeven()).wait(100)),
                    -1, {0, 0, 0, 0});
            Rig r(bc, fused, 1'000, 1'000'000);
            ASSERT_TRUE(r.loaded);
            ASSERT_TRUE(r.machine.startByName(&r.a, "T"));
            Rindel::IController* lent = r.a.controller();
            ASSERT_NE(lent, nullptr);
            r.frames(2);
            EXPECT_EQ(r.machine.lastFault(), c.fault);
            for (int i = 0; i < Rindel::kMemberWords; ++i) {
                EXPECT_EQ(lent->varSlot(i)->raw, i == c.member ? 7 * kOne : 0) << "member " << i;
            }
            if (c.fault != ScriptFault::None) continue;
            ASSERT_EQ(r.machine.runningCount(), 1);
            r.machine.forEachRunning([&](const Rindel::ScriptThread& t) {
                if (c.word >= 0) {
                    EXPECT_EQ(t.word(c.word).raw, 7 * kOne);
                }
                EXPECT_NE(t.word(1).raw, 0);  // still the host's word
            });
        }
    }
}

TEST(ScriptResume, TheAddressRegisterOutlivesCallsAndReturnsAndNamesABlockNotAHost) {
    ImageBuilder b;
    // g: wait 1; store 7.0 through the register; return
    const int g = b.func(0, Code().wait(1).append(storeSeven()).ret());
    // var local = 0; address of local (word 4); self.g(); wait 100
    const Code callsG = Code()
                            .push(0)
                            .with16(Opcode::AddrL, 4)
                            .push(0)
                            .load(1)
                            .push(0)
                            .push(0)
                            .call(g)
                            .op(Opcode::Pop);
    b.type("Caller", b.func(0, Code().append(callsG).wait(100)));
    // address of member 1; wait 1; store 7.0 there; wait 100
    b.type("Member",
           b.func(0, Code().with16(Opcode::AddrM, 1).wait(1).append(storeSeven()).wait(100)), -1,
           {0, 0});
    for (bool fused : {true, false}) {
        SCOPED_TRACE(fused ? "fused" : "plain");
        Rig r(b, fused, 1'000, 1'000'000);
        ASSERT_TRUE(r.loaded);
        // the callee's store lands in the caller's frame, after its own frame went
        ASSERT_TRUE(r.machine.startByName(&r.a, "Caller"));
        r.frames(2);
        ASSERT_EQ(r.machine.runningCount(), 1);
        r.machine.forEachRunning([&](const Rindel::ScriptThread& t) {
            EXPECT_EQ(t.fp(), 0);
            EXPECT_EQ(t.word(4).raw, 7 * kOne);
        });
        // a host that takes other member words between the steps: the register still names the
        // words it was set to
        ASSERT_TRUE(r.machine.startByName(&r.b, "Member"));
        Rindel::IController* lent = r.b.controller();
        r.frames(1);
        OwnWords own;
        r.b.setController(&own);
        r.frames(1);
        EXPECT_EQ(lent->varSlot(1)->raw, 7 * kOne);
        EXPECT_EQ(own.words[1].raw, 0);
        EXPECT_EQ(r.machine.faultCount(), 0u);
        r.b.setController(lent);
    }
}

TEST(ScriptResume, TheGoneCheckReadsTheFrameAsTheLastStepLeftIt) {
    // The thread writes a header word of its root frame through the register, then waits; its
    // host is gone by the next update.
    struct Case {
        const char* name;
        int word;
        int32_t raw;
        bool runs;  // whether the thread still runs after the update
    };
    const Case cases[] = {
        {"word 0 set: it runs after its host went", 0, 1, true},
        {"word 0 cleared", 0, 0, false},
        {"word 1 naming nobody", 1, 0, false},
    };
    for (bool fused : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(fused ? "fused, " : "plain, ") + c.name);
            ImageBuilder b;
            b.type("T", b.func(0, Code()
                                      .with16(Opcode::AddrL, c.word)
                                      .push(c.raw)
                                      .op(Opcode::StoreI)
                                      .op(Opcode::Pop)
                                      .wait(1)
                                      .reportNum(1)
                                      .wait(100)));
            Rig r(b, fused, 1'000, 1'000'000);
            ASSERT_TRUE(r.loaded);
            ASSERT_TRUE(r.machine.startByName(&r.a, "T"));
            r.frames(1);
            r.a.gone = c.word == 0;  // word 1 naming nobody is gone by itself
            r.frames(1);
            EXPECT_EQ(r.machine.runningCount(), c.runs ? 1 : 0);
            const TestHost::Log ran{"--", trace("a", 1), "--"};
            const TestHost::Log ended{"--", "--"};
            EXPECT_EQ(traces(r.log), c.runs ? ran : ended);
        }
    }
}

TEST(ScriptResume, MemberAccessFollowsAControllerANativeSwitchedInTheSameStep) {
    // m0 = m0 + 1 (one superinstruction when fused); a native that lends the host other words;
    // m0 = m0 + 10; m1 = m1 + 100 through the plain sequence's second half
    auto bump = [](int member, double by) {
        return Code()
            .with16(Opcode::AddrM, member)
            .op(Opcode::LoadI)
            .pushNum(by)
            .op(Opcode::Add)
            .with16(Opcode::AddrM, member)
            .op(Opcode::StoreI)
            .op(Opcode::Pop);
    };
    ImageBuilder b;
    Code c = bump(0, 1);
    c.reportNum(5);
    c.append(bump(0, 10)).append(bump(1, 100)).wait(100);
    b.type("T", b.func(0, c), -1, {0, 0});
    for (bool fused : {true, false}) {
        SCOPED_TRACE(fused ? "fused" : "plain");
        Rig r(b, fused, 1'000, 1'000'000);
        ASSERT_TRUE(r.loaded);
        ASSERT_TRUE(r.machine.startByName(&r.a, "T"));
        Rindel::IController* lent = r.a.controller();
        OwnWords own;
        r.a.native = [&](int, const Fixed*) {
            r.a.setController(&own);
            return Fixed{};
        };
        r.frames(1);
        EXPECT_EQ(r.machine.faultCount(), 0u);
        EXPECT_EQ(lent->varSlot(0)->raw, kOne);
        EXPECT_EQ(lent->varSlot(1)->raw, 0);
        EXPECT_EQ(own.words[0].raw, 10 * kOne);
        EXPECT_EQ(own.words[1].raw, 100 * kOne);
        r.a.setController(lent);
    }
}

TEST(ScriptResume, AControllerLookupThatResetsOrReloadsTheMachineStopsTheThreadAtOnce) {
    // The member lookup asks the host too: when its answer resets or reloads the machine,
    // nothing more of the old code runs and nothing reads the old image's decoded code.
    class TrapHost final : public IScriptHost {
    public:
        TrapHost(Machine* m, const std::vector<uint8_t>* reload) : m_(m), reload_(reload) {}
        void setController(Rindel::IController* c) override { c_ = c; }
        Rindel::IController* controller() const override {
            if (reload_ != nullptr) {
                m_->load(reload_->data(), reload_->size());
            } else {
                m_->reset();
            }
            return c_;
        }
        IScriptHost* createChild(int) override { return nullptr; }
        Fixed callNative(int, const Fixed*) override {
            ++natives;
            return Fixed{};
        }
        void onCall() override {}
        void onReturn() override {}
        bool isGone() const override { return false; }
        int natives = 0;

    private:
        Machine* m_;
        const std::vector<uint8_t>* reload_;
        Rindel::IController* c_ = nullptr;
    };
    ImageBuilder b;
    // m0 = m0 + 1, one superinstruction when fused; then the member loaded alone
    const Code sum = Code()
                         .with16(Opcode::AddrM, 0)
                         .op(Opcode::LoadI)
                         .pushNum(1)
                         .op(Opcode::Add)
                         .with16(Opcode::AddrM, 0)
                         .op(Opcode::StoreI)
                         .op(Opcode::Pop);
    b.type("Sum", b.func(0, Code().append(sum).reportNum(1).ret()), -1, {0});
    b.type(
        "Load",
        b.func(
            0,
            Code().with16(Opcode::AddrM, 0).op(Opcode::LoadI).op(Opcode::Pop).reportNum(2).ret()),
        -1, {0});
    const auto image = b.build();
    const auto bigImage = largeImage();
    for (bool fused : {true, false}) {
        for (const char* type : {"Sum", "Load"}) {
            for (const std::vector<uint8_t>* reload :
                 {static_cast<const std::vector<uint8_t>*>(nullptr), &bigImage}) {
                SCOPED_TRACE(std::string(fused ? "fused, " : "plain, ") + type +
                             (reload != nullptr ? ", reloaded" : ", reset"));
                Machine m(16, 16);
                m.setFused(fused);
                ASSERT_TRUE(m.load(image.data(), image.size()));
                TrapHost host(&m, reload);
                ASSERT_TRUE(m.startByName(&host, type));
                m.update();
                EXPECT_EQ(host.natives, 0);
                EXPECT_EQ(m.runningCount(), 0);
                EXPECT_EQ(m.faultCount(), 0u);
                EXPECT_EQ(m.isLoaded(), reload != nullptr);
            }
        }
    }
}
