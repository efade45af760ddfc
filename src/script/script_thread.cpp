#include "script/script_thread.h"

#include <algorithm>

#include "core/fixed_math.h"
#include "script/i_controller.h"
#include "script/i_script_host.h"
#include "script/machine.h"
#include "script/natives.h"
#include "script/opcodes.h"

namespace Rindel {

const char* scriptFaultText(ScriptFault f) {
    switch (f) {
        case ScriptFault::None:
            return "none";
        case ScriptFault::BadOpcode:
            return "bad opcode";
        case ScriptFault::CodeOutOfRange:
            return "code outside the image";
        case ScriptFault::StackOverflow:
            return "stack overflow";
        case ScriptFault::StackUnderflow:
            return "stack underflow";
        case ScriptFault::BadSlot:
            return "frame or member word out of range";
        case ScriptFault::BadAddress:
            return "address register out of range";
        case ScriptFault::NoController:
            return "member access without a controller";
        case ScriptFault::BadFunction:
            return "bad function index";
        case ScriptFault::BadType:
            return "bad bullet type";
        case ScriptFault::BadNative:
            return "bad native or argument count";
        case ScriptFault::BadReturn:
            return "bad return frame";
        case ScriptFault::Budget:
            return "instruction budget exceeded";
    }
    return "unknown";
}

void ScriptThread::start(int32_t hostWord, const FuncEntry& func, const Fixed* args, int argCount,
                         bool runAfterGone) {
    wait_ = 0;
    pc_ = func.codeOffset;
    // No word or address survives from the thread's last life.
    stack_.fill(Fixed{});
    addr_ = nullptr;
    addrBlock_ = nullptr;
    stack_[0] = Fixed::fromRaw(runAfterGone ? 1 : 0);
    stack_[1] = Fixed::fromRaw(hostWord);
    // Words 2 and 3 stay 0: no return position, caller's fp 0.
    const int params = func.paramCount;  // 0..60, checked at load
    const int copied = args != nullptr ? std::clamp(argCount, 0, params) : 0;
    std::copy(args, args + copied, stack_.begin() + kFrameHeaderWords);
    sp_ = kFrameHeaderWords + params;
    fp_ = 0;
    machine_->resolve(hostWord)->onCall();
}

bool ScriptThread::run() {
    if (pc_ == 0) return true;
    if (stack_[0].raw == 0 &&
        machine_->resolve(stack_[static_cast<size_t>(fp_ + 1)].raw)->isGone()) {
        pc_ = 0;
        return true;
    }
    if (wait_ != 0) {
        wait_ = fxm::sub(wait_, 1);  // a negative count wraps rather than overflows
        if (wait_ != 0) return false;
    }
    return execute();
}

bool ScriptThread::fault(ScriptFault f) {
    pc_ = 0;
    machine_->noteFault(f);
    return true;
}

namespace {

constexpr int32_t kTrue = fxm::kOne;

constexpr bool validSlot(int64_t slot) {
    return static_cast<uint64_t>(slot) < static_cast<uint64_t>(kStackWords);
}

}  // namespace

bool ScriptThread::execute() {
    Machine& m = *machine_;
    const ScriptImage& img = m.image();
    const uint8_t* const code = img.data();
    const int32_t size = img.size();
    const int32_t codeStart = img.codeStart();
    // Fetches at codeStart + 0 .. fastCount - 1 hold any instruction with all its operands, so
    // one unsigned compare covers both ends there.
    const auto fastCount =
        static_cast<uint64_t>(std::max(0, size - kMaxInstructionLength - codeStart + 1));
    const uint32_t epoch = m.epoch();
    Fixed* const st = stack_.data();
    // Wide locals: no sign extension on every stack index.
    int64_t pc = pc_;
    int64_t sp = sp_;
    int64_t fp = fp_;
    const int64_t budget = m.stepBudget();
    int64_t left = budget;
    ScriptFault why = ScriptFault::None;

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
#define RINDEL_BINARY(expr)               \
    {                                     \
        RINDEL_NEED(2);                   \
        const int32_t b = st[--sp].raw;   \
        const int32_t a = st[sp - 1].raw; \
        st[sp - 1].raw = (expr);          \
        pc += 1;                          \
        break;                            \
    }

    for (;;) {
        if (--left < 0) RINDEL_FAIL(ScriptFault::Budget);
        if (static_cast<uint64_t>(pc - codeStart) >= fastCount) {
            if (pc < codeStart || pc >= size) RINDEL_FAIL(ScriptFault::CodeOutOfRange);
            const OpcodeInfo* info = findOpcode(static_cast<int8_t>(code[pc]));
            if (info == nullptr) RINDEL_FAIL(ScriptFault::BadOpcode);
            if (info->length > size - pc) RINDEL_FAIL(ScriptFault::CodeOutOfRange);
        }
        const uint8_t* const operand = code + pc + 1;
        switch (static_cast<int8_t>(code[pc])) {
            case static_cast<int8_t>(Opcode::Push):
                RINDEL_ROOM();
                st[sp++].raw = readS32(operand);
                pc += 5;
                break;
            case static_cast<int8_t>(Opcode::Load): {
                const int64_t slot = fp + readS16(operand);
                if (!validSlot(slot)) RINDEL_FAIL(ScriptFault::BadSlot);
                RINDEL_ROOM();
                st[sp] = st[slot];
                ++sp;
                pc += 3;
                break;
            }
            case static_cast<int8_t>(Opcode::LoadI):
                if (addr_ == nullptr) RINDEL_FAIL(ScriptFault::BadAddress);
                RINDEL_ROOM();
                st[sp++] = *addr_;
                pc += 1;
                break;
            case static_cast<int8_t>(Opcode::Pop):
                RINDEL_NEED(1);
                --sp;
                pc += 1;
                break;
            case static_cast<int8_t>(Opcode::Drop): {
                const int32_t n = readS16(operand);
                if (n < 0 || n > sp) RINDEL_FAIL(ScriptFault::StackUnderflow);
                sp -= n;
                pc += 3;
                break;
            }
            case static_cast<int8_t>(Opcode::Store): {
                const int64_t slot = fp + readS16(operand);
                if (!validSlot(slot)) RINDEL_FAIL(ScriptFault::BadSlot);
                RINDEL_NEED(1);
                st[slot] = st[sp - 1];
                pc += 3;
                break;
            }
            case static_cast<int8_t>(Opcode::StoreI):
                if (addr_ == nullptr) RINDEL_FAIL(ScriptFault::BadAddress);
                RINDEL_NEED(1);
                *addr_ = st[sp - 1];
                pc += 1;
                break;
            case static_cast<int8_t>(Opcode::AddrL): {
                const int64_t slot = fp + readS16(operand);
                if (!validSlot(slot)) RINDEL_FAIL(ScriptFault::BadSlot);
                addr_ = st + slot;
                addrBlock_ = st;
                pc += 3;
                break;
            }
            case static_cast<int8_t>(Opcode::AddrM): {
                const int32_t n = readS16(operand);
                IController* c = m.resolve(st[fp + 1].raw)->controller();
                if (c == nullptr) RINDEL_FAIL(ScriptFault::NoController);
                if (n < 0 || n >= kMemberWords) RINDEL_FAIL(ScriptFault::BadSlot);
                addrBlock_ = c->varSlot(0);
                addr_ = addrBlock_ + n;
                pc += 3;
                break;
            }
            case static_cast<int8_t>(Opcode::Index): {
                RINDEL_NEED(1);
                const int32_t step = st[--sp].raw >> fxm::kFracBits;  // floor: -0.5 is one back
                if (addr_ == nullptr) RINDEL_FAIL(ScriptFault::BadAddress);
                const int64_t at = (addr_ - addrBlock_) + int64_t{step};
                if (at < 0 || at >= kMemberWords) RINDEL_FAIL(ScriptFault::BadAddress);
                addr_ = addrBlock_ + at;
                pc += 1;
                break;
            }
            case static_cast<int8_t>(Opcode::Add):
                RINDEL_BINARY(fxm::add(a, b))
            case static_cast<int8_t>(Opcode::Sub):
                RINDEL_BINARY(fxm::sub(a, b))
            case static_cast<int8_t>(Opcode::Mul):
                RINDEL_BINARY(fxm::mul(a, b))
            case static_cast<int8_t>(Opcode::Div):
                RINDEL_BINARY(fxm::div(a, b))
            case static_cast<int8_t>(Opcode::Mod):
                RINDEL_BINARY(fxm::mod(a, b))
            case static_cast<int8_t>(Opcode::Eq):
                RINDEL_BINARY(a == b ? kTrue : 0)
            case static_cast<int8_t>(Opcode::Ne):
                RINDEL_BINARY(a != b ? kTrue : 0)
            case static_cast<int8_t>(Opcode::Lt):
                RINDEL_BINARY(a < b ? kTrue : 0)
            case static_cast<int8_t>(Opcode::Le):
                RINDEL_BINARY(a <= b ? kTrue : 0)
            case static_cast<int8_t>(Opcode::Gt):
                RINDEL_BINARY(a > b ? kTrue : 0)
            case static_cast<int8_t>(Opcode::Ge):
                RINDEL_BINARY(a >= b ? kTrue : 0)
            case static_cast<int8_t>(Opcode::And):
                RINDEL_BINARY(a != 0 && b != 0 ? kTrue : 0)
            case static_cast<int8_t>(Opcode::Or):
                RINDEL_BINARY(a != 0 || b != 0 ? kTrue : 0)
            case static_cast<int8_t>(Opcode::Not):
                RINDEL_NEED(1);
                st[sp - 1].raw = st[sp - 1].raw == 0 ? 1 : 0;  // raw 1, not 1.0
                pc += 1;
                break;
            case static_cast<int8_t>(Opcode::IncL):
            case static_cast<int8_t>(Opcode::DecL): {
                const int64_t slot = fp + readS16(operand);
                if (!validSlot(slot)) RINDEL_FAIL(ScriptFault::BadSlot);
                const bool inc = code[pc] == opcodeByte(Opcode::IncL);
                st[slot].raw =
                    inc ? fxm::add(st[slot].raw, fxm::kOne) : fxm::sub(st[slot].raw, fxm::kOne);
                pc += 3;
                break;
            }
            case static_cast<int8_t>(Opcode::IncI):
            case static_cast<int8_t>(Opcode::DecI): {
                if (addr_ == nullptr) RINDEL_FAIL(ScriptFault::BadAddress);
                const bool inc = code[pc] == opcodeByte(Opcode::IncI);
                addr_->raw =
                    inc ? fxm::add(addr_->raw, fxm::kOne) : fxm::sub(addr_->raw, fxm::kOne);
                pc += 1;
                break;
            }
            case static_cast<int8_t>(Opcode::Jmp):
                pc = pc + 1 +
                     readS16(operand);  // relative to the operand; checked at the next fetch
                break;
            case static_cast<int8_t>(Opcode::Jz):
            case static_cast<int8_t>(Opcode::Jnz): {
                RINDEL_NEED(1);
                const bool zero = st[--sp].raw == 0;
                const bool jump = (code[pc] == opcodeByte(Opcode::Jz)) == zero;
                pc = jump ? pc + 1 + readS16(operand) : pc + 3;
                break;
            }
            case static_cast<int8_t>(Opcode::CallN): {
                const int32_t k = readS16(operand);
                const int32_t n = static_cast<int8_t>(operand[2]);
                if (nativeArgCount(k) != n - 1) RINDEL_FAIL(ScriptFault::BadNative);
                RINDEL_NEED(n + 1);  // the object, its arguments and the result slot below them
                sp -= n;
                pc += 4;
                IScriptHost* host = m.resolve(st[sp].raw);
                const Fixed r = host->callNative(k, st + sp + 1);
                if (m.epoch() != epoch) return true;
                st[sp - 1] = r;
                break;
            }
            case static_cast<int8_t>(Opcode::Call): {
                const int32_t f = readS16(operand);
                if (f < 0 || f >= img.funcCount()) RINDEL_FAIL(ScriptFault::BadFunction);
                const FuncEntry& e = m.funcEntry(f);
                const int64_t frame = sp - e.paramCount - kFrameHeaderWords;
                if (frame < 0) RINDEL_FAIL(ScriptFault::StackUnderflow);
                st[frame + 2].raw =
                    static_cast<int32_t>(pc + 3);  // the return position as a code offset
                st[frame + 3].raw = static_cast<int32_t>(fp);
                fp = frame;
                pc = e.codeOffset;
                m.resolve(st[fp + 1].raw)->onCall();
                break;
            }
            case static_cast<int8_t>(Opcode::New): {
                const int32_t t = readS16(operand);
                if (t < 0 || t >= img.typeCount()) RINDEL_FAIL(ScriptFault::BadType);
                const int32_t n = m.funcEntry(m.bulletType(t).actionFunc).paramCount;
                RINDEL_NEED(n + 1);  // the option below the arguments
                sp -= n;
                pc += 3;
                IScriptHost* child =
                    m.resolve(st[fp + 1].raw)->createChild(fxm::toInt(st[sp - 1].raw));
                if (m.epoch() != epoch) return true;
                int32_t word = 0;
                if (child != nullptr) {
                    word = m.referenceOf(child).raw;
                    IMachine& im = m;
                    if (word != 0) im.startByIndex(child, t, st + sp, n);
                }
                st[sp - 1].raw = word;
                break;
            }
            case static_cast<int8_t>(Opcode::Ret): {
                m.resolve(st[fp + 1].raw)->onReturn();
                const int32_t back = st[fp + 2].raw;
                const int32_t callerFp = st[fp + 3].raw;
                sp = fp + 1;
                if (back == 0) {  // the root frame: the thread ends
                    pc = 0;
                    goto stop;
                }
                if (callerFp < 0 || callerFp > kStackWords - kFrameHeaderWords) {
                    RINDEL_FAIL(ScriptFault::BadReturn);
                }
                fp = callerFp;
                pc = back;
                break;
            }
            case static_cast<int8_t>(Opcode::Wait):
                RINDEL_NEED(1);
                wait_ = fxm::add(wait_, fxm::toInt(st[--sp].raw));
                pc += 1;
                if (wait_ != 0) goto stop;
                break;
            case static_cast<int8_t>(Opcode::Task): {
                const int32_t f = readS16(operand);
                if (f < 0 || f >= img.funcCount()) RINDEL_FAIL(ScriptFault::BadFunction);
                const int32_t n = m.funcEntry(f).paramCount;
                RINDEL_NEED(n + 1);
                sp -= n + 1;
                pc += 3;
                m.spawnThread(st[sp].raw, f, st + sp + 1, n, false);
                break;
            }
            case static_cast<int8_t>(Opcode::Exit):
                pc = 0;
                goto stop;
            default:
                RINDEL_FAIL(ScriptFault::BadOpcode);
        }
    }

#undef RINDEL_BINARY
#undef RINDEL_ROOM
#undef RINDEL_NEED
#undef RINDEL_FAIL

stop:
    pc_ = static_cast<int32_t>(pc);
    sp_ = static_cast<int32_t>(sp);
    fp_ = static_cast<int32_t>(fp);
    m.chargeInstructions(budget - left);
    if (why != ScriptFault::None) return fault(why);
    return pc_ == 0;
}

}  // namespace Rindel
