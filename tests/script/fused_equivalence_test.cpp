// The superinstructions change nothing: a machine that decodes with them and one that runs every
// instruction alone go through the same states. Each program runs on both, under several budgets,
// and after every update both must show the same threads (pc, sp, fp, wait, all 64 stack words),
// the same member words, the same faults and the same host calls, argument for argument.
// The programs are generated from the sequences the compiler emits, mixed with bad slots,
// jumps into the middle of sequences and into operands, and stray bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "field/golden.h"
#include "script/machine.h"
#include "script/natives.h"
#include "script_asm.h"

using namespace script_test;
using Rindel::Machine;

namespace {

constexpr int kHosts = 48;

class World;

// Answers from a counter and the arguments, so both worlds answer alike while they run alike.
class TwinHost final : public IScriptHost {
public:
    TwinHost(World* w, int id) : world_(w), id_(id) {}
    void setController(Rindel::IController* c) override;
    Rindel::IController* controller() const override { return controller_; }
    IScriptHost* createChild(int option) override;
    Fixed callNative(int k, const Fixed* args) override;
    void onCall() override;
    void onReturn() override;
    bool isGone() const override { return gone; }

    bool gone = false;

private:
    World* world_;
    int id_;
    Rindel::IController* controller_ = nullptr;
};

class World {
public:
    World(const std::vector<uint8_t>& image, bool fused, int64_t perStep, int64_t perUpdate)
        : machine(64, 64) {
        for (int i = 0; i < kHosts; ++i) hosts.push_back(std::make_unique<TwinHost>(this, i));
        machine.setFused(fused);
        machine.setBudgets(perStep, perUpdate);
        loaded = machine.load(image.data(), image.size());
    }
    void note(uint64_t v) {
        hash = (hash ^ v) * 0x100000001B3ull;
        ++events;
    }
    TwinHost* take() { return used < kHosts ? hosts[static_cast<size_t>(used++)].get() : nullptr; }

    Machine machine;
    std::vector<std::unique_ptr<TwinHost>> hosts;
    int used = 0;
    uint32_t counter = 0;
    uint64_t hash = 14695981039346656037ull;
    uint64_t events = 0;
    bool loaded = false;
};

void TwinHost::setController(Rindel::IController* c) {
    controller_ = c;
    world_->note(0x100u + static_cast<uint64_t>(id_) + (c != nullptr ? 0x10000u : 0u));
}
IScriptHost* TwinHost::createChild(int option) {
    world_->note(0x200u + static_cast<uint64_t>(id_) + (static_cast<uint64_t>(option) << 20));
    return world_->take();
}
Fixed TwinHost::callNative(int k, const Fixed* args) {
    uint64_t v = 0x300u + static_cast<uint64_t>(id_) + (static_cast<uint64_t>(k) << 8);
    const int argc = Rindel::nativeArgCount(k);
    for (int i = 0; i < argc; ++i) v = v * 31 + static_cast<uint32_t>(args[i].raw);
    world_->note(v);
    ++world_->counter;
    if (k == static_cast<int>(Rindel::Native::Vanish) && controller_ != nullptr) {
        gone = true;
        Rindel::IController* c = controller_;
        c->finish();
        c->release();
    }
    return Fixed::fromRaw(static_cast<int32_t>((world_->counter * 2654435761u) >> 18) - 4096);
}
void TwinHost::onCall() { world_->note(0x400u + static_cast<uint64_t>(id_)); }
void TwinHost::onReturn() { world_->note(0x500u + static_cast<uint64_t>(id_)); }

// Byte code in the shapes the compiler gives it, with a share of damage.
class ProgramGenerator {
public:
    explicit ProgramGenerator(uint32_t seed) : rng_(seed) {}

    std::vector<uint8_t> image() {
        ImageBuilder b;
        const int funcs = pick(2, 4);
        for (int f = 0; f < funcs; ++f) {
            params_ = pick(0, 2);
            b.func(params_, body(funcs));
        }
        b.type("A", 1, pick(0, 1) ? 2 : -1, {kOne, 2 * kOne, 3});
        b.type("B", 2, -1, {7 * kOne});
        b.type("C", funcs, -1, {});
        return b.build();
    }

private:
    int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
    bool chance(int percent) { return pick(0, 99) < percent; }

    // A frame word: a parameter or local mostly, sometimes the header, above the top or outside.
    int slot() {
        if (chance(1)) return pick(0, 1) ? pick(64, 70) : pick(-6, -1);
        if (chance(10)) return pick(0, 3);
        if (chance(8)) return pick(4, 63);
        return 4 + pick(0, params_ + locals_ - 1 < 0 ? 0 : params_ + locals_ - 1);
    }
    int member() { return chance(1) ? (pick(0, 1) ? 64 : -1) : pick(0, 5); }
    int32_t constant() {
        switch (pick(0, 5)) {
            case 0:
                return 0;
            case 1:
                return pick(-3, 3) * kOne;
            case 2:
                return pick(-100000, 100000);
            case 3:
                return pick(0, 1) ? INT32_MIN : INT32_MAX;
            default: {
                // one draw after the other: the order of an operator's operands is the
                // compiler's choice, and the recorded traces need the same program everywhere
                const int whole = pick(0, 20);
                return whole * kOne + pick(0, 1023);
            }
        }
    }
    Opcode binary() { return static_cast<Opcode>(chance(50) ? pick(10, 13) : pick(10, 22)); }
    Opcode compare() { return static_cast<Opcode>(pick(15, 20)); }

