// Loading, starting, scheduling and controllers of the machine, on hand-assembled images.
#include "script/machine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "script_asm.h"

using namespace script_test;
using Rindel::Machine;

namespace {

// Each test builds an image with ImageBuilder, loads it into the rig's machine, starts types on
// the hosts a and b and steps with frame(), then compares the log both hosts write to. The log is
// declared before the hosts because they take its address. The machine comes last, so it is
// destroyed first, while the image, log and hosts still exist.
struct Rig {
    explicit Rig(int threads = 16, int controllers = 16) : machine(threads, controllers) {}
    // ASSERT_TRUE returns from this helper and not from the calling test, so after a failed load
    // the test is marked failed but carries on with its next line.
    void load(const ImageBuilder& builder) {
        // Kept in a member so that the bytes handed to the machine live as long as the rig does.
        image = builder.build();
        ASSERT_TRUE(machine.load(image.data(), image.size()));
    }
    void frame() {
        machine.update();
        // The marker goes in after the update, so whatever stands before a "--" happened in that
        // update or in the starts leading up to it.
        log.push_back("--");
    }
    std::vector<uint8_t> image;
    TestHost::Log log;
    TestHost a{"a", &log};
    TestHost b{"b", &log};
    Machine machine;
};

}  // namespace

TEST(ScriptMachine, EmptyProgramLoadsAndStartsNothing) {
    Rig r;
    r.load(ImageBuilder());
    EXPECT_EQ(r.image.size(), 61u);
    EXPECT_FALSE(r.machine.startByName(&r.a, "std"));
    EXPECT_FALSE(r.machine.startByIndex(&r.a, 0));
    // Indices handed out by the builder begin at 1, so with no types 1 is already past the end; 0
    // is the index the newObject tests use for a std object.
    EXPECT_FALSE(r.machine.startByIndex(&r.a, 1));
    EXPECT_EQ(r.a.controller(), nullptr);
    EXPECT_TRUE(r.log.empty());
}

TEST(ScriptMachine, NamesMapToTypeIndicesAndTheFirstDuplicateWins) {
    ImageBuilder b;
    const int fb = b.func(0, Code().reportNum(1).ret());
    const int fa = b.func(0, Code().reportNum(2).ret());
    const int fb2 = b.func(0, Code().reportNum(3).ret());
    EXPECT_EQ(b.type("B", fb), 1);
    EXPECT_EQ(b.type("A", fa), 2);
    // A repeated name still takes an index of its own. Starting "B" below must trace 1, from index
    // 1, and not 3, from this one.
    EXPECT_EQ(b.type("B", fb2), 3);
    Rig r;
    r.load(b);
    EXPECT_TRUE(r.machine.startByName(&r.a, "B"));
    EXPECT_TRUE(r.machine.startByName(&r.b, "A"));
    EXPECT_FALSE(r.machine.startByName(&r.b, "C"));
    r.frame();
    // traces() leaves out the call and return entries that the hosts also log, and keeps the
    // traces and the frame markers.
    EXPECT_EQ(traces(r.log), (TestHost::Log{trace("a", 1), trace("b", 2), "--"}));
}

TEST(ScriptMachine, ResetAndANullLoadRefuseEveryStart) {
    ImageBuilder b;
    b.type("T", b.func(0, Code().ret()));
    Rig r;
    r.load(b);
    r.machine.reset();
    EXPECT_FALSE(r.machine.startByName(&r.a, "T"));
    r.load(b);
    // A failed load does not fall back on the program loaded just before it: both the name and the
    // index that were valid a moment ago are refused.
    EXPECT_FALSE(r.machine.load(nullptr, 0));
    EXPECT_FALSE(r.machine.startByName(&r.a, "T"));
    EXPECT_FALSE(r.machine.startByIndex(&r.a, 1));
    // Neither the reset nor the failed load is final; the same image loads and starts again.
    r.load(b);
    EXPECT_TRUE(r.machine.startByName(&r.a, "T"));
}

