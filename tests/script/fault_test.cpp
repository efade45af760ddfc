// Malformed images are refused at load; malformed byte code ends only its own thread. Images sit
// in buffers of their exact size, so the sanitizers catch any read past them.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>

#include "script/machine.h"
#include "script_asm.h"

using namespace script_test;
using Rindel::ImageError;
using Rindel::Machine;
using Rindel::ScriptFault;

namespace {

// std, then T (two member words) whose Action is function 1 with one parameter.
std::vector<uint8_t> goodImage() {
    // The action is function 1 because type std brings function 0 with it. Passing -1 for Final
    // means T has none, and the two words 5 and 6 are its member words, which end the image.
    ImageBuilder b;
    const int action = b.func(1, Code().reportNum(1).ret());
    b.type("T", action, -1, {5, 6});
    return b.build();
}

// These counts must match what goodImage builds: std and T, std's function and T's Action. Every
// offset below is computed from them, so another type or function there without a change here
// would make the cases damage the wrong bytes.
constexpr int32_t kTypes = 2;
constexpr int32_t kFuncs = 2;
// Byte position of a field in type record i. The fields used below are the name at 0 to 31, the
// member words' offset at 32, their count at 36, Final at 40 and Action at 44.
constexpr int32_t rec(int i, int field) { return Rindel::typeRecordOffset(i) + field; }
// Byte position of a field in function entry i: the code offset at 0 and the parameter count at 4.
// The table's place depends on the number of types before it.
constexpr int32_t ent(int i, int field) { return Rindel::funcEntryOffset(kTypes, i) + field; }

}  // namespace

// Each case applies one kind of damage to a good image and names the exact error expected, so a
// check that is dropped or runs in another order shows up as a different error and not merely as a
// refusal.
TEST(ScriptFaults, MalformedImagesAreRefusedAtLoad) {
    const auto good = goodImage();
    const auto size = static_cast<int32_t>(good.size());
    const int32_t codeStart = Rindel::codeAreaOffset(kTypes, kFuncs);
    struct Case {
        const char* name;
        std::function<void(std::vector<uint8_t>&)> damage;
        ImageError error;
    };
    // These helpers return the damage as a closure. It must capture by value, since the parameters
    // are gone by the time the loop below calls it.
    auto s16 = [](int32_t at, int v) {
        return [=](std::vector<uint8_t>& img) {
            Rindel::writeS16(&img[static_cast<size_t>(at)], static_cast<int16_t>(v));
        };
    };
    auto s32 = [](int32_t at, int32_t v) {
        return
            [=](std::vector<uint8_t>& img) { Rindel::writeS32(&img[static_cast<size_t>(at)], v); };
    };
    auto cut = [](int32_t n) {
        return [=](std::vector<uint8_t>& img) { img.resize(static_cast<size_t>(n)); };
    };
    // Many values sit just past a limit. A frame has 64 words and 4 of them are its header, so 61
    // parameters are one too many. A controller holds 64 members, so 65 fail. T's two member words
    // end the image, so a count of 3 reads beyond it. kFuncs itself is the first function index
    // out of range. An Action of -1 is refused, although the good image loads with -1 as its
    // Final.
    const Case cases[] = {
        {"one byte", cut(1), ImageError::TooSmall},
        {"three bytes", cut(3), ImageError::TooSmall},
        {"cut inside the type records", cut(60), ImageError::TypesPastEnd},
        {"cut inside the function table", cut(ent(1, 2)), ImageError::FuncsPastEnd},
        {"cut inside the code", cut(codeStart + 1), ImageError::BadCodeOffset},
        {"cut inside the member words", cut(size - 2), ImageError::BadVarInit},
        {"no types", s16(0, 0), ImageError::BadTypeCount},
        {"negative type count", s16(0, -3), ImageError::BadTypeCount},
        {"type count past the end", s16(0, 32767), ImageError::TypesPastEnd},
        {"no functions", s16(Rindel::funcCountOffset(kTypes), 0), ImageError::BadFuncCount},
        {"negative function count", s16(Rindel::funcCountOffset(kTypes), -1),
         ImageError::BadFuncCount},
        {"function count past the end", s16(Rindel::funcCountOffset(kTypes), 30000),
         ImageError::FuncsPastEnd},
        {"code in the header", s32(ent(1, 0), 0), ImageError::BadCodeOffset},
        {"code just before the code area", s32(ent(1, 0), codeStart - 1),
         ImageError::BadCodeOffset},
        {"code past the end", s32(ent(1, 0), size), ImageError::BadCodeOffset},
        {"negative code offset", s32(ent(0, 0), -8), ImageError::BadCodeOffset},
        {"negative parameter count", s32(ent(1, 4), -1), ImageError::BadParamCount},
        {"more parameters than a frame holds", s32(ent(1, 4), 61), ImageError::BadParamCount},
        {"negative member count", s32(rec(1, 36), -1), ImageError::BadVarCount},
        {"more members than a controller holds", s32(rec(1, 36), 65), ImageError::BadVarCount},
        {"member words past the end", s32(rec(1, 36), 3), ImageError::BadVarInit},
        {"negative member offset", s32(rec(1, 32), -4), ImageError::BadVarInit},
        {"member offset past the end", s32(rec(0, 32), size + 1), ImageError::BadVarInit},
        {"negative Action", s32(rec(1, 44), -1), ImageError::BadActionFunc},
        {"Action past the functions", s32(rec(1, 44), kFuncs), ImageError::BadActionFunc},
        {"Final past the functions", s32(rec(1, 40), kFuncs), ImageError::BadFinalFunc},
        {"over 256 KiB", [](std::vector<uint8_t>& img) { img.resize(Rindel::kMaxImageSize + 1); },
         ImageError::TooLarge},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The damage works on a copy, so cases do not build on each other.
        auto copy = good;
        c.damage(copy);
        // Shrinking with resize keeps the old allocation, so a read past the cut would still land
        // in memory the vector owns. The fresh copy is allocated for the shortened size, which
        // makes such a read visible.
        const std::vector<uint8_t> exact(copy.begin(), copy.end());
        Machine m(4, 4);
        TestHost::Log log;
        TestHost h("h", &log);
        EXPECT_FALSE(m.load(exact.data(), exact.size()));
        EXPECT_EQ(m.lastLoadError(), c.error) << Rindel::imageErrorText(m.lastLoadError());
        // A refused image must leave nothing startable: lookups by name and by index both fail,
        // and an update runs no code and calls no host.
        EXPECT_FALSE(m.startByName(&h, "T"));
        EXPECT_FALSE(m.startByIndex(&h, 1));
        m.update();
        EXPECT_TRUE(log.empty());
    }
    // The undamaged image loads, and a 32-character name without a terminator still maps.
    auto named = good;
    // Fills the whole name field, so the byte after the last N already belongs to the member
    // offset. A lookup that relied on a terminator would run on into it.
    for (int i = 0; i < 32; ++i) named[static_cast<size_t>(rec(1, i))] = 'N';
    Machine m(4, 4);
    TestHost::Log log;
    TestHost h("h", &log);
    ASSERT_TRUE(m.load(named.data(), named.size()));
    EXPECT_TRUE(m.startByName(&h, std::string(32, 'N').c_str()));
}

