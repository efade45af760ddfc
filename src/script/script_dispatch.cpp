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
#endif

#include "core/fixed_math.h"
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

}  // namespace

bool ScriptThread::execute() {
    Machine& m = *machine_;
    const DecodedCode& dc = m.decoded();
    const DecodedOp* const ops = dc.ops();
    const int64_t codeStart = dc.codeStart();
    const uint32_t epoch = m.epoch();
    Fixed* const st = stack_.data();
    // Wide locals: no sign extension on every stack index. pc is an entry of the decoded code.
    int64_t pc = dc.entryOf(pc_);
    int64_t sp = sp_;
    int64_t fp = fp_;
    Fixed* addr = addr_;
    Fixed* block = addrBlock_;
    // The member block of the host named by membersWord. Only host code can change which
    // controller a host has, so the cache is dropped after every call into a host.
    Fixed* members = nullptr;
    int32_t membersWord = 0;
    const int64_t budget = m.stepBudget();
    int64_t left = budget;
    bool ended = false;
    ScriptFault why = ScriptFault::None;
    const DecodedOp* d = nullptr;

// One place to leave the loop; the state is written back there.
#define RINDEL_FAIL(f) \
    do {               \
        why = (f);     \
        goto stop;     \
    } while (0)
#define RINDEL_NEED(n) \
    if (sp < (n)) RINDEL_FAIL(ScriptFault::StackUnderflow)
#define RINDEL_ROOM() \
    if (sp >= kStackWords) RINDEL_FAIL(ScriptFault::StackOverflow)
#define RINDEL_BINARY(name, expr)         \
    RINDEL_CASE(name) {                   \
        RINDEL_NEED(2);                   \
        const int32_t b = st[--sp].raw;   \
        const int32_t a = st[sp - 1].raw; \
        st[sp - 1].raw = (expr);          \
        pc += 1;                          \
        RINDEL_NEXT();                    \
    }

#if RINDEL_THREADED
    static const void* const kLabels[kHandlerCount] = {
#define RINDEL_LABEL(e, name, no, ops) &&op_##e,
        RINDEL_OPCODES(RINDEL_LABEL)
#undef RINDEL_LABEL
            && op_Fault,
    };
#define RINDEL_CASE(name) op_##name:
#define RINDEL_NEXT()                                     \
    do {                                                  \
        if (--left < 0) RINDEL_FAIL(ScriptFault::Budget); \
        d = ops + pc;                                     \
        goto* kLabels[d->handler];                        \
    } while (0)
    RINDEL_NEXT();
#else
#define RINDEL_CASE(name) case static_cast<uint8_t>(Opcode::name):
#define RINDEL_NEXT() continue
    for (;;) {
        if (--left < 0) RINDEL_FAIL(ScriptFault::Budget);
        d = ops + pc;
        switch (d->handler) {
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
        const int32_t word = st[fp + 1].raw;
        if (members == nullptr || word != membersWord) {
            IController* c = m.resolve(word)->controller();
            members = c != nullptr ? c->varSlot(0) : nullptr;
            membersWord = word;
            membersHint_ = members;
        }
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
    RINDEL_BINARY(Add, fxm::add(a, b))
    RINDEL_BINARY(Sub, fxm::sub(a, b))
    RINDEL_BINARY(Mul, fxm::mul(a, b))
    RINDEL_BINARY(Div, fxm::div(a, b))
    RINDEL_BINARY(Mod, fxm::mod(a, b))
    RINDEL_BINARY(Eq, a == b ? kTrue : 0)
    RINDEL_BINARY(Ne, a != b ? kTrue : 0)
    RINDEL_BINARY(Lt, a < b ? kTrue : 0)
    RINDEL_BINARY(Le, a <= b ? kTrue : 0)
    RINDEL_BINARY(Gt, a > b ? kTrue : 0)
    RINDEL_BINARY(Ge, a >= b ? kTrue : 0)
    RINDEL_BINARY(And, a != 0 && b != 0 ? kTrue : 0)
    RINDEL_BINARY(Or, a != 0 || b != 0 ? kTrue : 0)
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
        pc = d->imm;  // a target outside the code is the faulting end entry
        RINDEL_NEXT();
    }
    RINDEL_CASE(Jz) {
        RINDEL_NEED(1);
        pc = st[--sp].raw == 0 ? d->imm : pc + 3;
        RINDEL_NEXT();
    }
    RINDEL_CASE(Jnz) {
        RINDEL_NEED(1);
        pc = st[--sp].raw != 0 ? d->imm : pc + 3;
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
        if (m.epoch() != epoch) return true;
        members = nullptr;
        st[sp - 1] = r;
        RINDEL_NEXT();
    }
    RINDEL_CASE(Call) {
        const int64_t frame = sp - d->count - kFrameHeaderWords;
        if (frame < 0) RINDEL_FAIL(ScriptFault::StackUnderflow);
        // the return position as a code offset, as scripts see it
        st[frame + 2].raw = static_cast<int32_t>(codeStart + pc + 3);
        st[frame + 3].raw = static_cast<int32_t>(fp);
        fp = frame;
        pc = d->imm;
        m.resolve(st[fp + 1].raw)->onCall();
        members = nullptr;
        RINDEL_NEXT();
    }
    RINDEL_CASE(New) {
        const int32_t t = d->arg;
        const int32_t n = d->count;
        RINDEL_NEED(n + 1);  // the option below the arguments
        sp -= n;
        pc += 3;
        IScriptHost* child = m.resolve(st[fp + 1].raw)->createChild(fxm::toInt(st[sp - 1].raw));
        if (m.epoch() != epoch) return true;
        members = nullptr;
        int32_t word = 0;
        if (child != nullptr) {
            word = m.referenceOf(child).raw;
            IMachine& im = m;
            if (word != 0) im.startByIndex(child, t, st + sp, n);
        }
        st[sp - 1].raw = word;
        RINDEL_NEXT();
    }
    RINDEL_CASE(Ret) {
        m.resolve(st[fp + 1].raw)->onReturn();
        members = nullptr;
        const int32_t back = st[fp + 2].raw;
        const int32_t callerFp = st[fp + 3].raw;
        sp = fp + 1;
        if (back == 0) {  // the root frame: the thread ends
            ended = true;
            goto stop;
        }
        if (callerFp < 0 || callerFp > kStackWords - kFrameHeaderWords) {
            RINDEL_FAIL(ScriptFault::BadReturn);
        }
        fp = callerFp;
        pc = dc.entryOf(back);
        RINDEL_NEXT();
    }
    RINDEL_CASE(Wait) {
        RINDEL_NEED(1);
        wait_ = fxm::add(wait_, fxm::toInt(st[--sp].raw));
        pc += 1;
        if (wait_ != 0) goto stop;
        RINDEL_NEXT();
    }
    RINDEL_CASE(Task) {
        const int32_t n = d->count;
        RINDEL_NEED(n + 1);
        sp -= n + 1;
        pc += 3;
        m.spawnThread(st[sp].raw, d->arg, st + sp + 1, n, false);
        members = nullptr;
        RINDEL_NEXT();
    }
    RINDEL_CASE(Exit) {
        ended = true;
        goto stop;
    }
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
#undef RINDEL_CASE
#undef RINDEL_BINARY
#undef RINDEL_ROOM
#undef RINDEL_NEED
#undef RINDEL_FAIL

stop:
    pc_ = ended ? 0 : static_cast<int32_t>(codeStart + pc);
    sp_ = static_cast<int32_t>(sp);
    fp_ = static_cast<int32_t>(fp);
    addr_ = addr;
    addrBlock_ = block;
    noteFrame();
    m.chargeInstructions(budget - left);
    if (why != ScriptFault::None) return fault(why);
    return pc_ == 0;
}

}  // namespace Rindel