TEST(ScriptMachine, MembersStartFromTheirInitialWordsAndNothingElse) {
    ImageBuilder b;
    // AddrM sets the address and LoadI pushes the word found there, which leaves one value for
    // report() to pass on.
    auto member = [](int n) { return Code().with16(Opcode::AddrM, n).op(Opcode::LoadI); };
    // The first object scribbles over word 10; the next one to get the controller must not see it.
    const int scribble =
        b.func(0, Code().with16(Opcode::AddrM, 10).push(99).op(Opcode::StoreI).ret());
    const int show = b.func(
        0, Code().report(member(0)).report(member(2)).report(member(3)).report(member(10)).ret());
    // Initial words are raw fixed-point values with 1024 to the unit, so 2048 reads back as 2.
    // Four words are given, so member 10 lies outside the list and has to start as 0.
    b.type("S", scribble, -1, {2048, 2048, 2048, 0});
    b.type("T", show, -1, {2048, 2048, 2048, 0});
    // With a single controller, T can only be lent the one that S has just written to.
    Rig r(4, 1);
    r.load(b);
    ASSERT_TRUE(r.machine.startByName(&r.a, "S"));
    r.frame();
    ASSERT_NE(r.a.controller(), nullptr);  // lent until released, though the thread ended
    EXPECT_EQ(r.machine.runningCount(), 0);
    r.a.controller()->release();
    EXPECT_EQ(r.a.controller(), nullptr);
    // This start depends on the release above. While a still held the only controller, it would be
    // refused.
    ASSERT_TRUE(r.machine.startByName(&r.b, "T"));
    r.frame();
    // The traces are members 0, 2, 3 and 10 in turn: 2 and 2 from the list, 0 from the list's last
    // word, and 0 for the word S had set to 99.
    EXPECT_EQ(traces(r.log), (TestHost::Log{"--", trace("b", 2), trace("b", 2), trace("b", 0),
                                            trace("b", 0), "--"}));
}

TEST(ScriptMachine, ThreadsRunInStartOrderAndNewcomersInTheSamePass) {
    ImageBuilder b;
    const int first = b.func(0, Code().reportNum(1).wait(1).reportNum(4).ret());
    // native 21 (zero) is where b's host starts a third thread
    const int second = b.func(0, Code()
                                     .reportNum(2)
                                     .push(0)
                                     .load(1)
                                     .callNative(21, 1)
                                     .op(Opcode::Pop)
                                     .wait(1)
                                     .reportNum(5)
                                     .ret());
    const int third = b.func(0, Code().reportNum(3).ret());
    b.type("First", first);
    b.type("Second", second);
    b.type("Third", third);
    Rig r;
    r.load(b);
    TestHost c("c", &r.log);
    r.b.native = [&](int k, const Fixed*) {
        // Traces reach the host as native calls too, so b's reports of 2 and 5 also come through
        // here; without this test they would each try to start "Third".
        if (k == 21) {
            EXPECT_TRUE(r.machine.startByName(&c, "Third"));
        }
        return Fixed{};
    };
    r.machine.startByName(&r.a, "First");
    r.machine.startByName(&r.b, "Second");
    r.frame();
    r.frame();
    // The 3 comes before the first marker: a thread started during a pass is stepped in that same
    // pass, behind the threads already in it.
    EXPECT_EQ(traces(r.log), (TestHost::Log{trace("a", 1), trace("b", 2), trace("c", 3), "--",
                                            trace("a", 4), trace("b", 5), "--"}));
    EXPECT_EQ(r.machine.runningCount(), 0);
    // Finished threads go back to the pool, so after the last one ends the idle count is the full
    // thread count again.
    EXPECT_EQ(r.machine.idleCount(), r.machine.threadCount());
}