TEST(ScriptFaults, BadByteCodeEndsOnlyItsThread) {
    struct Case {
        const char* name;
        Code code;
        ScriptFault fault;
    };
    // A thread whose function has no parameters starts with only the four header words on its
    // stack. DROP 4 therefore empties it, and any pop after that underflows.
    const Code drop4 = Code().with16(Opcode::Drop, 4);
    const Code loopForever = [] {
        Code c;
        const int top = c.newLabel();
        return c.bind(top).jump(Opcode::Jmp, top);
    }();
    // Calls here push a result slot and then the object from word 1, and a native's count includes
    // that object. Native 15 takes one argument, so it needs a count of 2, and 1 is too few. Word
    // operands are held to 0 to 63 whatever the stack's height. INDEX adds to the word of the
    // address: 4 + 60 = 64 is one past the last word, and 1 - 2 = -1 lies before the first.
    const Case cases[] = {
        {"opcode 38", Code().byte(38), ScriptFault::BadOpcode},
        {"opcode 255 reads as -1", Code().byte(255), ScriptFault::BadOpcode},
        {"jump before the code", Code().with16(Opcode::Jmp, -2000), ScriptFault::CodeOutOfRange},
        {"jump past the end", Code().with16(Opcode::Jmp, 30000), ScriptFault::CodeOutOfRange},
        {"push past 64 words",
         [] {
             Code c;
             // Four header words and 61 pushes make 65, so the last push is the one that
             // overflows.
             for (int i = 0; i < 61; ++i) c.push(i);
             return c;
         }(),
         ScriptFault::StackOverflow},
        {"pop below the stack", Code().append(drop4).op(Opcode::Pop), ScriptFault::StackUnderflow},
        {"drop more than the stack", Code().with16(Opcode::Drop, 5), ScriptFault::StackUnderflow},
        {"negative drop", Code().with16(Opcode::Drop, -1), ScriptFault::StackUnderflow},
        {"add with one word", Code().append(drop4).push(1).op(Opcode::Add),
         ScriptFault::StackUnderflow},
        {"load word 64", Code().load(64), ScriptFault::BadSlot},
        {"load word -1", Code().load(-1), ScriptFault::BadSlot},
        {"store word 70", Code().push(1).store(70), ScriptFault::BadSlot},
        {"increment word -5", Code().with16(Opcode::IncL, -5), ScriptFault::BadSlot},
        {"address word 64", Code().with16(Opcode::AddrL, 64), ScriptFault::BadSlot},
        {"member word 64", Code().with16(Opcode::AddrM, 64), ScriptFault::BadSlot},
        {"LOADI before any address", Code().op(Opcode::LoadI), ScriptFault::BadAddress},
        {"INCI before any address", Code().op(Opcode::IncI), ScriptFault::BadAddress},
        {"index past the block", Code().with16(Opcode::AddrL, 4).pushNum(60).op(Opcode::Index),
         ScriptFault::BadAddress},
        {"index before the block", Code().with16(Opcode::AddrM, 1).pushNum(-2).op(Opcode::Index),
         ScriptFault::BadAddress},
        {"call function 99", Code().push(0).load(1).push(0).push(0).call(99),
         ScriptFault::BadFunction},
        {"task function -1", Code().load(1).task(-1), ScriptFault::BadFunction},
        {"new type 99", Code().push(0).newObject(99), ScriptFault::BadType},
        {"native 56", Code().push(0).load(1).callNative(56, 1), ScriptFault::BadNative},
        {"native with too few arguments", Code().push(0).load(1).callNative(15, 1),
         ScriptFault::BadNative},
        {"native with a negative count", Code().push(0).load(1).callNative(21, 0xFF),
         ScriptFault::BadNative},
        {"native 56 without even its object", Code().push(0).load(1).callNative(56, 0),
         ScriptFault::BadNative},
        {"native without a result slot", Code().append(drop4).load(-0).callNative(21, 1),
         ScriptFault::StackUnderflow},
        {"endless loop", loopForever, ScriptFault::Budget},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ImageBuilder b;
        // The bad code is the last thing in the image, so running on reads past the end.
        const int fine = b.func(0, Code().reportNum(1).wait(1).reportNum(2).ret());
        // The well-behaved thread shares the machine with the bad one. It waits once between its
        // reports, so it has to survive the update in which the other faults.
        b.type("Fine", fine);
        b.type("Bad", b.func(0, c.code));
        const auto img = b.build();
        Machine m(4, 4);
        // The first number limits one thread's step, the second the whole update. The endless loop
        // reaches its 10,000 while the update still has instructions left, so it ends with Budget
        // in the first update.
        m.setBudgets(10'000, 100'000);
        TestHost::Log log;
        TestHost good("good", &log);
        TestHost bad("bad", &log);
        ASSERT_TRUE(m.load(img.data(), img.size()));
        ASSERT_TRUE(m.startByName(&good, "Fine"));
        ASSERT_TRUE(m.startByName(&bad, "Bad"));
        m.update();
        EXPECT_EQ(m.faultCount(), 1u);
        EXPECT_EQ(m.lastFault(), c.fault) << scriptFaultText(m.lastFault());
        // A fault is not a return: the bad host is never told that its script returned, while the
        // good one is after its RET in the second update.
        EXPECT_EQ(bad.returns, 0);
        EXPECT_EQ(m.runningCount(), 1);
        m.update();
        EXPECT_EQ(good.returns, 1);
        EXPECT_EQ(m.runningCount(), 0);
        // All four threads are idle again, so the faulted thread went back to the pool as well as
        // the one that ended normally.
        EXPECT_EQ(m.idleCount(), 4);
    }
}