    // A label inside the code emitted from here on: jumps may land on it later.
    void mark(Code& c) {
        const int l = c.newLabel();
        c.bind(l);
        labels_.push_back(l);
    }
    // An instruction with its 16-bit operand, and a label on one operand byte now and then.
    void with16(Code& c, Opcode o, int n) {
        c.op(o);
        if (chance(4)) mark(c);
        c.byte(static_cast<uint8_t>(n & 0xFF));
        if (chance(4)) mark(c);
        c.byte(static_cast<uint8_t>((n >> 8) & 0xFF));
    }
    void maybeMark(Code& c) {
        if (chance(30)) mark(c);
    }
    // The value on the stack stored to a local, and the statement's result dropped.
    void storeAndPop(Code& c) {
        with16(c, Opcode::Store, slot());
        maybeMark(c);
        c.op(Opcode::Pop);
    }

    void value(Code& c) {
        switch (pick(0, 3)) {
            case 0:
                c.push(constant());
                break;
            case 1:
                with16(c, Opcode::AddrM, member());
                maybeMark(c);
                c.op(Opcode::LoadI);
                break;
            default:
                with16(c, Opcode::Load, slot());
                break;
        }
        maybeMark(c);
    }

    // i = k (mostly 0), then the loop's top bound here; its end label is left to bind.
    struct LoopHead {
        int i, top, end;
    };
    LoopHead loopHead(Code& c) {
        LoopHead h{slot(), c.newLabel(), c.newLabel()};
        c.push(chance(80) ? 0 : constant());
        with16(c, Opcode::Store, h.i);
        c.op(Opcode::Pop);
        c.bind(h.top);
        return h;
    }

    // A label now and then only: the counted loop's shape should mostly stay whole.
    void rareMark(Code& c) {
        if (chance(3)) mark(c);
    }
    // for (i = k; i < n; i++) x = x A (y A k), the loop that runs whole iterations at once,
    // with its words aliasing each other now and then.
    void countedLoop(Code& c) {
        const auto [i, top, end] = loopHead(c);
        rareMark(c);
        c.op(Opcode::Load).i16(chance(90) ? i : slot());
        if (chance(50)) {
            c.op(Opcode::Load).i16(chance(90) ? 4 : slot());
        } else {
            c.push(chance(70) ? pick(0, 40) * kOne : constant());
        }
        c.op(chance(70) ? Opcode::Lt : compare());
        c.jump(Opcode::Jz, end);
        rareMark(c);
        c.op(Opcode::Load).i16(slot());
        c.op(Opcode::Load).i16(chance(60) ? i : slot());
        rareMark(c);
        c.push(constant());
        c.op(static_cast<Opcode>(pick(10, 13))).op(static_cast<Opcode>(pick(10, 13)));
        rareMark(c);
        c.op(Opcode::Store).i16(chance(90) ? slot() : i).op(Opcode::Pop);
        rareMark(c);
        c.op(Opcode::Load).i16(i).op(Opcode::IncL).i16(chance(95) ? i : slot());
        rareMark(c);
        c.op(Opcode::Pop).jump(Opcode::Jmp, top);
        c.bind(end);
    }