TEST(ScriptMachine, WaitsRoundToWholeFrames) {
    struct Case {
        double wait;
        int resumesIn;  // the update that shows the second trace; 0 = never within 6
    };
    // The expected update is the rounded wait plus one, with halves rounded up: 0.4 becomes 0 and
    // goes on within the first update, 0.5 becomes 1 and resumes in the second, 2.49 becomes 2 and
    // resumes in the third. A negative wait never runs out.
    const Case cases[] = {{0, 1}, {0.4, 1}, {0.5, 2}, {1, 2}, {2, 3}, {2.49, 3}, {-1, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.wait);
        ImageBuilder b;
        b.type("T", b.func(0, Code().reportNum(1).wait(c.wait).reportNum(2).ret()));
        Rig r;
        r.load(b);
        ASSERT_TRUE(r.machine.startByName(&r.a, "T"));
        int seen = 0;
        for (int frame = 1; frame <= 6 && seen == 0; ++frame) {
            r.frame();
            // The log is never cleared between frames, so the loop has to stop at the first hit
            // for seen to hold the update in which the trace appeared.
            if (std::find(r.log.begin(), r.log.end(), trace("a", 2)) != r.log.end()) seen = frame;
        }
        EXPECT_EQ(seen, c.resumesIn);
        if (c.resumesIn == 0) {
            // waiting forever: only the gone check ends it
            EXPECT_EQ(r.machine.runningCount(), 1);
            // Ending a thread through the gone check is not a return, which is why the host's
            // return count must stay at 0 below.
            r.a.gone = true;
            r.frame();
            EXPECT_EQ(r.machine.runningCount(), 0);
            EXPECT_EQ(r.a.returns, 0);
        }
    }
}

TEST(ScriptMachine, TaskStartsAThreadOnThisObjectLaterInThePass) {
    ImageBuilder b;
    // Words 0 to 3 of a frame are its header, so the two parameters are words 4 and 5.
    const int f = b.func(2, Code().report(Code().load(4)).report(Code().load(5)).ret());
    // Word 1 of a frame refers to the object it runs on; loading it as the task's target puts the
    // new thread on the same host.
    const int action = b.func(0, Code().load(1).pushNum(5).pushNum(6).task(f).reportNum(1).ret());
    b.type("T", action);
    Rig r;
    r.load(b);
    ASSERT_TRUE(r.machine.startByName(&r.a, "T"));
    r.frame();
    // The 1 comes first although it stands after the task in the code: the task's thread waits for
    // its turn while the starting thread runs on to its end.
    EXPECT_EQ(traces(r.log), (TestHost::Log{trace("a", 1), trace("a", 5), trace("a", 6), "--"}));
    // One call and one return belong to the action, the others to the task, which has its own
    // thread on the same host.
    EXPECT_EQ(r.a.calls, 2);
    EXPECT_EQ(r.a.returns, 2);
}

TEST(ScriptMachine, NewStartsTheChildsActionInTheSameFrame) {
    ImageBuilder b;
    const int childAction = b.func(1, Code().report(Code().load(4)).ret());
    const int child = b.type("Child", childAction);
    // var c = new Child<2.5>(4); c.playSound(c != 0)
    const int action = b.func(0, Code()
                                     .pushNum(2.5)
                                     .pushNum(4)
                                     .newObject(child)
                                     .push(0)
                                     .load(4)
                                     .load(4)
                                     .push(0)
                                     .op(Opcode::Ne)
                                     .callNative(15, 2)
                                     .op(Opcode::Pop)
                                     .report(Code().load(4).push(0).op(Opcode::Ne))
                                     // a std child gets no script; a refused one is 0
                                     .pushNum(1)
                                     .newObject(0)
                                     .op(Opcode::Pop)
                                     .reportNum(9)
                                     .ret());
    b.type("Parent", action);
    Rig r;
    r.load(b);
    ASSERT_TRUE(r.machine.startByName(&r.a, "Parent"));
    r.frame();
    // The child's onCall is logged during the new, but its body runs only after the parent's step
    // has ended, so its 4096 (the argument 4) follows "a.ret". The size 2.5 reaches the host
    // rounded to 3. The 1024 entries are c != 0 being true, and 9216 is 9.
    const TestHost::Log expected = {"a.call",        "a.new(3)", "a.0.call",    "a.0.n15(1024)",
                                    "a.n15(1024)",   "a.new(1)", "a.n15(9216)", "a.ret",
                                    "a.0.n15(4096)", "a.0.ret",  "--"};
    EXPECT_EQ(r.log, expected);
    ASSERT_EQ(r.a.children.size(), 2u);
    EXPECT_NE(r.a.children[0]->controller(), nullptr);
    EXPECT_EQ(r.a.children[1]->controller(), nullptr);  // std: no controller, no thread

    // A host that cannot make a child gives 0 and starts nothing; natives on 0 do nothing.
    Rig s;
    s.load(b);
    // The reference becomes 0, so c != 0 reports 0, and the native call made on that 0 must pass
    // without a fault.
    s.a.refuseChildren = true;
    ASSERT_TRUE(s.machine.startByName(&s.a, "Parent"));
    s.frame();
    EXPECT_NE(std::find(s.log.begin(), s.log.end(), "a.n15(0)"), s.log.end());
    EXPECT_EQ(s.machine.faultCount(), 0u);
}

