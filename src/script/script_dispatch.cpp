// The byte-code loop of ScriptThread, over the code decoded at load.
//
// With GCC and Clang each handler ends in its own indirect jump through a table of label
// addresses (computed goto): one jump per handler predicts far better than the single shared
// jump of a switch. Label addresses are a GNU extension, so -Wpedantic is silenced for this file
// alone; other compilers (or RINDEL_PORTABLE_DISPATCH) get the portable switch over the same
// handler bodies.
#if defined(__GNUC__) && !defined(RINDEL_PORTABLE_DISPATCH)
#pragma GCC diagnostic ignored "-Wpedantic"
#define RINDEL_THREADED 1
#else
#define RINDEL_THREADED 0
// the superinstructions reach their first instruction's handler by label in either form
#if defined(__GNUC__)
#pragma GCC diagnostic ignored "-Wunused-label"
#endif
#endif

#include <array>
#include <utility>

#include "core/fixed_math.h"
#include "script/controller.h"
#include "script/decoded_code.h"
#include "script/i_controller.h"
#include "script/i_script_host.h"
#include "script/machine.h"
#include "script/opcodes.h"
#include "script/script_thread.h"

namespace Rindel {

namespace {

constexpr int32_t kTrue = fxm::kOne;

constexpr bool validSlot(int64_t slot) {
    return static_cast<uint64_t>(slot) < static_cast<uint64_t>(kStackWords);
}

// What each binary opcode computes from a (below) and b (the top).
#define RINDEL_EXPR_Add fxm::add(a, b)
#define RINDEL_EXPR_Sub fxm::sub(a, b)
#define RINDEL_EXPR_Mul fxm::mul(a, b)
#define RINDEL_EXPR_Div fxm::div(a, b)
#define RINDEL_EXPR_Mod fxm::mod(a, b)
#define RINDEL_EXPR_Eq (a == b ? kTrue : 0)
#define RINDEL_EXPR_Ne (a != b ? kTrue : 0)
#define RINDEL_EXPR_Lt (a < b ? kTrue : 0)
#define RINDEL_EXPR_Le (a <= b ? kTrue : 0)
#define RINDEL_EXPR_Gt (a > b ? kTrue : 0)
#define RINDEL_EXPR_Ge (a >= b ? kTrue : 0)
#define RINDEL_EXPR_And (a != 0 && b != 0 ? kTrue : 0)
#define RINDEL_EXPR_Or (a != 0 || b != 0 ? kTrue : 0)

// Operator c of the comparisons (from Eq) and a of the arithmetic ones (from Add), for code
// that picks them at compile time.
template <int C>
constexpr int32_t compareOp(int32_t a, int32_t b) {
    if constexpr (C == 0) return RINDEL_EXPR_Eq;
    if constexpr (C == 1) return RINDEL_EXPR_Ne;
    if constexpr (C == 2) return RINDEL_EXPR_Lt;
    if constexpr (C == 3) return RINDEL_EXPR_Le;
    if constexpr (C == 4) return RINDEL_EXPR_Gt;
    return RINDEL_EXPR_Ge;
}
template <int A>
constexpr int32_t arithOp(int32_t a, int32_t b) {
    if constexpr (A == 0) return RINDEL_EXPR_Add;
    if constexpr (A == 1) return RINDEL_EXPR_Sub;
    if constexpr (A == 2) return RINDEL_EXPR_Mul;
    return RINDEL_EXPR_Div;
}

// The words of a counted loop, frame offsets added: the step's LOAD x and INCL n, the test's
// LOAD a and its LOAD b (or PUSH k), the body's LOAD bx, LOAD by, PUSH bk and STORE bn.
struct CountedLoop {
    int64_t x, n, a, b, bx, by, bn;
    int32_t k, bk;
    int64_t sp;
    int64_t edge;  // what the back jump adds to the budget's room
};

// Whole iterations of body; LOAD x; INCL n; POP; JMP top; test, from just after a test that
// passed, with the words in memory (they may alias) and nothing but the frame words touched
// until the end, when the stack words the last sequences left above the top are written as
// they would have been. Every frame word lies below the top, so those never alias one. True
// when the test failed (the loop's exit jump is next), false when the back jump left the
// budget's room negative (the test is next, checked instruction by instruction).
template <bool LL, int C, int A1, int A2>
bool runCountedLoop(Fixed* st, const CountedLoop& l, int64_t& room) {
    int64_t left = room;
    for (;;) {
        const int32_t r1 = arithOp<A1>(st[l.by].raw, l.bk);
        st[l.bn].raw = arithOp<A2>(st[l.bx].raw, r1);
        const int32_t lx = st[l.x].raw;
        st[l.n].raw = fxm::add(st[l.n].raw, fxm::kOne);
        left += l.edge;
        if (left < 0) {
            room = left;
            st[l.sp].raw = lx;
            st[l.sp + 1].raw = r1;
            st[l.sp + 2].raw = l.bk;
            return false;
        }
        const int32_t b = LL ? st[l.b].raw : l.k;
        if (compareOp<C>(st[l.a].raw, b) == 0) {
            room = left;
            st[l.sp].raw = 0;
            st[l.sp + 1].raw = b;
            st[l.sp + 2].raw = l.bk;
            return true;
        }
    }
}

using CountedLoopFn = bool (*)(Fixed*, const CountedLoop&, int64_t&);

template <size_t... I>
constexpr std::array<CountedLoopFn, sizeof...(I)> countedLoops(std::index_sequence<I...>) {
    return {&runCountedLoop<(I < 96), (I % 96) / 16, (I % 16) / 4, I % 4>...};
}
constexpr auto kCountedLoops = countedLoops(std::make_index_sequence<kCountedLoopKinds>());
static_assert(kCountedLoops.size() == static_cast<size_t>(kCountedLoopKinds));

}  // namespace

void ScriptThread::stepAll(Machine& m, ScriptThread* th) {
    // One pass over the running list, from th on, in this one frame: a thread's step enters
    // and leaves no function, and what the pass shares stays where it was.
    const DecodedCode& dc = m.decoded();
    const DecodedOp* const ops = dc.ops();
    const int64_t codeStart = dc.codeStart();
    const uint32_t epoch = m.epoch();
    // The running thread's state. Wide locals: no sign extension on every stack index. pc
    // points at an entry of the decoded code, so a dispatch needs no index arithmetic.
    Fixed* st = nullptr;
    const DecodedOp* pc = nullptr;
    int64_t sp = 0;
    int64_t fp = 0;
    Fixed* addr = nullptr;
    Fixed* block = nullptr;
    // The member block of the host named by membersWord. Only host code can change which
    // controller a host has, so the cache is dropped after every call into a host.
    Fixed* members = nullptr;
    int32_t membersWord = 0;
    int64_t budget = 0;
    // The budget, settled per straight run rather than per instruction: room is what is left
    // minus the length of the run being executed (DecodedOp::rem), so while it is not negative
    // nothing in the run can spend the budget. Every taken jump, call and return moves it from
    // the run it leaves to the run it enters. When it is negative, each instruction is checked
    // alone (the slow table) until a jump lands where the budget again covers the whole run.
    int64_t room = 0;
    // The rem of the last instruction started, for the count of instructions spent.
    int64_t lastRem = 0;
    bool ended = false;
    ScriptFault why = ScriptFault::None;
    const DecodedOp* d = nullptr;

// One place to leave the loop; the state is written back there.
#define RINDEL_FAIL(f)    \
    do {                  \
        why = (f);        \
        lastRem = d->rem; \
        goto stop;        \
    } while (0)
#define RINDEL_NEED(n) \
    if (sp < (n)) RINDEL_FAIL(ScriptFault::StackUnderflow)
#define RINDEL_ROOM() \
    if (sp >= kStackWords) RINDEL_FAIL(ScriptFault::StackOverflow)
// A superinstruction over frame words needs room for `words` more stack words and every frame
// word it names inside the stack (count holds the largest); else its first instruction's own
// handler runs and faults where it would.
#define RINDEL_FRAME_OR(words, first) \
    if (sp > kStackWords - (words) || fp + d->count >= kStackWords) goto op_##first
// A taken jump to entry t by the m-th instruction of the entry's sequence.
// A block, not do-while: the portable form's next is a continue of the dispatch loop.
#define RINDEL_JUMP(t, m)                      \
    {                                          \
        const DecodedOp* const to = ops + (t); \
        room += int64_t{d->rem} - (m)-to->rem; \
        pc = to;                               \
        RINDEL_MODE();                         \
        RINDEL_NEXT();                         \
    }
#define RINDEL_BINARY(name, expr)         \
    RINDEL_CASE(name) {                   \
        RINDEL_NEED(2);                   \
        const int32_t b = st[--sp].raw;   \
        const int32_t a = st[sp - 1].raw; \
        st[sp - 1].raw = (expr);          \
        pc += 1;                          \
        RINDEL_NEXT();                    \
    }
// The member block of the frame's object into members (null without a controller).
// The host's answer may have reset or reloaded the machine.
#define RINDEL_MEMBERS()                                          \
    do {                                                          \
        const int32_t word = st[fp + 1].raw;                      \
        if (members == nullptr || word != membersWord) {          \
            IController* const c = m.resolve(word)->controller(); \
            if (m.epoch_ != epoch) return;                        \
            members = c != nullptr ? c->varSlot(0) : nullptr;     \
            membersWord = word;                                   \
        }                                                         \
    } while (0)

#if RINDEL_THREADED
    static const void* const kLabels[kHandlerCount] = {
#define RINDEL_LABEL(e, name, no, ops) &&op_##e,
        RINDEL_OPCODES(RINDEL_LABEL)
#undef RINDEL_LABEL
            && op_Fault,
#define RINDEL_FAMILY_LABEL(F, op) &&op_##F##_##op,
#define RINDEL_SINGLE_LABEL(name) &&op_##name,
#define RINDEL_PAIR_LABEL(a, b) &&op_LLKAASP_##a##_##b,
        RINDEL_FUSED_FAMILIES(RINDEL_FAMILY_LABEL) RINDEL_FUSED_SINGLES(RINDEL_SINGLE_LABEL)
            RINDEL_ARITH_PAIRS(RINDEL_PAIR_LABEL)
#undef RINDEL_FAMILY_LABEL
#undef RINDEL_SINGLE_LABEL
#undef RINDEL_PAIR_LABEL
    };
    // Every handler through the per-instruction budget check.
    static const void* const kSlowLabels[kHandlerCount] = {
#define RINDEL_SLOW_LABEL(e, name, no, ops) &&op_Slow,
        RINDEL_OPCODES(RINDEL_SLOW_LABEL)
#undef RINDEL_SLOW_LABEL
            && op_Slow,
#define RINDEL_FAMILY_SLOW(F, op) &&op_Slow,
#define RINDEL_SINGLE_SLOW(name) &&op_Slow,
#define RINDEL_PAIR_SLOW(a, b) &&op_Slow,
        RINDEL_FUSED_FAMILIES(RINDEL_FAMILY_SLOW) RINDEL_FUSED_SINGLES(RINDEL_SINGLE_SLOW)
            RINDEL_ARITH_PAIRS(RINDEL_PAIR_SLOW)
#undef RINDEL_FAMILY_SLOW
#undef RINDEL_SINGLE_SLOW
#undef RINDEL_PAIR_SLOW
    };
    const void* const* labels = kLabels;
#define RINDEL_CASE(name) op_##name:
#define RINDEL_FCASE(name) op_##name:
#define RINDEL_MODE() labels = room < 0 ? kSlowLabels : kLabels
#define RINDEL_NEXT()         \
    do {                      \
        d = pc;               \
        goto* labels[d->run]; \
    } while (0)
#else
    bool slow = false;
#define RINDEL_CASE(name)                    \
    case static_cast<uint8_t>(Opcode::name): \
        op_##name:
#define RINDEL_FCASE(name) \
    case kFused_##name:    \
        op_##name:
#define RINDEL_MODE() slow = room < 0
#define RINDEL_NEXT() continue
#endif

next_thread:
    if (th == nullptr) return;
    if (m.updateSpent_ >= m.updateBudget_) {
        m.resume_ = th;
        return;
    }
    // The gone check on the current frame's object, then the countdown.
    if (th->at_ == nullptr) {
        ended = true;
        goto after_step;
    }
    if (!th->runsAfterGone()) {
        if (m.resolve(th->selfWord())->isGone()) {
            th->at_ = nullptr;
            ended = true;
            goto after_step;
        }
        if (m.epoch_ != epoch) return;  // the host's answer reset the machine
    }
    if (th->wait_ != 0) {
        th->wait_ = fxm::sub(th->wait_, 1);  // a negative count wraps rather than overflows
        if (th->wait_ != 0) {
            // nothing ran since the epoch was last checked
            th = th->next_;
            goto next_thread;
        }
    }
    st = th->stack_.data();
    pc = th->at_;
    sp = th->sp_;
    fp = th->fp_;
    block = th->addrBlock_;
    addr = block + th->addrOffset_;  // null and 0 when unset
    members = nullptr;
    membersWord = 0;
    budget = m.stepBudget();
    // A thread that waited just before an unconditional jump resumes at its target, the jump
    // counted as run: its run is itself alone, so the budget always covers it.
    if (pc->run == static_cast<uint8_t>(Opcode::Jmp)) {
        pc = ops + pc->imm;
        room = budget - 1 - pc->rem;
    } else {
        room = budget - pc->rem;
    }
    lastRem = 0;
    ended = false;
    why = ScriptFault::None;
#if RINDEL_THREADED
    RINDEL_MODE();
    RINDEL_NEXT();
op_Slow:
    // the instruction would be the budget's first one past its end
    if (room + d->rem < 1) RINDEL_FAIL(ScriptFault::Budget);
    goto* kLabels[d->handler];
#else
    RINDEL_MODE();
    for (;;) {
        d = pc;
        uint8_t h = d->run;
        if (slow) {
            if (room + d->rem < 1) RINDEL_FAIL(ScriptFault::Budget);
            h = d->handler;
        }
        switch (h) {
#endif

    RINDEL_CASE(Push) {
        RINDEL_ROOM();
        st[sp++].raw = d->imm;
        pc += 5;
        RINDEL_NEXT();
    }
    RINDEL_CASE(Load) {
        const int64_t slot = fp + d->arg;
        if (!validSlot(slot)) RINDEL_FAIL(ScriptFault::BadSlot);
        RINDEL_ROOM();
        st[sp] = st[slot];
        ++sp;
        pc += 3;
        RINDEL_NEXT();
    }
    RINDEL_CASE(LoadI) {
        if (addr == nullptr) RINDEL_FAIL(ScriptFault::BadAddress);
        RINDEL_ROOM();
        st[sp++] = *addr;
        pc += 1;
        RINDEL_NEXT();
    }
    RINDEL_CASE(Pop) {
        RINDEL_NEED(1);
        --sp;
        pc += 1;
        RINDEL_NEXT();
    }
    RINDEL_CASE(Drop) {
        const int32_t n = d->arg;  // never negative: decoded as a fault
        if (n > sp) RINDEL_FAIL(ScriptFault::StackUnderflow);
        sp -= n;
        pc += 3;
        RINDEL_NEXT();
    }
    RINDEL_CASE(Store) {
        const int64_t slot = fp + d->arg;
        if (!validSlot(slot)) RINDEL_FAIL(ScriptFault::BadSlot);
        RINDEL_NEED(1);
        st[slot] = st[sp - 1];
        pc += 3;
        RINDEL_NEXT();
    }
    RINDEL_CASE(StoreI) {
        if (addr == nullptr) RINDEL_FAIL(ScriptFault::BadAddress);
        RINDEL_NEED(1);
        *addr = st[sp - 1];
        pc += 1;
        RINDEL_NEXT();
    }
    RINDEL_CASE(AddrL) {
        const int64_t slot = fp + d->arg;
        if (!validSlot(slot)) RINDEL_FAIL(ScriptFault::BadSlot);
        addr = st + slot;
        block = st;
        pc += 3;
        RINDEL_NEXT();
    }
    RINDEL_CASE(AddrM) {
        const int32_t n = d->arg;
        RINDEL_MEMBERS();
        if (members == nullptr) RINDEL_FAIL(ScriptFault::NoController);
        if (n < 0 || n >= kMemberWords) RINDEL_FAIL(ScriptFault::BadSlot);
        block = members;
        addr = block + n;
        pc += 3;
        RINDEL_NEXT();
    }
    RINDEL_CASE(Index) {
        RINDEL_NEED(1);
        const int32_t step = st[--sp].raw >> fxm::kFracBits;  // floor: -0.5 is one back
        if (addr == nullptr) RINDEL_FAIL(ScriptFault::BadAddress);
        const int64_t at = (addr - block) + int64_t{step};
        if (at < 0 || at >= kMemberWords) RINDEL_FAIL(ScriptFault::BadAddress);
        addr = block + at;
        pc += 1;
        RINDEL_NEXT();
    }
#define RINDEL_BINARY_CASE(F, op) RINDEL_BINARY(op, RINDEL_EXPR_##op)
    RINDEL_BINARY_OPS(RINDEL_BINARY_CASE, _)
#undef RINDEL_BINARY_CASE
    RINDEL_CASE(Not) {
        RINDEL_NEED(1);
        st[sp - 1].raw = st[sp - 1].raw == 0 ? 1 : 0;  // raw 1, not 1.0
        pc += 1;
        RINDEL_NEXT();
    }
    RINDEL_CASE(IncL) {
        const int64_t slot = fp + d->arg;
        if (!validSlot(slot)) RINDEL_FAIL(ScriptFault::BadSlot);
        st[slot].raw = fxm::add(st[slot].raw, fxm::kOne);
        pc += 3;
        RINDEL_NEXT();
    }
    RINDEL_CASE(DecL) {
        const int64_t slot = fp + d->arg;
        if (!validSlot(slot)) RINDEL_FAIL(ScriptFault::BadSlot);
        st[slot].raw = fxm::sub(st[slot].raw, fxm::kOne);
        pc += 3;
        RINDEL_NEXT();
    }
    RINDEL_CASE(IncI) {
        if (addr == nullptr) RINDEL_FAIL(ScriptFault::BadAddress);
        addr->raw = fxm::add(addr->raw, fxm::kOne);
        pc += 1;
        RINDEL_NEXT();
    }
    RINDEL_CASE(DecI) {
        if (addr == nullptr) RINDEL_FAIL(ScriptFault::BadAddress);
        addr->raw = fxm::sub(addr->raw, fxm::kOne);
        pc += 1;
        RINDEL_NEXT();
    }
    RINDEL_CASE(Jmp) {
        RINDEL_JUMP(d->imm, 1);  // a target outside the code is the faulting end entry
    }
    RINDEL_CASE(Jz) {
        RINDEL_NEED(1);
        if (st[--sp].raw == 0) RINDEL_JUMP(d->imm, 1);
        pc += 3;
        RINDEL_NEXT();
    }
    RINDEL_CASE(Jnz) {
        RINDEL_NEED(1);
        if (st[--sp].raw != 0) RINDEL_JUMP(d->imm, 1);
        pc += 3;
        RINDEL_NEXT();
    }
    RINDEL_CASE(CallN) {
        // the argument count was checked against the natives table at load
        const int32_t n = d->count;
        RINDEL_NEED(n + 1);  // the object, its arguments and the result slot below them
        sp -= n;
        pc += 4;
        IScriptHost* host = m.resolve(st[sp].raw);
        const Fixed r = host->callNative(d->arg, st + sp + 1);
        if (m.epoch() != epoch) return;  // a native reset or reloaded the machine
        members = nullptr;
        st[sp - 1] = r;
        RINDEL_NEXT();
    }
    RINDEL_CASE(Call) {
        const int64_t frame = sp - d->count - kFrameHeaderWords;
        if (frame < 0) RINDEL_FAIL(ScriptFault::StackUnderflow);
        // the return position as a code offset, as scripts see it
        st[frame + 2].raw = static_cast<int32_t>(codeStart + (pc - ops) + 3);
        st[frame + 3].raw = static_cast<int32_t>(fp);
        fp = frame;
        m.resolve(st[fp + 1].raw)->onCall();
        if (m.epoch() != epoch) return;  // the host reset or reloaded the machine
        members = nullptr;
        RINDEL_JUMP(d->imm, 1);
    }
// NEW with the entry nd, its option and arguments on the stack, then pop more words; pc moves
// on by bytes before the host is asked for the child.
#define RINDEL_NEW(nd, bytes, popped)                                                            \
    {                                                                                            \
        const int32_t t = (nd)->arg;                                                             \
        const int32_t n = (nd)->count;                                                           \
        sp -= n;                                                                                 \
        pc += (bytes);                                                                           \
        IScriptHost* child = m.resolve(st[fp + 1].raw)->createChild(fxm::toInt(st[sp - 1].raw)); \
        if (m.epoch() != epoch) return; /* a native reset or reloaded the machine */             \
        members = nullptr;                                                                       \
        int32_t word = 0;                                                                        \
        if (child != nullptr) {                                                                  \
            word = m.hosts_.handleOf(child);                                                     \
            /* startByIndex without looking the child's word up a second time */                 \
            if (word != 0) m.startChild(child, word, t, st + sp, n);                             \
            if (m.epoch() != epoch) return; /* so did the child's attach or first frame */       \
        }                                                                                        \
        st[sp - 1].raw = word;                                                                   \
        sp -= (popped);                                                                          \
        RINDEL_NEXT();                                                                           \
    }
    RINDEL_CASE(New) {
        RINDEL_NEED(d->count + 1);  // the option below the arguments
        RINDEL_NEW(d, 3, 0)
    }
    RINDEL_CASE(Ret) {
        m.resolve(st[fp + 1].raw)->onReturn();
        if (m.epoch() != epoch) return;
        members = nullptr;
        const int32_t back = st[fp + 2].raw;
        const int32_t callerFp = st[fp + 3].raw;
        sp = fp + 1;
        if (back == 0) {  // the root frame: the thread ends
            lastRem = d->rem;
            goto stop_ended;
        }
        if (callerFp < 0 || callerFp > kStackWords - kFrameHeaderWords) {
            RINDEL_FAIL(ScriptFault::BadReturn);
        }
        fp = callerFp;
        RINDEL_JUMP(dc.entryOf(back), 1);
    }
    RINDEL_CASE(Wait) {
        RINDEL_NEED(1);
        th->wait_ = fxm::add(th->wait_, fxm::toInt(st[--sp].raw));
        pc += 1;
        if (th->wait_ != 0) {
            lastRem = d->rem;
            goto waited;
        }
        RINDEL_NEXT();
    }
    RINDEL_CASE(Task) {
        const int32_t n = d->count;
        RINDEL_NEED(n + 1);
        sp -= n + 1;
        pc += 3;
        m.spawnThread(st[sp].raw, d->arg, st + sp + 1, n, false);
        if (m.epoch() != epoch) return;  // the new frame's host reset or reloaded the machine
        members = nullptr;
        RINDEL_NEXT();
    }
    RINDEL_CASE(Exit) {
        lastRem = d->rem;
        goto stop_ended;
    }

    // ---- superinstructions: every check of the sequence first, else its first handler ----

#define RINDEL_LLB(F, op)                 \
    RINDEL_FCASE(LLB_##op) {              \
        const int64_t x = fp + d->arg;    \
        const int64_t y = fp + d->arg2;   \
        RINDEL_FRAME_OR(2, Load);         \
        st[sp] = st[x];                   \
        st[sp + 1] = st[y];               \
        const int32_t a = st[sp].raw;     \
        const int32_t b = st[sp + 1].raw; \
        st[sp].raw = RINDEL_EXPR_##op;    \
        ++sp;                             \
        pc += 7;                          \
        RINDEL_NEXT();                    \
    }
#define RINDEL_LKB(F, op)                                        \
    RINDEL_FCASE(LKB_##op) {                                     \
        const int64_t x = fp + d->arg;                           \
        if (sp > kStackWords - 2 || !validSlot(x)) goto op_Load; \
        const int32_t b = d[3].imm;                              \
        st[sp] = st[x];                                          \
        st[sp + 1].raw = b;                                      \
        const int32_t a = st[sp].raw;                            \
        st[sp].raw = RINDEL_EXPR_##op;                           \
        ++sp;                                                    \
        pc += 9;                                                 \
        RINDEL_NEXT();                                           \
    }
#define RINDEL_KB(F, op)                               \
    RINDEL_FCASE(KB_##op) {                            \
        if (sp >= kStackWords || sp < 1) goto op_Push; \
        const int32_t b = d->imm;                      \
        st[sp].raw = b;                                \
        const int32_t a = st[sp - 1].raw;              \
        st[sp - 1].raw = RINDEL_EXPR_##op;             \
        pc += 6;                                       \
        RINDEL_NEXT();                                 \
    }
#define RINDEL_LLKB(F, op)                 \
    RINDEL_FCASE(LLKB_##op) {              \
        const int64_t x = fp + d->arg;     \
        const int64_t y = fp + d->arg2;    \
        RINDEL_FRAME_OR(3, Load);          \
        const int32_t b = d[6].imm;        \
        st[sp] = st[x];                    \
        st[sp + 1] = st[y];                \
        st[sp + 2].raw = b;                \
        const int32_t a = st[sp + 1].raw;  \
        st[sp + 1].raw = RINDEL_EXPR_##op; \
        sp += 2;                           \
        pc += 12;                          \
        RINDEL_NEXT();                     \
    }
#define RINDEL_BSP(F, op)                             \
    RINDEL_FCASE(BSP_##op) {                          \
        const int64_t slot = fp + d->arg2;            \
        if (sp < 2 || !validSlot(slot)) goto op_##op; \
        const int32_t b = st[sp - 1].raw;             \
        const int32_t a = st[sp - 2].raw;             \
        st[sp - 2].raw = RINDEL_EXPR_##op;            \
        st[slot] = st[sp - 2];                        \
        sp -= 2;                                      \
        pc += 5;                                      \
        RINDEL_NEXT();                                \
    }
#define RINDEL_LLCJ(F, op)                    \
    RINDEL_FCASE(LLCJ_##op) {                 \
        const int64_t x = fp + d->arg;        \
        const int64_t y = fp + d->arg2;       \
        RINDEL_FRAME_OR(2, Load);             \
        st[sp] = st[x];                       \
        st[sp + 1] = st[y];                   \
        const int32_t a = st[sp].raw;         \
        const int32_t b = st[sp + 1].raw;     \
        const int32_t r = RINDEL_EXPR_##op;   \
        st[sp].raw = r;                       \
        if (r == 0) RINDEL_JUMP(d[7].imm, 4); \
        pc += 10;                             \
        RINDEL_NEXT();                        \
    }
#define RINDEL_LKCJ(F, op)                                       \
    RINDEL_FCASE(LKCJ_##op) {                                    \
        const int64_t x = fp + d->arg;                           \
        if (sp > kStackWords - 2 || !validSlot(x)) goto op_Load; \
        const int32_t b = d[3].imm;                              \
        st[sp] = st[x];                                          \
        st[sp + 1].raw = b;                                      \
        const int32_t a = st[sp].raw;                            \
        const int32_t r = RINDEL_EXPR_##op;                      \
        st[sp].raw = r;                                          \
        if (r == 0) RINDEL_JUMP(d[9].imm, 4);                    \
        pc += 12;                                                \
        RINDEL_NEXT();                                           \
    }
#define RINDEL_CJ(F, op)                      \
    RINDEL_FCASE(CJ_##op) {                   \
        if (sp < 2) goto op_##op;             \
        const int32_t b = st[sp - 1].raw;     \
        const int32_t a = st[sp - 2].raw;     \
        const int32_t r = RINDEL_EXPR_##op;   \
        st[sp - 2].raw = r;                   \
        sp -= 2;                              \
        if (r == 0) RINDEL_JUMP(d[1].imm, 2); \
        pc += 4;                              \
        RINDEL_NEXT();                        \
    }
    RINDEL_BINARY_OPS(RINDEL_LLB, _)
    RINDEL_BINARY_OPS(RINDEL_LKB, _)
    RINDEL_BINARY_OPS(RINDEL_KB, _)
    RINDEL_BINARY_OPS(RINDEL_LLKB, _)
    RINDEL_BINARY_OPS(RINDEL_BSP, _)
    RINDEL_COMPARE_OPS(RINDEL_LLCJ, _)
    RINDEL_COMPARE_OPS(RINDEL_LKCJ, _)
    RINDEL_COMPARE_OPS(RINDEL_CJ, _)
#undef RINDEL_LLB
#undef RINDEL_LKB
#undef RINDEL_KB
#undef RINDEL_LLKB
#undef RINDEL_BSP
#undef RINDEL_LLCJ
#undef RINDEL_LKCJ
#undef RINDEL_CJ

#define RINDEL_LLBSP(F, op)                 \
    RINDEL_FCASE(LLBSP_##op) {              \
        const int64_t x = fp + d->arg;      \
        const int64_t y = fp + d->arg2;     \
        const int64_t slot = fp + d[7].arg; \
        RINDEL_FRAME_OR(2, Load);           \
        st[sp] = st[x];                     \
        st[sp + 1] = st[y];                 \
        const int32_t a = st[sp].raw;       \
        const int32_t b = st[sp + 1].raw;   \
        st[sp].raw = RINDEL_EXPR_##op;      \
        st[slot] = st[sp];                  \
        pc += 11;                           \
        RINDEL_NEXT();                      \
    }
#define RINDEL_LKBSP(F, op)                \
    RINDEL_FCASE(LKBSP_##op) {             \
        const int64_t x = fp + d->arg;     \
        const int64_t slot = fp + d->arg2; \
        RINDEL_FRAME_OR(2, Load);          \
        const int32_t b = d[3].imm;        \
        st[sp] = st[x];                    \
        st[sp + 1].raw = b;                \
        const int32_t a = st[sp].raw;      \
        st[sp].raw = RINDEL_EXPR_##op;     \
        st[slot] = st[sp];                 \
        pc += 13;                          \
        RINDEL_NEXT();                     \
    }
// The frame's object word must lie below the two words the sequence writes, or its second
// ADDRM would look up another object's members.
#define RINDEL_MKBSP(F, op)                                             \
    RINDEL_FCASE(MKBSP_##op) {                                          \
        if (sp > kStackWords - 2 || sp <= fp + 1) goto op_AddrM;        \
        RINDEL_MEMBERS();                                               \
        if (members == nullptr) RINDEL_FAIL(ScriptFault::NoController); \
        /* the operands read after the host call, so fewer values are   \
           kept across it */                                            \
        const int32_t n = d->arg;                                       \
        const int32_t n2 = d->arg2;                                     \
        block = members;                                                \
        addr = block + n2;                                              \
        /* in registers: the words are written as the sequence leaves   \
           them, whatever aliases what */                               \
        const int32_t a = block[n].raw;                                 \
        const int32_t b = d[4].imm;                                     \
        const int32_t r = RINDEL_EXPR_##op;                             \
        st[sp].raw = r;                                                 \
        st[sp + 1].raw = b;                                             \
        addr->raw = r;                                                  \
        pc += 15;                                                       \
        RINDEL_NEXT();                                                  \
    }
// LOAD x; INCL n; POP; JMP top, then top's LOAD a; LOAD b (or PUSH k); C; JZ out.
#define RINDEL_LOOP_TEST(op, second, bytes, counted)      \
    {                                                     \
        const DecodedOp* const t = ops + top;             \
        room += d->imm; /* the jump, settled at decode */ \
        if (room < 0) {                                   \
            pc = t;                                       \
            RINDEL_MODE();                                \
            RINDEL_NEXT();                                \
        }                                                 \
        st[sp] = st[ta];                                  \
        st[sp + 1] = second;                              \
        const int32_t a = st[sp].raw;                     \
        const int32_t b = st[sp + 1].raw;                 \
        const int32_t r = RINDEL_EXPR_##op;               \
        st[sp].raw = r;                                   \
        if (r == 0) {                                     \
            d = t;                                        \
            RINDEL_JUMP(t[(bytes)-3].imm, 4);             \
        }                                                 \
        counted;                                          \
        pc = t + (bytes);                                 \
        RINDEL_NEXT();                                    \
    }
// The counted loop's whole iterations, when every frame word it touches lies below the top.
#define RINDEL_COUNTED(t, bytes)                                                \
    {                                                                           \
        const DecodedOp* const body = (t) + (bytes);                            \
        if (d->loop != 0 && sp <= kStackWords - 3 &&                            \
            fp + (d->count > body->count ? d->count : body->count) < sp) {      \
            const CountedLoop l{x,                                              \
                                slot,                                           \
                                ta,                                             \
                                fp + (t)->arg2,                                 \
                                fp + body->arg,                                 \
                                fp + body->arg2,                                \
                                fp + body[13].arg,                              \
                                (t)[3].imm,                                     \
                                body[6].imm,                                    \
                                sp,                                             \
                                d->imm};                                        \
            if (kCountedLoops[static_cast<size_t>(d->loop - 1)](st, l, room)) { \
                d = t;                                                          \
                RINDEL_JUMP((t)[(bytes)-3].imm, 4);                             \
            }                                                                   \
            pc = t;                                                             \
            RINDEL_MODE();                                                      \
            RINDEL_NEXT();                                                      \
        }                                                                       \
    }
#define RINDEL_LOOPLL(F, op)                                    \
    RINDEL_FCASE(LoopLL_##op) {                                 \
        const int64_t x = fp + d->arg;                          \
        const int64_t slot = fp + d->arg2;                      \
        const int64_t top = d[7].imm;                           \
        const int64_t ta = fp + ops[top].arg;                   \
        const int64_t tb = fp + ops[top].arg2;                  \
        RINDEL_FRAME_OR(2, Load);                               \
        st[sp] = st[x];                                         \
        st[slot].raw = fxm::add(st[slot].raw, fxm::kOne);       \
        RINDEL_LOOP_TEST(op, st[tb], 10, RINDEL_COUNTED(t, 10)) \
    }
#define RINDEL_LOOPLK(F, op)                                                              \
    RINDEL_FCASE(LoopLK_##op) {                                                           \
        const int64_t x = fp + d->arg;                                                    \
        const int64_t slot = fp + d->arg2;                                                \
        const int64_t top = d[7].imm;                                                     \
        const int64_t ta = fp + ops[top].arg;                                             \
        RINDEL_FRAME_OR(2, Load);                                                         \
        st[sp] = st[x];                                                                   \
        st[slot].raw = fxm::add(st[slot].raw, fxm::kOne);                                 \
        RINDEL_LOOP_TEST(op, Fixed::fromRaw(ops[top + 3].imm), 12, RINDEL_COUNTED(t, 12)) \
    }
#define RINDEL_INCLOOPLL(F, op)                           \
    RINDEL_FCASE(IncLoopLL_##op) {                        \
        const int64_t slot = fp + d->arg;                 \
        const int64_t top = d[3].imm;                     \
        const int64_t ta = fp + ops[top].arg;             \
        const int64_t tb = fp + ops[top].arg2;            \
        RINDEL_FRAME_OR(2, IncL);                         \
        st[slot].raw = fxm::add(st[slot].raw, fxm::kOne); \
        RINDEL_LOOP_TEST(op, st[tb], 10, {})              \
    }
#define RINDEL_INCLOOPLK(F, op)                                        \
    RINDEL_FCASE(IncLoopLK_##op) {                                     \
        const int64_t slot = fp + d->arg;                              \
        const int64_t top = d[3].imm;                                  \
        const int64_t ta = fp + ops[top].arg;                          \
        RINDEL_FRAME_OR(2, IncL);                                      \
        st[slot].raw = fxm::add(st[slot].raw, fxm::kOne);              \
        RINDEL_LOOP_TEST(op, Fixed::fromRaw(ops[top + 3].imm), 12, {}) \
    }
// LOAD x; LOAD y; PUSH k; A1; A2; STORE n; POP: n = x A2 (y A1 k)
#define RINDEL_LLKAASP(op1, op2)              \
    RINDEL_FCASE(LLKAASP_##op1##_##op2) {     \
        const int64_t x = fp + d->arg;        \
        const int64_t y = fp + d->arg2;       \
        const int64_t slot = fp + d[13].arg;  \
        RINDEL_FRAME_OR(3, Load);             \
        const int32_t k = d[6].imm;           \
        st[sp] = st[x];                       \
        st[sp + 1] = st[y];                   \
        st[sp + 2].raw = k;                   \
        int32_t r;                            \
        {                                     \
            const int32_t a = st[sp + 1].raw; \
            const int32_t b = k;              \
            r = RINDEL_EXPR_##op1;            \
        }                                     \
        st[sp + 1].raw = r;                   \
        {                                     \
            const int32_t a = st[sp].raw;     \
            const int32_t b = r;              \
            st[sp].raw = RINDEL_EXPR_##op2;   \
        }                                     \
        st[slot] = st[sp];                    \
        pc += 17;                             \
        RINDEL_NEXT();                        \
    }
    RINDEL_BINARY_OPS(RINDEL_LLBSP, _)
    RINDEL_BINARY_OPS(RINDEL_LKBSP, _)
    RINDEL_BINARY_OPS(RINDEL_MKBSP, _)
    RINDEL_COMPARE_OPS(RINDEL_LOOPLL, _)
    RINDEL_COMPARE_OPS(RINDEL_LOOPLK, _)
    RINDEL_COMPARE_OPS(RINDEL_INCLOOPLL, _)
    RINDEL_COMPARE_OPS(RINDEL_INCLOOPLK, _)
    RINDEL_ARITH_PAIRS(RINDEL_LLKAASP)
#undef RINDEL_LLBSP
#undef RINDEL_LKBSP
#undef RINDEL_MKBSP
#undef RINDEL_LOOP_TEST
#undef RINDEL_COUNTED
#undef RINDEL_LOOPLL
#undef RINDEL_LOOPLK
#undef RINDEL_INCLOOPLL
#undef RINDEL_INCLOOPLK
#undef RINDEL_LLKAASP

    RINDEL_FCASE(StorePop) {
        const int64_t slot = fp + d->arg;
        if (sp < 1 || !validSlot(slot)) goto op_Store;
        st[slot] = st[sp - 1];
        --sp;
        pc += 4;
        RINDEL_NEXT();
    }
    RINDEL_FCASE(IncStmt) {
        const int64_t x = fp + d->arg;
        const int64_t slot = fp + d->arg2;
        RINDEL_FRAME_OR(1, Load);
        st[sp] = st[x];
        st[slot].raw = fxm::add(st[slot].raw, fxm::kOne);
        pc += 7;
        RINDEL_NEXT();
    }
    RINDEL_FCASE(DecStmt) {
        const int64_t x = fp + d->arg;
        const int64_t slot = fp + d->arg2;
        RINDEL_FRAME_OR(1, Load);
        st[sp] = st[x];
        st[slot].raw = fxm::sub(st[slot].raw, fxm::kOne);
        pc += 7;
        RINDEL_NEXT();
    }
    RINDEL_FCASE(IncStmtJmp) {
        const int64_t x = fp + d->arg;
        const int64_t slot = fp + d->arg2;
        RINDEL_FRAME_OR(1, Load);
        st[sp] = st[x];
        st[slot].raw = fxm::add(st[slot].raw, fxm::kOne);
        RINDEL_JUMP(d[7].imm, 4);
    }
    RINDEL_FCASE(LoadStorePop) {
        const int64_t x = fp + d->arg;
        const int64_t slot = fp + d->arg2;
        RINDEL_FRAME_OR(1, Load);
        st[sp] = st[x];
        st[slot] = st[sp];
        pc += 7;
        RINDEL_NEXT();
    }
    RINDEL_FCASE(PushStorePop) {
        const int64_t slot = fp + d->arg2;
        if (sp >= kStackWords || !validSlot(slot)) goto op_Push;
        st[sp].raw = d->imm;
        st[slot] = st[sp];
        pc += 9;
        RINDEL_NEXT();
    }
    RINDEL_FCASE(MemberLoad) {
        const int32_t n = d->arg;
        if (sp >= kStackWords) goto op_AddrM;
        RINDEL_MEMBERS();
        if (members == nullptr) RINDEL_FAIL(ScriptFault::NoController);
        block = members;
        addr = block + n;
        st[sp++] = *addr;
        pc += 4;
        RINDEL_NEXT();
    }
    RINDEL_FCASE(MemberStorePop) {
        const int32_t n = d->arg;
        if (sp < 1) goto op_AddrM;
        RINDEL_MEMBERS();
        if (members == nullptr) RINDEL_FAIL(ScriptFault::NoController);
        block = members;
        addr = block + n;
        *addr = st[sp - 1];
        --sp;
        pc += 5;
        RINDEL_NEXT();
    }
    RINDEL_FCASE(PushWait) {
        if (sp >= kStackWords) goto op_Push;
        st[sp].raw = d->imm;
        th->wait_ = fxm::add(th->wait_, fxm::toInt(d->imm));
        pc += 6;
        if (th->wait_ != 0) {
            lastRem = d->rem - 1;  // the WAIT
            goto waited;
        }
        RINDEL_NEXT();
    }
    RINDEL_FCASE(IncLJmp) {
        const int64_t slot = fp + d->arg;
        if (!validSlot(slot)) goto op_IncL;
        st[slot].raw = fxm::add(st[slot].raw, fxm::kOne);
        RINDEL_JUMP(d[3].imm, 2);
    }
    RINDEL_FCASE(Nop) {
        pc += 3;
        RINDEL_NEXT();
    }
    // The POP cannot fault: the NEW leaves its word on the stack.
    RINDEL_FCASE(NewPop) {
        if (sp < d->count + 1) goto op_New;
        RINDEL_NEW(d, 4, 1)
    }
    RINDEL_FCASE(PushNewPop) {
        if (sp >= kStackWords || sp < d[5].count) goto op_Push;
        st[sp++].raw = d->imm;
        RINDEL_NEW(d + 5, 9, 1)
    }
#undef RINDEL_NEW
#if RINDEL_THREADED
op_Fault:
    RINDEL_FAIL(static_cast<ScriptFault>(d->imm));
#else
            default:
                RINDEL_FAIL(static_cast<ScriptFault>(d->imm));
        }
    }
#endif

#undef RINDEL_NEXT
#undef RINDEL_MODE
#undef RINDEL_CASE
#undef RINDEL_FCASE
#undef RINDEL_JUMP
#undef RINDEL_MEMBERS
#undef RINDEL_BINARY
#undef RINDEL_ROOM
#undef RINDEL_FRAME_OR
#undef RINDEL_NEED
#undef RINDEL_FAIL

// The state back into the thread, and the instructions the step spent charged to the update:
// what is left of the budget after the last instruction started.
#define RINDEL_SAVE()                                        \
    do {                                                     \
        th->sp_ = static_cast<int8_t>(sp);                   \
        th->fp_ = static_cast<int8_t>(fp);                   \
        th->addrBlock_ = block;                              \
        th->addrOffset_ = static_cast<int8_t>(addr - block); \
        m.chargeInstructions(budget - (room + lastRem - 1)); \
    } while (0)

stop_ended:
    // A thread its own code ended goes to idle before any host can look at it, and its next
    // start sets every word a step would have written back: only the spent budget is kept.
    th->at_ = nullptr;
    m.chargeInstructions(budget - (room + lastRem - 1));
    ended = true;
    goto after_step;

stop:
    th->at_ = ended ? nullptr : pc;
    RINDEL_SAVE();
    ended = why != ScriptFault::None ? th->fault(why) : th->at_ == nullptr;
    goto after_step;

waited:
    // a WAIT that left a count: neither ended nor faulted
    th->at_ = pc;
    RINDEL_SAVE();
    if (m.epoch_ != epoch) return;  // a native reset or reloaded the machine
    th = th->next_;
    goto next_thread;
#undef RINDEL_SAVE

after_step:
    if (m.epoch_ != epoch) return;  // a native reset or reloaded the machine
    {
        // Read after the step: threads it started were linked behind it.
        ScriptThread* const next = th->next_;
        if (ended) {
            m.unlinkRunning(th);
            m.idle_.pushBack(th);
        }
        th = next;
    }
    goto next_thread;
}

}  // namespace Rindel