    void statement(Code& c, int funcs, int depth) {
        switch (pick(0, 25)) {
            case 0:  // x = a op b
                with16(c, Opcode::Load, slot());
                maybeMark(c);
                with16(c, Opcode::Load, slot());
                maybeMark(c);
                c.op(binary());
                maybeMark(c);
                storeAndPop(c);
                break;
            case 1:  // x = a op k
                with16(c, Opcode::Load, slot());
                maybeMark(c);
                c.push(constant());
                maybeMark(c);
                c.op(binary());
                maybeMark(c);
                storeAndPop(c);
                break;
            case 2:  // x = a op b op k, and a op (b op k)
                with16(c, Opcode::Load, slot());
                maybeMark(c);
                with16(c, Opcode::Load, slot());
                maybeMark(c);
                c.push(constant());
                maybeMark(c);
                c.op(binary());
                maybeMark(c);
                c.op(binary());
                maybeMark(c);
                storeAndPop(c);
                break;
            case 3: {  // m = m op k, members
                const int m = member();
                with16(c, Opcode::AddrM, m);
                maybeMark(c);
                c.op(Opcode::LoadI);
                maybeMark(c);
                value(c);
                c.op(binary());
                maybeMark(c);
                with16(c, Opcode::AddrM, chance(80) ? m : member());
                maybeMark(c);
                c.op(Opcode::StoreI);
                maybeMark(c);
                c.op(Opcode::Pop);
                break;
            }
            case 4:  // i++ and i--, statements
                with16(c, Opcode::Load, slot());
                maybeMark(c);
                {
                    // the word is drawn before the opcode (the recorded traces' order)
                    const int n = slot();
                    with16(c, chance(70) ? Opcode::IncL : Opcode::DecL, n);
                }
                maybeMark(c);
                c.op(Opcode::Pop);
                break;
            case 5: {  // for (i = k; i < n; i++) body
                const auto [i, top, end] = loopHead(c);
                with16(c, Opcode::Load, chance(85) ? i : slot());
                maybeMark(c);
                if (chance(50)) {
                    with16(c, Opcode::Load, slot());
                } else {
                    c.push(pick(0, 12) * kOne);
                }
                maybeMark(c);
                c.op(chance(70) ? Opcode::Lt : compare());
                maybeMark(c);
                c.jump(Opcode::Jz, end);
                if (depth < 2) {
                    for (int s = pick(1, 3); s > 0; --s) statement(c, funcs, depth + 1);
                }
                if (chance(75)) {
                    with16(c, Opcode::Load, i);
                    maybeMark(c);
                    with16(c, Opcode::IncL, chance(90) ? i : slot());
                    maybeMark(c);
                    c.op(Opcode::Pop);
                } else {  // a hand-written step
                    with16(c, Opcode::IncL, chance(90) ? i : slot());
                }
                maybeMark(c);
                c.jump(Opcode::Jmp, top);
                c.bind(end);
                break;
            }
            case 6: {  // if (a cmp b) ... else ...
                const int other = c.newLabel();
                const int end = c.newLabel();
                with16(c, Opcode::Load, slot());
                maybeMark(c);
                value(c);
                c.op(compare());
                maybeMark(c);
                c.jump(Opcode::Jz, other);
                if (depth < 2) statement(c, funcs, depth + 1);
                c.jump(Opcode::Jmp, end);
                c.bind(other);
                if (depth < 2 && chance(50)) statement(c, funcs, depth + 1);
                c.bind(end);
                break;
            }
            case 7:  // wait
                c.push(chance(80) ? pick(0, 3) * kOne : constant());
                maybeMark(c);
                c.op(Opcode::Wait);
                break;
            case 8:  // a native: getX(), rand(n), or vanish now and then
                c.push(0);
                with16(c, Opcode::Load, chance(90) ? 1 : slot());
                if (chance(8)) {
                    with16(c, Opcode::CallN, static_cast<int>(Rindel::Native::Vanish));
                    c.byte(static_cast<uint8_t>(
                        Rindel::nativeArgCount(static_cast<int>(Rindel::Native::Vanish)) + 1));
                } else if (chance(50)) {
                    with16(c, Opcode::CallN, 22);
                    c.byte(1);
                } else {
                    value(c);
                    c.op(Opcode::CallN).i16(15).byte(2);
                }
                maybeMark(c);
                if (chance(50)) {
                    with16(c, Opcode::Store, slot());
                    maybeMark(c);
                }
                c.op(Opcode::Pop);
                break;
            case 9: {  // a script call
                const int f = pick(1, funcs);
                c.push(0);
                with16(c, Opcode::Load, 1);
                c.push(0).push(0);
                for (int a = pick(0, 2); a > 0; --a) value(c);
                with16(c, Opcode::Call, f);
                maybeMark(c);
                c.op(Opcode::Pop);
                break;
            }
            case 10:  // new
                c.push(pick(0, 3) * kOne);
                for (int a = pick(0, 1); a > 0; --a) value(c);
                with16(c, Opcode::New, chance(95) ? pick(0, 3) : 4);
                maybeMark(c);
                if (chance(50)) {
                    with16(c, Opcode::Store, slot());
                    maybeMark(c);
                }
                c.op(Opcode::Pop);
                break;
            case 11:  // task
                with16(c, Opcode::Load, 1);
                for (int a = pick(0, 2); a > 0; --a) value(c);
                with16(c, Opcode::Task, pick(1, funcs));
                break;
            case 12: {  // arrays: local and member elements
                // the word is drawn before the opcode, likewise
                const int n = pick(0, 1) ? slot() : member();
                with16(c, pick(0, 1) ? Opcode::AddrL : Opcode::AddrM, n);
                value(c);
                c.op(Opcode::Index);
                maybeMark(c);
                switch (pick(0, 3)) {
                    case 0:
                        c.op(Opcode::LoadI);
                        maybeMark(c);
                        c.op(Opcode::Pop);
                        break;
                    case 1:
                        value(c);
                        c.op(Opcode::StoreI).op(Opcode::Pop);
                        break;
                    case 2:
                        c.op(Opcode::IncI);
                        break;
                    default:
                        c.op(Opcode::DecI);
                        break;
                }
                break;
            }
            case 13:  // x = k, x = a, x = !a, x = -a
                value(c);
                if (chance(30)) c.op(Opcode::Not);
                maybeMark(c);
                storeAndPop(c);
                break;
            case 14:  // a block's end, a declaration
                if (chance(50)) {
                    const int n = chance(70) ? 0 : pick(-1, 3);
                    with16(c, Opcode::Drop, n);
                    if (n > 0) depth_ = std::max(depth_ - n, 4);
                } else {
                    c.push(constant());
                    ++locals_;
                    ++depth_;
                }
                break;
            case 15: {  // a jump to any label so far or to come: into sequences and operands
                if (labels_.empty()) break;
                const int l =
                    labels_[static_cast<size_t>(pick(0, static_cast<int>(labels_.size()) - 1))];
                if (chance(50)) {
                    value(c);
                    c.jump(pick(0, 3) ? Opcode::Jz : Opcode::Jnz, l);
                } else {
                    c.jump(Opcode::Jmp, l);
                }
                break;
            }
            case 16:  // a stray byte, any at all, now and then
                if (chance(25)) c.byte(static_cast<uint8_t>(pick(0, 255)));
                break;
            case 17:  // return with a value, or exit
                if (chance(70)) {
                    value(c);
                    with16(c, Opcode::Store, 0);
                    c.op(Opcode::Ret);
                } else {
                    c.op(Opcode::Exit);
                }
                break;
            case 18:  // x = y (LOAD STORE POP), x = k
                if (chance(50)) {
                    with16(c, Opcode::Load, slot());
                } else {
                    c.push(constant());
                }
                maybeMark(c);
                storeAndPop(c);
                break;
            case 19:  // a value kept on the stack, later stored or dropped
                value(c);
                if (chance(50)) {
                    c.op(binary());
                } else {
                    ++depth_;
                }
                break;
            case 24:
            case 25:
                countedLoop(c);
                break;
            case 22:  // x = a word just above the top: what the last sequences left there
            case 23: {
                const int above = pick(0, 3);  // drawn first, as for the constants
                with16(c, Opcode::Load, depth_ + above - (chance(10) ? 1 : 0));
                with16(c, Opcode::Store,
                       4 + pick(0, params_ + locals_ > 0 ? params_ + locals_ - 1 : 0));
                c.op(Opcode::Pop);
                break;
            }
            case 20:  // m = local
                with16(c, Opcode::Load, slot());
                maybeMark(c);
                with16(c, Opcode::AddrM, member());
                maybeMark(c);
                c.op(Opcode::StoreI);
                maybeMark(c);
                c.op(Opcode::Pop);
                break;
            default:  // a comparison left for a later jump
                value(c);
                value(c);
                c.op(compare());
                maybeMark(c);
                if (!labels_.empty() && chance(50)) {
                    c.jump(Opcode::Jz, labels_[static_cast<size_t>(
                                           pick(0, static_cast<int>(labels_.size()) - 1))]);
                } else {
                    c.op(Opcode::Pop);
                }
                break;
        }
    }