TEST(ScriptMachine, FinalRunsOnAGoneObjectOnlyWhenTheTypeHasOne) {
    ImageBuilder b;
    const int action = b.func(0, Code().wait(-1).ret());
    const int final = b.func(0, Code().reportNum(7).ret());
    // The third argument is the Final function; types that leave it out or pass -1 have none.
    b.type("WithFinal", action, final);
    b.type("Plain", action);
    Rig r;
    r.load(b);
    ASSERT_TRUE(r.machine.startByName(&r.a, "WithFinal"));
    ASSERT_TRUE(r.machine.startByName(&r.b, "Plain"));
    r.frame();
    r.a.gone = true;
    r.b.gone = true;
    // finish() starts the Final as a thread of its own beside the waiting action, and for "Plain"
    // it adds nothing. The hosts are marked gone beforehand to show that this does not hold the
    // Final back.
    r.a.controller()->finish();
    r.b.controller()->finish();
    EXPECT_EQ(r.machine.runningCount(), 3);  // two waiting Actions and one Final
    r.frame();
    EXPECT_EQ(traces(r.log), (TestHost::Log{"--", trace("a", 7), "--"}));
    // The same update that runs the Final also drops both waiting actions through the gone check,
    // so none of the three threads is left.
    EXPECT_EQ(r.machine.runningCount(), 0);
}

TEST(ScriptMachine, AThreadOnAGoneObjectEndsBeforeItRuns) {
    ImageBuilder b;
    b.type("T", b.func(0, Code().reportNum(1).ret()));
    Rig r;
    r.load(b);
    r.a.gone = true;
    // The start itself does not look at isGone: it succeeds and reaches onCall. The check comes
    // with the first step, which ends the thread with no trace and no return.
    ASSERT_TRUE(r.machine.startByName(&r.a, "T"));
    r.frame();
    EXPECT_EQ(traces(r.log), (TestHost::Log{"--"}));
    EXPECT_EQ(r.a.calls, 1);
    EXPECT_EQ(r.a.returns, 0);
}

TEST(ScriptMachine, ExitInsideACallOnAnotherObjectEndsTheWholeThread) {
    ImageBuilder b;
    const int f = b.func(0, Code().op(Opcode::Exit));
    const int g = b.func(0, Code().wait(1).reportNum(2).ret());
    // var c = new std<1>; c.f();   or   c.g() to wait inside the other object's frame
    auto action = [&](int callee) {
        // The four words pushed before the call become the callee's frame header. The second is
        // the new child, held in word 4 as the first local, so the callee runs with the child as
        // its object.
        return Code()
            .pushNum(1)
            .newObject(0)
            .push(0)
            .load(4)
            .push(0)
            .push(0)
            .call(callee)
            .op(Opcode::Pop)
            .reportNum(1)
            .ret();
    };
    b.type("Exits", b.func(0, action(f)));
    b.type("Waits", b.func(0, action(g)));
    Rig r;
    r.load(b);
    ASSERT_TRUE(r.machine.startByName(&r.a, "Exits"));
    r.frame();
    EXPECT_EQ(r.machine.runningCount(), 0);
    // Exit drops both frames without returning through them, so neither the child nor the parent
    // sees onReturn, and the 1 after the call is never traced.
    EXPECT_EQ(r.a.returns, 0);
    EXPECT_EQ(r.a.children.at(0)->calls, 1);
    EXPECT_EQ(r.a.children.at(0)->returns, 0);

    // The gone check looks at the object of the current frame, not the thread's own.
    ASSERT_TRUE(r.machine.startByName(&r.b, "Waits"));
    r.frame();
    // Only the child is gone; b, on which the thread was started, is not. The thread stands in the
    // child's frame, so it ends as a whole and neither g's 2 nor the caller's 1 appears.
    r.b.children.at(0)->gone = true;
    r.frame();
    EXPECT_EQ(r.machine.runningCount(), 0);
    EXPECT_EQ(traces(r.log), (TestHost::Log{"--", "--", "--"}));
}