// The frame header lives in ordinary stack words that a script can overwrite: word 2 holds the
// return address and word 3 the caller's frame pointer. RET has to check both before using them.
TEST(ScriptFaults, CorruptedFramesFaultOnReturn) {
    ImageBuilder b;
    // 99 lies outside the 64-word stack, so it cannot be a frame pointer.
    const int badFp = b.func(0, Code().push(99).store(3).ret());
    // An address of 3 falls in the image's header, before the code area.
    const int badReturn = b.func(0, Code().push(3).store(2).ret());
    // Member words belong to the controller, so taking a member's address on an object without one
    // has nothing to point to.
    const int memberOfStd = b.func(0, Code().with16(Opcode::AddrM, 0).op(Opcode::LoadI).ret());
    // Builds a frame header for the call: result slot, this object, then room for the return
    // address and the saved frame pointer.
    auto callOnSelf = [](int f) { return Code().push(0).load(1).push(0).push(0).call(f).ret(); };
    b.type("BadFp", b.func(0, callOnSelf(badFp)));
    b.type("BadReturn", b.func(0, callOnSelf(badReturn)));
    // c = new std<1>; c.memberOfStd(): the object has no controller
    b.type("NoMembers", b.func(0, Code()
                                      .pushNum(1)
                                      .newObject(0)
                                      .push(0)
                                      .load(4)
                                      .push(0)
                                      .push(0)
                                      .call(memberOfStd)
                                      .ret()));
    const auto img = b.build();
    const std::pair<const char*, ScriptFault> cases[] = {
        {"BadFp", ScriptFault::BadReturn},
        {"BadReturn", ScriptFault::CodeOutOfRange},
        {"NoMembers", ScriptFault::NoController},
    };
    for (const auto& [name, fault] : cases) {
        SCOPED_TRACE(name);
        Machine m(4, 4);
        TestHost::Log log;
        TestHost h("h", &log);
        ASSERT_TRUE(m.load(img.data(), img.size()));
        ASSERT_TRUE(m.startByName(&h, name));
        m.update();
        EXPECT_EQ(m.lastFault(), fault) << scriptFaultText(m.lastFault());
        // The fault in the callee ends the whole thread, and the calling frame does not resume.
        EXPECT_EQ(m.runningCount(), 0);
    }
}