    Code body(int funcs) {
        Code c;
        labels_.clear();
        locals_ = pick(0, 3);
        for (int i = 0; i < locals_; ++i) c.push(chance(50) ? 0 : constant());
        depth_ = 4 + params_ + locals_;
        const int loop = c.newLabel();
        c.bind(loop);
        labels_.push_back(loop);
        for (int s = pick(2, 9); s > 0; --s) statement(c, funcs, 0);
        // most bodies run forever with a wait inside, as bullets do
        if (chance(60)) {
            c.push(pick(0, 2) * kOne).op(Opcode::Wait).jump(Opcode::Jmp, loop);
        }
        c.ret();
        return c;
    }

    std::mt19937 rng_;
    std::vector<int> labels_;
    int params_ = 0;
    int locals_ = 0;
    int depth_ = 0;  // the frame's words as the generator counts them (jumps may disagree)
};

struct ThreadState {
    int32_t pc, sp, fp, wait;
    std::array<int32_t, Rindel::kStackWords> stack;
    bool operator==(const ThreadState&) const = default;
};

std::vector<ThreadState> threads(const Machine& m) {
    std::vector<ThreadState> out;
    m.forEachRunning([&](const Rindel::ScriptThread& t) {
        ThreadState s{t.pc(), t.sp(), t.fp(), t.waitCount(), {}};
        for (int i = 0; i < Rindel::kStackWords; ++i)
            s.stack[static_cast<size_t>(i)] = t.word(i).raw;
        out.push_back(s);
    });
    return out;
}

std::vector<int32_t> members(const World& w) {
    std::vector<int32_t> out;
    for (const auto& h : w.hosts) {
        Rindel::IController* c = h->controller();
        if (c == nullptr) continue;
        for (int i = 0; i < Rindel::kMemberWords; ++i) out.push_back(c->varSlot(i)->raw);
    }
    return out;
}

// Runs the image on both forms; returns a failure message, or "" when they agreed throughout.
std::string compareRuns(const std::vector<uint8_t>& image, int64_t perStep, int64_t perUpdate,
                        int frames, uint64_t* instructionsOut) {
    World fused(image, true, perStep, perUpdate);
    World plain(image, false, perStep, perUpdate);
    if (fused.loaded != plain.loaded) return "load differs";
    if (!fused.loaded) return "";
    for (World* w : {&fused, &plain}) {
        for (int t = 1; t < 4; ++t) {
            const std::array<Fixed, 2> args{Fixed::fromRaw(5 * kOne), Fixed::fromRaw(-3)};
            w->machine.startByIndex(w->take(), t, args.data(), 2);
        }
    }
    for (int frame = 0; frame < frames; ++frame) {
        fused.machine.update();
        plain.machine.update();
        const std::string at = " after update " + std::to_string(frame);
        if (fused.events != plain.events || fused.hash != plain.hash) return "host calls" + at;
        if (fused.machine.faultCount() != plain.machine.faultCount() ||
            fused.machine.lastFault() != plain.machine.lastFault()) {
            return "faults" + at + ": " + std::to_string(fused.machine.faultCount()) + ", " +
                   Rindel::scriptFaultText(fused.machine.lastFault()) + " fused; " +
                   std::to_string(plain.machine.faultCount()) + ", " +
                   Rindel::scriptFaultText(plain.machine.lastFault()) + " plain";
        }
        if (fused.machine.refusedCount() != plain.machine.refusedCount()) return "refusals" + at;
        if (threads(fused.machine) != threads(plain.machine)) return "thread states" + at;
        if (members(fused) != members(plain)) return "member words" + at;
        // some objects go between updates, the same ones in both worlds
        for (size_t i = 0; i < fused.hosts.size(); ++i) {
            if ((frame * 7 + static_cast<int>(i) * 13) % 97 == 0) {
                fused.hosts[i]->gone = plain.hosts[i]->gone = true;
            }
        }
    }
    if (instructionsOut != nullptr) *instructionsOut += fused.events;
    return "";
}

}  // namespace