TEST(ScriptMachine, ControllersAreLentInOrderAndRecycledAtTheEnd) {
    ImageBuilder b;
    b.type("T", b.func(0, Code().ret()));
    // Sixteen threads against two controllers, so the refusal of the third start can only come
    // from the controllers.
    Rig r(16, 2);
    r.load(b);
    TestHost c("c", &r.log);
    ASSERT_TRUE(r.machine.startByName(&r.a, "T"));
    ASSERT_TRUE(r.machine.startByName(&r.b, "T"));
    EXPECT_NE(r.a.controller(), r.b.controller());
    EXPECT_FALSE(r.machine.startByName(&c, "T"));  // none left: refused, nothing taken
    EXPECT_EQ(c.controller(), nullptr);
    EXPECT_EQ(r.machine.refusedCount(), 1u);
    Rindel::IController* first = r.a.controller();
    first->release();
    EXPECT_EQ(r.machine.freeControllerCount(), 1);
    ASSERT_TRUE(r.machine.startByName(&c, "T"));
    // The released controller was the only free one, so c has to get the very same object that a
    // gave back.
    EXPECT_EQ(c.controller(), first);

    // A reset takes every controller back; a stale release must not lend one twice.
    Rindel::IController* stale = r.b.controller();
    r.load(b);
    EXPECT_EQ(r.machine.freeControllerCount(), 2);
    stale->release();
    stale->finish();
    EXPECT_EQ(r.machine.freeControllerCount(), 2);
    EXPECT_EQ(r.machine.runningCount(), 0);
    TestHost d("d", &r.log);
    ASSERT_TRUE(r.machine.startByName(&r.a, "T"));
    ASSERT_TRUE(r.machine.startByName(&d, "T"));
    // Had the stale release put its controller on the free list a second time, these two starts
    // could be lent the same one and share their member words.
    EXPECT_NE(r.a.controller(), d.controller());
}

TEST(ScriptMachine, ArgumentsArePaddedOrCutToTheParameters) {
    ImageBuilder b;
    b.type("T", b.func(2, Code().report(Code().load(4)).report(Code().load(5)).ret()));
    Rig r;
    r.load(b);
    const Fixed one[] = {Fixed::fromInt(3)};
    const Fixed three[] = {Fixed::fromInt(1), Fixed::fromInt(2), Fixed::fromInt(9)};
    // The function takes two parameters. One argument, 3, leaves the second as 0; of the three
    // arguments 1, 2 and 9, the last is dropped.
    ASSERT_TRUE(r.machine.startByName(&r.a, "T", one, 1));
    ASSERT_TRUE(r.machine.startByName(&r.b, "T", three, 3));
    r.frame();
    EXPECT_EQ(traces(r.log),
              (TestHost::Log{trace("a", 3), trace("a", 0), trace("b", 1), trace("b", 2), "--"}));
}

TEST(ScriptMachine, ReferencesGoStaleWhenTheirHostIsForgotten) {
    ImageBuilder b;
    b.type("T", b.func(0, Code().wait(1).reportNum(1).ret()));
    Rig r;
    r.load(b);
    const Fixed ref = r.machine.referenceOf(&r.a);
    // Live references are positive, which leaves 0 free to mean no object; scripts rely on that
    // when they compare a reference with 0.
    EXPECT_GT(ref.raw, 0);
    EXPECT_EQ(r.machine.referenceOf(&r.a), ref);
    EXPECT_EQ(r.machine.hostOf(ref), &r.a);
    EXPECT_EQ(r.machine.hostOf(Fixed{}), nullptr);
    EXPECT_EQ(r.machine.hostOf(Fixed::fromRaw(ref.raw + 1)), nullptr);
    ASSERT_TRUE(r.machine.startByName(&r.a, "T"));
    // The thread started above still holds the old word. Nothing happens to it here; the next
    // update finds that the word names no host and ends it before its first instruction.
    r.machine.forgetHost(&r.a);
    EXPECT_EQ(r.machine.hostOf(ref), nullptr);
    // The slot's next owner gets a different word; the old thread sees a gone object.
    const Fixed again = r.machine.referenceOf(&r.b);
    EXPECT_NE(again, ref);
    r.frame();
    EXPECT_EQ(r.machine.runningCount(), 0);
    EXPECT_EQ(traces(r.log), (TestHost::Log{"--"}));
}