TEST(ScriptFaults, TheDefaultBudgetEndsAnEndlessLoop) {
    ImageBuilder b;
    Code c;
    const int top = c.newLabel();
    // INCL without a LOAD before it leaves the stack's height alone. If the loop grew the stack,
    // it would end with StackOverflow and never reach the budget.
    c.bind(top).with16(Opcode::IncL, 0).jump(Opcode::Jmp, top);
    b.type("Spin", b.func(0, c));
    const auto img = b.build();
    // No setBudgets call here, because the limits the machine starts with are what is tested.
    Machine m(4, 4);
    TestHost::Log log;
    TestHost h("h", &log);
    ASSERT_TRUE(m.load(img.data(), img.size()));
    ASSERT_TRUE(m.startByName(&h, "Spin"));
    m.update();
    EXPECT_EQ(m.lastFault(), ScriptFault::Budget);
    EXPECT_EQ(m.runningCount(), 0);
}

TEST(ScriptFaults, EmptyPoolsRefuseStarts) {
    ImageBuilder b;
    // This wait does not run out during the test, so whoever runs the function keeps its thread.
    const int waiter = b.func(0, Code().wait(-1).ret());
    const int w = b.type("Wait", waiter, waiter);  // its Final waits too
    // task waiter(); new Wait; report
    b.type("Spawner", b.func(0, Code()
                                    .load(1)
                                    .task(waiter)
                                    .pushNum(1)
                                    .newObject(w)
                                    .op(Opcode::Pop)
                                    .reportNum(3)
                                    .ret()));
    const auto img = b.build();
    // Two threads and two controllers: the two starts below use up both pools before the first
    // update.
    Machine m(2, 2);
    TestHost::Log log;
    TestHost a("a", &log);
    TestHost c("c", &log);
    ASSERT_TRUE(m.load(img.data(), img.size()));
    ASSERT_TRUE(m.startByName(&a, "Wait"));
    ASSERT_TRUE(m.startByName(&c, "Spawner"));
    EXPECT_EQ(m.idleCount(), 0);
    m.update();
    // The task and the child found no thread: refused, and the spawner carried on.
    EXPECT_NE(std::find(log.begin(), log.end(), "c.n15(3072)"), log.end());
    // One refusal is the task, the other the new object's Action.
    EXPECT_EQ(m.refusedCount(), 2u);
    // The host had already created the child when its script was refused, so the object exists but
    // has no controller.
    ASSERT_EQ(c.children.size(), 1u);
    EXPECT_EQ(c.children[0]->controller(), nullptr);
    EXPECT_EQ(m.faultCount(), 0u);
    // The spawner's thread has ended, yet its object keeps its controller, so the two are still
    // held by a and c.
    EXPECT_EQ(m.freeControllerCount(), 0);
    // One thread is left (the spawner's ended); Final takes it, then nothing is left for a start.
    a.controller()->finish();
    EXPECT_EQ(m.idleCount(), 0);
    TestHost d("d", &log);
    EXPECT_FALSE(m.startByName(&d, "Wait"));
    EXPECT_EQ(d.controller(), nullptr);
    // Whatever was refused, each thread is still counted as either running or idle, so none is
    // lost.
    EXPECT_EQ(m.runningCount() + m.idleCount(), m.threadCount());
}