TEST(FusedEquivalence, GeneratedProgramsRunAlikeWithAndWithoutSuperinstructions) {
    struct Budget {
        int64_t perStep, perUpdate;
    };
    // tiny budgets end runs inside fused sequences; the large one lets loops finish
    const Budget budgets[] = {{1, 1},   {2, 5},    {3, 40},    {7, 7},       {13, 1000},
                              {31, 31}, {57, 400}, {100, 250}, {5000, 20000}};
    uint64_t events = 0;
    for (uint32_t seed = 1; seed <= 1000; ++seed) {
        ProgramGenerator gen(seed);
        const auto image = gen.image();
        for (const Budget& b : budgets) {
            const std::string failure = compareRuns(image, b.perStep, b.perUpdate, 30, &events);
            ASSERT_EQ(failure, "")
                << "seed " << seed << ", budgets " << b.perStep << "/" << b.perUpdate;
        }
    }
    // the programs did reach their hosts, so the comparison had something to compare
    EXPECT_GT(events, 100000u);
}

namespace {

// Everything a run shows after one update, folded into one word.
uint64_t stateDigest(const World& w) {
    uint64_t h = w.hash ^ (w.events << 1);
    const auto mix = [&h](uint64_t v) { h = (h ^ v) * 0x100000001B3ull; };
    mix(w.machine.faultCount());
    mix(static_cast<uint64_t>(w.machine.lastFault()));
    mix(w.machine.refusedCount());
    mix(static_cast<uint64_t>(w.machine.idleCount()));
    mix(static_cast<uint64_t>(w.machine.freeControllerCount()));
    for (const ThreadState& t : threads(w.machine)) {
        mix(static_cast<uint32_t>(t.pc));
        mix(static_cast<uint64_t>(t.sp) << 8 | static_cast<uint64_t>(t.fp));
        mix(static_cast<uint32_t>(t.wait));
        for (const int32_t v : t.stack) mix(static_cast<uint32_t>(v));
    }
    for (const int32_t v : members(w)) mix(static_cast<uint32_t>(v));
    return h;
}

}  // namespace

// The machine's exact behaviour is kept: the same generated programs, run as the field runs
// them, give the digests recorded in the test data, seed for seed. A faster machine that
// changes any thread state, member word, host call, fault or refusal on the way fails here,
// naming the first seed that differs (VELKO_UPDATE_GOLDEN=1 records them anew).
TEST(FusedEquivalence, GeneratedProgramsKeepTheirRecordedTraces) {
    const int64_t budgets[][2] = {{3, 40}, {57, 400}, {5000, 20000}};
    std::vector<uint64_t> digests;
    for (uint32_t seed = 1; seed <= 600; ++seed) {
        ProgramGenerator gen(seed);
        const auto image = gen.image();
        uint64_t d = 0;
        for (const auto& b : budgets) {
            World w(image, true, b[0], b[1]);
            if (!w.loaded) continue;
            for (int t = 1; t < 4; ++t) {
                const std::array<Fixed, 2> args{Fixed::fromRaw(5 * kOne), Fixed::fromRaw(-3)};
                w.machine.startByIndex(w.take(), t, args.data(), 2);
            }
            for (int frame = 0; frame < 30; ++frame) {
                w.machine.update();
                d = (d ^ stateDigest(w)) * 0x100000001B3ull;
                for (size_t i = 0; i < w.hosts.size(); ++i) {
                    if ((frame * 7 + static_cast<int>(i) * 13) % 97 == 0) w.hosts[i]->gone = true;
                }
            }
        }
        digests.push_back(d);
    }
    const std::string path = std::string(VELKO_TEST_DATA_DIR) + "/script/generated.hashes";
    if (field_test::updateGolden(path, digests)) return;
    const std::vector<uint64_t> kept = field_test::readHashes(path);
    ASSERT_EQ(kept.size(), digests.size()) << path;
    EXPECT_EQ(field_test::firstDivergentFrame(kept, digests), 0u) << "first seed that differs";
}