TEST(ScriptMachine, TheFieldsMachineWorksThroughItsInterface) {
    ImageBuilder b;
    b.type("T", b.func(1, Code().report(Code().load(4)).ret()));
    const auto img = b.build();
    std::unique_ptr<Rindel::IMachine> m = Rindel::createMachine(4096, 4096);
    TestHost::Log log;
    TestHost h("h", &log);
    ASSERT_TRUE(m->load(img.data(), img.size()));
    const Fixed arg = Fixed::fromInt(2);
    ASSERT_TRUE(m->startByName(&h, "T", &arg, 1));
    m->update();
    // There is no marker in this log because the test calls update() directly and not through
    // Rig::frame().
    EXPECT_EQ(traces(log), (TestHost::Log{trace("h", 2)}));
    EXPECT_EQ(m->hostOf(m->referenceOf(&h)), &h);
    EXPECT_EQ(m->faultCount(), 0u);
    EXPECT_EQ(m->refusedCount(), 0u);
}

TEST(ScriptMachine, MemberAccessFollowsTheHostsControllerBetweenSteps) {
    ImageBuilder b;
    // forever { m0 = m0 + 1; wait 1; }
    Code c;
    const int top = c.newLabel();
    c.bind(top).with16(Opcode::AddrM, 0).op(Opcode::LoadI).pushNum(1).op(Opcode::Add);
    // The wait before the jump limits the loop to one addition per update, so the member's value
    // counts the updates made with that controller.
    c.with16(Opcode::AddrM, 0).op(Opcode::StoreI).op(Opcode::Pop).wait(1).jump(Opcode::Jmp, top);
    b.type("Count", b.func(0, c), -1, {0});
    const auto img = b.build();
    Machine m(4, 4);
    TestHost::Log log;
    TestHost h("h", &log);
    ASSERT_TRUE(m.load(img.data(), img.size()));
    ASSERT_TRUE(m.startByName(&h, "Count"));
    Rindel::IController* lent = h.controller();
    m.update();
    m.update();
    EXPECT_EQ(lent->varSlot(0)->raw, 2 * kOne);
    OwnWords own;
    // Swapped between two updates while the thread waits. The next AddrM asks the host again, so
    // the count starts afresh in the new words and the lent ones stay at 2.
    h.setController(&own);
    m.update();
    EXPECT_EQ(own.words[0].raw, kOne);
    EXPECT_EQ(lent->varSlot(0)->raw, 2 * kOne);
    h.setController(lent);
    m.update();
    EXPECT_EQ(lent->varSlot(0)->raw, 3 * kOne);
    // The thread is still alive and only fails at its next member access, when the host has no
    // controller to give.
    h.setController(nullptr);
    m.update();
    EXPECT_EQ(m.faultCount(), 1u);
    EXPECT_EQ(m.lastFault(), Rindel::ScriptFault::NoController);
}

TEST(ScriptMachine, AGoneCheckThatResetsTheMachineEndsThePass) {
    // A host whose answer to the gone check resets its machine: nothing more runs in that pass,
    // neither its own code nor any later thread's.
    class ResettingHost final : public IScriptHost {
    public:
        explicit ResettingHost(Machine* m) : m_(m) {}
        void setController(Rindel::IController* c) override { c_ = c; }
        Rindel::IController* controller() const override { return c_; }
        IScriptHost* createChild(int) override { return nullptr; }
        Fixed callNative(int, const Fixed*) override {
            ++natives;
            return Fixed{};
        }
        void onCall() override {}
        void onReturn() override { ++returns; }
        bool isGone() const override {
            m_->reset();
            // Answering false means the thread is not ended for being gone; the machine has to
            // notice by itself that the reset took its threads away.
            return false;
        }
        int natives = 0;
        int returns = 0;

    private:
        Machine* m_;
        Rindel::IController* c_ = nullptr;
    };
    ImageBuilder b;
    b.type("T", b.func(0, Code().reportNum(1).ret()));
    Rig r;
    r.load(b);
    ResettingHost h(&r.machine);
    // h must be started first: its gone check then resets the machine before the pass comes to the
    // thread on a.
    ASSERT_TRUE(r.machine.startByName(&h, "T"));
    ASSERT_TRUE(r.machine.startByName(&r.a, "T"));
    r.machine.update();
    EXPECT_EQ(h.natives, 0);
    EXPECT_EQ(h.returns, 0);
    EXPECT_EQ(r.a.calls, 1);  // started, never stepped
    EXPECT_EQ(traces(r.log), TestHost::Log{});
    EXPECT_EQ(r.machine.runningCount(), 0);
    EXPECT_EQ(r.machine.faultCount(), 0u);
}