TEST(ScriptFaults, ChainsOfTasksCannotHoldTheFrame) {
    ImageBuilder b;
    // f(): task f(); return   -- each link starts the next and ends
    const int f = b.func(0, Code().load(1).task(1).ret());
    // The code above names its own function by the literal index 1, so the test only makes sense
    // if the builder gave it that number.
    ASSERT_EQ(f, 1);
    b.type("Chain", f);
    const auto img = b.build();
    Machine m(8, 8);
    // If a new link ran in the update that started it, the chain would go on until the update's
    // 3,000 instructions were spent.
    m.setBudgets(1'000, 3'000);
    TestHost::Log log;
    TestHost h("h", &log);
    ASSERT_TRUE(m.load(img.data(), img.size()));
    ASSERT_TRUE(m.startByName(&h, "Chain"));
    for (int i = 0; i < 3; ++i) {
        m.update();
        EXPECT_EQ(m.runningCount(), 1);  // the next link waits for the next update
    }
    EXPECT_EQ(m.faultCount(), 0u);
}

TEST(ScriptFaults, HeavyThreadsAheadDoNotStarveTheOthers) {
    ImageBuilder b;
    // heavy: forever { for (i = 0; i < 200; i++) {} report 1; wait 1; }   about 1200 a step
    Code heavy;
    const int top = heavy.newLabel();
    const int loop = heavy.newLabel();
    const int done = heavy.newLabel();
    // The first push reserves word 4 for i, once. The top label comes after it, so later rounds
    // only reset i and the stack does not grow.
    heavy.push(0).bind(top).push(0).store(4).op(Opcode::Pop).bind(loop);
    // The test takes four instructions and the step two, so 200 rounds cost about 6 * 200 = 1200.
    heavy.load(4).pushNum(200).op(Opcode::Lt).jump(Opcode::Jz, done);
    heavy.with16(Opcode::IncL, 4).jump(Opcode::Jmp, loop).bind(done);
    heavy.reportNum(1).wait(1).jump(Opcode::Jmp, top);
    // light: forever { report 2; wait 1; }
    Code light;
    const int again = light.newLabel();
    light.bind(again).reportNum(2).wait(1).jump(Opcode::Jmp, again);
    b.type("Heavy", b.func(0, heavy));
    b.type("Light", b.func(0, light));
    const auto img = b.build();
    Machine m(16, 16);
    // two heavy steps spend an update's budget
    m.setBudgets(10'000, 2'000);
    TestHost::Log log;
    std::vector<std::unique_ptr<TestHost>> hosts;
    const char* kinds[] = {"Heavy", "Heavy", "Light", "Light", "Light"};
    ASSERT_TRUE(m.load(img.data(), img.size()));
    for (const char* kind : kinds) {
        // The machine is given raw host pointers, and holding the hosts by unique_ptr keeps those
        // addresses valid while the vector grows. The names become h0 to h4 in starting order.
        hosts.push_back(std::make_unique<TestHost>(
            std::string(1, 'h').append(std::to_string(hosts.size())), &log));
        ASSERT_TRUE(m.startByName(hosts.back().get(), kind));
    }
    constexpr int kUpdates = 12;
    for (int i = 0; i < kUpdates; ++i) m.update();
    for (size_t i = 0; i < hosts.size(); ++i) {
        const std::string prefix = std::string(1, 'h').append(std::to_string(i)).append(".n15(");
        // Each step logs one report, so counting a host's lines counts its steps. With position 0,
        // rfind can match only at the start of the line.
        const auto steps = std::count_if(
            log.begin(), log.end(), [&](const std::string& s) { return s.rfind(prefix, 0) == 0; });
        SCOPED_TRACE(prefix);
        // each is stepped in at least every other update, whatever stands ahead of it
        EXPECT_GE(steps, kUpdates / 2 - 1);
    }
    // Running out of the update's budget only postpones threads. Each heavy step stays far below
    // its own limit of 10,000, so nothing may fault.
    EXPECT_EQ(m.faultCount(), 0u);
}