TEST(FusedEquivalence, TheFusedFormIsInUseAndTheSwitchTurnsItOff) {
    // x = x + i * 3 in a counted loop: superinstructions in one form, none in the other
    ImageBuilder b;
    Code c;
    c.push(0).push(0);
    const int top = c.newLabel();
    const int end = c.newLabel();
    c.bind(top).load(5).pushNum(10).op(Opcode::Lt).jump(Opcode::Jz, end);
    c.load(4).load(5).pushNum(3).op(Opcode::Mul).op(Opcode::Add).store(4).op(Opcode::Pop);
    c.load(5).with16(Opcode::IncL, 5).op(Opcode::Pop).jump(Opcode::Jmp, top);
    c.bind(end).push(0).load(1).load(4).callNative(15, 2).op(Opcode::Pop).ret();
    b.type("T", b.func(0, c));
    const auto image = b.build();
    for (bool fused : {true, false}) {
        Machine m(4, 4);
        m.setFused(fused);
        ASSERT_TRUE(m.load(image.data(), image.size()));
        int superinstructions = 0;
        for (int i = 0; i < m.decoded().length(); ++i) {
            const Rindel::DecodedOp& d = m.decoded().ops()[i];
            if (d.run != d.handler) ++superinstructions;
        }
        if (fused) {
            EXPECT_GT(superinstructions, 3);
            // the loop's test, its body and its back edge with the test, at their offsets in c
            const Rindel::DecodedOp* f =
                m.decoded().ops() + (m.funcEntry(1).codeOffset - m.decoded().codeStart());
            EXPECT_EQ(f[10].run, Rindel::kFused_LKCJ_Lt);
            EXPECT_EQ(f[22].run, Rindel::kFused_LLKAASP_Mul_Add);
            EXPECT_EQ(f[22].count, 5);  // the largest frame word of the three
            EXPECT_EQ(f[39].run, Rindel::kFused_LoopLK_Lt);
            EXPECT_EQ(f[39].imm, f[39].rem - 4 - f[10].rem);
            // and runs whole iterations of test, body and step in one go
            EXPECT_EQ(f[39].loop, 1 + Rindel::countedLoopIndex(false, 2, 4 * 2 + 0));
        } else {
            EXPECT_EQ(superinstructions, 0);
        }
        TestHost::Log log;
        TestHost host{"h", &log};
        ASSERT_TRUE(m.startByName(&host, "T"));
        m.update();
        EXPECT_EQ(m.faultCount(), 0u);
        // 3 * (0 + 1 + ... + 9) = 135
        EXPECT_NE(std::find(log.begin(), log.end(), "h.n15(" + std::to_string(135 * kOne) + ")"),
                  log.end());
    }
}

namespace {

// One counted loop, `for (i = from; a cmp b; i++) bn = bx a2 (by a1 bk)`, with every word
// chosen by the case, so aliasing, wrap-around, odd entries and the stack's edge can be set up
// exactly. The step is LOAD x; INCL n; POP as the compiler emits it (x and n are i there).
struct LoopShape {
    const char* name;
    std::vector<int32_t> locals;  // frame words 4 on
    int i;
    int32_t from;
    bool ll;  // the test's second word: LOAD b, else PUSH k
    int a, b;
    int32_t k;
    Opcode cmp;
    int bx, by;
    int32_t bk;
    Opcode a1, a2;
    int bn;
    int x, n;
    // 1: the first pass jumps straight into the body; 2: into the step's INCL; 3: into the
    // test's second instruction (one word pushed ahead, so the stack stays balanced); 4: into
    // the step's LOAD x, one word pushed ahead (the loop runs one word higher)
    int entry = 0;
    // >= 0: the loop runs in a called function, with this many words pushed below its frame
    int pad = -1;
};

Code countedLoopCode(const LoopShape& s) {
    Code c;
    for (const int32_t v : s.locals) c.push(v);
    const int outer = c.newLabel();
    const int top = c.newLabel();
    const int end = c.newLabel();
    const int into = c.newLabel();
    c.bind(outer);
    c.push(s.from).store(s.i).op(Opcode::Pop);
    if (s.entry != 0) {
        if (s.entry != 1) c.push(0);
        c.jump(Opcode::Jmp, into);
    }
    c.bind(top).load(s.a);
    if (s.entry == 3) c.bind(into);
    if (s.ll) {
        c.load(s.b);
    } else {
        c.push(s.k);
    }
    c.op(s.cmp).jump(Opcode::Jz, end);
    if (s.entry == 1) c.bind(into);
    c.load(s.bx).load(s.by).push(s.bk).op(s.a1).op(s.a2).store(s.bn).op(Opcode::Pop);
    if (s.entry == 4) c.bind(into);
    c.load(s.x);
    if (s.entry == 2) c.bind(into);
    c.with16(Opcode::IncL, s.n).op(Opcode::Pop).jump(Opcode::Jmp, top);
    c.bind(end);
    // the words the loop left above the top, pushed as they are and kept below it over a wait
    const int topWord = Rindel::kFrameHeaderWords + static_cast<int>(s.locals.size());
    c.load(topWord).load(topWord + 1).load(topWord + 2).wait(1).with16(Opcode::Drop, 3);
    c.report(Code().load(s.bn)).report(Code().load(s.i)).report(Code().load(s.a));
    if (s.pad >= 0) return c.ret();
    c.wait(1).jump(Opcode::Jmp, outer);
    return c;
}

std::vector<uint8_t> countedLoopImage(const LoopShape& s) {
    ImageBuilder b;
    int action = b.func(0, countedLoopCode(s));
    if (s.pad >= 0) {
        const int f = action;
        Code c;
        for (int p = 0; p < s.pad; ++p) c.push(p * kOne);
        const int again = c.newLabel();
        c.bind(again).push(0).load(1).push(0).push(0).call(f).op(Opcode::Pop);
        c.wait(1).jump(Opcode::Jmp, again);
        action = b.func(0, c);
    }
    // a second thread that reports every frame, so a difference in the instructions charged
    // to the loop's thread shows as a different cut of the update
    Code tick;
    const int again = tick.newLabel();
    tick.push(0).bind(again).report(Code().load(4)).with16(Opcode::IncL, 4).wait(1);
    tick.jump(Opcode::Jmp, again);
    b.type("A", action);
    b.type("B", b.func(0, tick));
    b.type("C", action);
    return b.build();
}

bool hasWholeIterationLoop(const std::vector<uint8_t>& image) {
    Machine m(1, 1);
    if (!m.load(image.data(), image.size())) return false;
    for (int i = 0; i < m.decoded().length(); ++i) {
        if (m.decoded().ops()[i].loop != 0) return true;
    }
    return false;
}

}  // namespace