TEST(ScriptMachine, AHostCallThatResetsOrReloadsTheMachineStopsTheThreadAtOnce) {
    // Frames, returns, tasks and children reach host code too (onCall, onReturn, setController):
    // when that code resets or reloads the machine, nothing more of the old code runs, the
    // thread's own included, and nothing reads the old image's decoded code.
    enum class When { Call, Return, Attach };
    class TrapHost final : public IScriptHost {
    public:
        TrapHost(Machine* m, When when, int after, const std::vector<uint8_t>* reload)
            : m_(m), when_(when), after_(after), reload_(reload) {}
        void setController(Rindel::IController* c) override {
            c_ = c;
            // Only a controller being handed over counts; being passed null must not use up the
            // counter or spring the trap.
            if (c != nullptr && when_ == When::Attach) trip();
        }
        Rindel::IController* controller() const override { return c_; }
        IScriptHost* createChild(int) override { return child; }
        Fixed callNative(int, const Fixed*) override {
            ++natives;
            return Fixed{};
        }
        void onCall() override {
            if (when_ == When::Call) trip();
        }
        void onReturn() override {
            if (when_ == When::Return) trip();
        }
        bool isGone() const override { return false; }

        IScriptHost* child = nullptr;
        int natives = 0;

    private:
        void trip() {
            // Fires exactly once. With after_ at 1 the first call sees 1 and passes, the second
            // sees 0 and trips, and later ones see a negative number and pass, so the trap cannot
            // go off again inside its own reset or load.
            if (after_-- != 0) return;
            if (reload_ != nullptr) {
                m_->load(reload_->data(), reload_->size());
            } else {
                m_->reset();
            }
        }
        Machine* m_;
        When when_;
        int after_;
        const std::vector<uint8_t>* reload_;
        Rindel::IController* c_ = nullptr;
    };

    ImageBuilder b;
    const int leaf = b.func(0, Code().reportNum(9).ret());
    const int quiet = b.func(0, Code().ret());
    // the callee reports first, the caller after the call or task, the parent after the child
    const int calls = b.func(
        0, Code().push(0).load(1).push(0).push(0).call(leaf).op(Opcode::Pop).reportNum(1).ret());
    const int returns = b.func(
        0, Code().push(0).load(1).push(0).push(0).call(quiet).op(Opcode::Pop).reportNum(2).ret());
    const int tasks = b.func(0, Code().load(1).task(quiet).reportNum(3).ret());
    const int child = b.type("Child", quiet);
    const int news = b.func(0, Code().push(0).newObject(child).op(Opcode::Pop).reportNum(4).ret());
    b.type("Calls", calls);
    b.type("Returns", returns);
    b.type("Tasks", tasks);
    b.type("News", news);
    const auto image = b.build();
    const auto bigImage = largeImage();

    struct Case {
        const char* type;
        When when;
        int after;  // host calls of that kind to let pass first (the thread's own start)
    };
    // Starting the thread already makes one onCall and one attach on the host, so those kinds let
    // one pass and trip within the update. The start makes no onReturn, so the first return, that
    // of the quiet callee, is the one to trip on.
    const Case cases[] = {
        {"Calls", When::Call, 1},
        {"Returns", When::Return, 0},
        {"Tasks", When::Call, 1},
        {"News", When::Attach, 1},
    };
    for (const Case& c : cases) {
        // The cast gives both list elements one type; with a bare nullptr the element type of the
        // braced list could not be deduced.
        for (const std::vector<uint8_t>* reload :
             {static_cast<const std::vector<uint8_t>*>(nullptr), &bigImage}) {
            SCOPED_TRACE(std::string(c.type) + (reload != nullptr ? ", reloaded" : ", reset"));
            Machine m(16, 16);
            ASSERT_TRUE(m.load(image.data(), image.size()));
            TrapHost host(&m, c.when, c.after, reload);
            // The kid's count is 0 because its first attach is already the one made by the new. In
            // the other cases no child is created and the kid stays idle.
            TrapHost kid(&m, c.when, 0, reload);
            host.child = &kid;
            ASSERT_TRUE(m.startByName(&host, c.type));
            m.update();
            // Each script reports something after the point where the trap springs, so one native
            // call on either host would show old code still running.
            EXPECT_EQ(host.natives + kid.natives, 0);
            EXPECT_EQ(m.runningCount(), 0);
            EXPECT_EQ(m.faultCount(), 0u);
            // After a reset nothing is loaded, which also proves that the trap went off; after a
            // reload the new image must still be in place.
            EXPECT_EQ(m.isLoaded(), reload != nullptr);
        }
    }
}

