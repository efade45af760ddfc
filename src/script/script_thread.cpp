#include "script/script_thread.h"

#include <algorithm>
#include <cstddef>

#include "core/fixed_math.h"
#include "script/i_controller.h"
#include "script/i_script_host.h"
#include "script/machine.h"
#include "script/natives.h"
#include "script/opcodes.h"
#include "script/zero_words.h"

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
    // Line 0 holds what a step and the scheduler read besides the stack, and words 0..7.
    static_assert(alignof(ScriptThread) == 64);
    static_assert(offsetof(ScriptThread, stack_) + 8 * sizeof(Fixed) <= 64);
    wait_ = 0;
    // offset 0 is the header: a thread sent there has ended, as pc 0 says
    at_ = func.codeOffset == 0
              ? nullptr
              : machine_->decoded().ops() + machine_->decoded().entryOf(func.codeOffset);
    // No word or address survives from the thread's last life.
    zeroWords(stack_);
    addrBlock_ = nullptr;
    addrOffset_ = 0;
    stack_[0] = Fixed::fromRaw(runAfterGone ? 1 : 0);
    stack_[1] = Fixed::fromRaw(hostWord);
    // Words 2 and 3 stay 0: no return position, caller's fp 0.
    const int params = func.paramCount;  // 0..60, checked at load
    const int copied = args != nullptr ? std::clamp(argCount, 0, params) : 0;
    std::copy(args, args + copied, stack_.begin() + kFrameHeaderWords);
    sp_ = static_cast<int8_t>(kFrameHeaderWords + params);
    fp_ = 0;
    machine_->resolve(hostWord)->onCall();
}

int32_t ScriptThread::pc() const {
    if (at_ == nullptr) return 0;
    const DecodedCode& dc = machine_->decoded();
    return static_cast<int32_t>(dc.codeStart() + (at_ - dc.ops()));
}

bool ScriptThread::fault(ScriptFault f) {
    at_ = nullptr;
    machine_->noteFault(f);
    return true;
}

}  // namespace Rindel