TEST(FusedEquivalence, CountedLoopsAtTheirEdgesRunAlike) {
    constexpr int32_t kMax = INT32_MAX;
    constexpr int32_t kMin = INT32_MIN;
    using O = Opcode;
    // words: 4 x, 5 i, 6 n, 7 one (1.0), 8 spare
    const std::vector<int32_t> w{0, 0, 10 * kOne, kOne, 0};
    const LoopShape cases[] = {
        {"x += i * 3, i < 10", w, 5, 0, false, 5, 0, 10 * kOne, O::Lt, 4, 5, 3 * kOne, O::Mul,
         O::Add, 4, 5, 5},
        {"i < n", w, 5, 0, true, 5, 6, 0, O::Lt, 4, 5, 3 * kOne, O::Mul, O::Add, 4, 5, 5},
        {"n > i, the loop word second", w, 5, 0, true, 6, 5, 0, O::Gt, 4, 5, kOne, O::Sub, O::Sub,
         4, 5, 5},
        {"i <= 7, i >= ...: Le, Ne, Eq tests", w, 5, 0, false, 5, 0, 7 * kOne, O::Le, 4, 5, kOne,
         O::Add, O::Mul, 4, 5, 5},
        {"i != 6", w, 5, 0, false, 5, 0, 6 * kOne, O::Ne, 4, 5, 2 * kOne, O::Div, O::Sub, 4, 5, 5},
        {"i == from: one pass", w, 5, 0, false, 5, 0, 0, O::Eq, 4, 5, kOne, O::Add, O::Add, 4, 5,
         5},
        {"a test that fails at once", w, 5, 0, false, 5, 0, 0, O::Gt, 4, 5, kOne, O::Add, O::Add, 4,
         5, 5},
        // wrap-around: x and the products overflow every pass, i runs through INT32_MAX
        {"x wraps",
         {kMax - 5, 0, 0, kOne, 0},
         5,
         0,
         false,
         5,
         0,
         30 * kOne,
         O::Lt,
         4,
         5,
         kMax,
         O::Mul,
         O::Add,
         4,
         5,
         5},
        {"i wraps past INT32_MAX", w, 5, kMax - 4 * kOne + 1, false, 5, 0, kMin + 3 * kOne + 1,
         O::Ne, 4, 5, kMin, O::Sub, O::Sub, 4, 5, 5},
        {"x -= i / 0 and kMin / -1",
         {kMin, 0, 0, -1, 0},
         5,
         0,
         false,
         5,
         0,
         9 * kOne,
         O::Lt,
         4,
         7,
         0,
         O::Div,
         O::Div,
         4,
         5,
         5},
        // the body's store aliases the loop's other words
        {"the body moves the bound",
         {0, 0, 40 * kOne, kOne, 0},
         5,
         0,
         true,
         5,
         6,
         0,
         O::Lt,
         6,
         7,
         kOne,
         O::Mul,
         O::Sub,
         6,
         5,
         5},
        {"the body steps i too", w, 5, 0, false, 5, 0, 21 * kOne, O::Lt, 5, 7, kOne, O::Mul, O::Add,
         5, 5, 5},
        {"the test reads the body's result", w, 5, 0, false, 4, 0, 500 * kOne, O::Lt, 4, 5,
         3 * kOne, O::Mul, O::Add, 4, 5, 5},
        {"the step counts another word", w, 5, 0, false, 5, 0, 12 * kOne, O::Lt, 5, 7, kOne, O::Mul,
         O::Add, 5, 5, 8},
        {"the step loads another word", w, 5, 0, false, 5, 0, 12 * kOne, O::Lt, 4, 5, kOne, O::Add,
         O::Add, 4, 8, 5},
        {"every word the same", w, 5, 0, true, 5, 5, 0, O::Le, 5, 5, kOne, O::Sub, O::Sub, 5, 5, 5},
        {"the header words", w, 5, 0, false, 5, 0, 5 * kOne, O::Lt, 0, 2, kOne, O::Add, O::Add, 3,
         5, 5},
        // never ends: only the budget stops it, at every instruction of the sweep
        {"endless", w, 5, 0, false, 5, 0, 5, O::Ne, 4, 5, 3 * kOne, O::Mul, O::Add, 4, 5, 5},
        // entries into the middle of the sequences
        {"enter at the body", w, 5, 0, false, 5, 0, 10 * kOne, O::Lt, 4, 5, 3 * kOne, O::Mul,
         O::Add, 4, 5, 5, 1},
        {"enter at the step's INCL", w, 5, 0, false, 5, 0, 10 * kOne, O::Lt, 4, 5, 3 * kOne, O::Mul,
         O::Add, 4, 5, 5, 2},
        {"enter at the step, one word higher", w, 5, 0, false, 5, 0, 10 * kOne, O::Lt, 4, 5,
         3 * kOne, O::Mul, O::Add, 4, 5, 5, 4},
        {"enter at the step, sp 62", w, 5, 0, false, 5, 0, 10 * kOne, O::Lt, 4, 5, 3 * kOne, O::Mul,
         O::Add, 4, 5, 5, 4, 48},
        {"enter at the test's second word", w, 5, 0, true, 5, 6, 0, O::Lt, 4, 5, 3 * kOne, O::Mul,
         O::Add, 4, 5, 5, 3},
        // frame words at and above the top alias the words the sequences push
        {"i at the top", w, 9, 0, false, 9, 0, 10 * kOne, O::Lt, 4, 9, 3 * kOne, O::Mul, O::Add, 4,
         9, 9},
        {"x just above the top", w, 5, 0, false, 5, 0, 10 * kOne, O::Lt, 10, 5, 3 * kOne, O::Mul,
         O::Add, 10, 5, 5},
        {"the bound two above the top", w, 5, 0, true, 5, 11, 0, O::Lt, 4, 5, 3 * kOne, O::Mul,
         O::Add, 4, 5, 5},
        // faults inside the loop
        {"a body word outside the stack", w, 5, 0, false, 5, 0, 10 * kOne, O::Lt, 4, 64, kOne,
         O::Add, O::Add, 4, 5, 5},
        {"a step word outside the stack", w, 5, 0, false, 5, 0, 10 * kOne, O::Lt, 4, 5, kOne,
         O::Add, O::Add, 4, 5, 70},
        {"a negative body word", w, 5, 0, false, 5, 0, 10 * kOne, O::Lt, 4, 5, kOne, O::Add, O::Add,
         -1, 5, 5},
        // in a called frame, and with the top at the stack's last words (sp 60 to 63)
        {"in a call", w, 5, 0, true, 5, 6, 0, O::Lt, 4, 5, 3 * kOne, O::Mul, O::Add, 4, 5, 5, 0, 3},
        {"in a call, sp 60", w, 5, 0, true, 5, 6, 0, O::Lt, 4, 5, 3 * kOne, O::Mul, O::Add, 4, 5, 5,
         0, 47},
        {"in a call, sp 61", w, 5, 0, true, 5, 6, 0, O::Lt, 4, 5, 3 * kOne, O::Mul, O::Add, 4, 5, 5,
         0, 48},
        {"in a call, sp 62", w, 5, 0, true, 5, 6, 0, O::Lt, 4, 5, 3 * kOne, O::Mul, O::Add, 4, 5, 5,
         0, 49},
        {"in a call, sp 63", w, 5, 0, true, 5, 6, 0, O::Lt, 4, 5, 3 * kOne, O::Mul, O::Add, 4, 5, 5,
         0, 50},
    };
    std::vector<std::pair<int64_t, int64_t>> budgets;
    // every stop inside the first iterations, with the update cut behind or inside the loop's
    for (int64_t s = 1; s <= 160; ++s) {
        budgets.emplace_back(s, s);
        budgets.emplace_back(s, 2 * s + 7);
    }
    // no step budget to speak of: the update budget alone cuts, at every instruction count
    for (int64_t u = 1; u <= 700; u += 3) budgets.emplace_back(100000, u);
    budgets.emplace_back(100000, 10000000);
    for (const LoopShape& s : cases) {
        const auto image = countedLoopImage(s);
        ASSERT_TRUE(hasWholeIterationLoop(image)) << s.name;
        for (const auto& [perStep, perUpdate] : budgets) {
            const std::string failure = compareRuns(image, perStep, perUpdate, 12, nullptr);
            ASSERT_EQ(failure, "") << s.name << ", budgets " << perStep << "/" << perUpdate;
        }
    }
}