TEST(ScriptMachine, TheStartsOnCallGoesToTheHostItsWordNamesAfterTheAttach) {
    // The new thread runs on its word: onCall goes to the host that word names once the
    // controller is handed over, whatever the handover did to the table.
    class HookHost final : public IScriptHost {
    public:
        void setController(Rindel::IController* c) override {
            c_ = c;
            // The hook is empty in the Own and OthersWord cases, and calling an empty
            // std::function throws.
            if (c != nullptr && onAttach) onAttach();
        }
        Rindel::IController* controller() const override { return c_; }
        IScriptHost* createChild(int) override { return nullptr; }
        Fixed callNative(int, const Fixed*) override { return Fixed{}; }
        void onCall() override { ++calls; }
        void onReturn() override {}
        bool isGone() const override { return false; }
        std::function<void()> onAttach;
        int calls = 0;

    private:
        Rindel::IController* c_ = nullptr;
    };
    enum class Start { Own, OthersWord, ForgetsItself, ForgetsAnother };
    struct Case {
        Start start;
        int hostCalls;
        int otherCalls;
    };
    for (const Case& c : {Case{Start::Own, 1, 0}, Case{Start::OthersWord, 0, 1},
                          Case{Start::ForgetsItself, 0, 0}, Case{Start::ForgetsAnother, 1, 0}}) {
        SCOPED_TRACE(static_cast<int>(c.start));
        ImageBuilder b;
        const int t = b.type("T", b.func(0, Code().wait(5).ret()));
        Rig r;
        r.load(b);
        Machine& m = r.machine;
        HookHost host;
        HookHost other;
        HookHost bystander;
        const int32_t otherWord = m.referenceOf(&other).raw;
        // The bystander needs an entry in the table, or forgetting it during the attach would
        // change nothing.
        m.referenceOf(&bystander);
        if (c.start == Start::ForgetsItself) {
            // forgotten and taken back: the word the start holds names no one now
            host.onAttach = [&] {
                // Forgetting and referring again gives the host a different word, so the one the
                // start took earlier stays stale although the host is back in the table.
                m.forgetHost(&host);
                m.referenceOf(&host);
            };
        } else if (c.start == Start::ForgetsAnother) {
            host.onAttach = [&] { m.forgetHost(&bystander); };
        }
        // startWithWord hands the controller to host but runs the thread on the word it is given,
        // here other's, so the two roles fall on different objects.
        const bool started = c.start == Start::OthersWord
                                 ? m.startWithWord(&host, otherWord, t, nullptr, 0)
                                 : m.startByIndex(&host, t);
        ASSERT_TRUE(started);
        EXPECT_EQ(host.calls, c.hostCalls);
        EXPECT_EQ(other.calls, c.otherCalls);
        EXPECT_EQ(bystander.calls, 0);
        // The thread counts as running even when its word names no one, because no update follows
        // here and the gone check has not yet looked at it.
        EXPECT_EQ(m.runningCount(), 1);
    }
}
