// One script coroutine: a 64-word stack of frames over the machine's loaded image.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "core/fixed.h"
#include "script/script_image.h"
#include "script/zero_words.h"

class IScriptHost;

namespace Rindel {

class Machine;
class IController;
struct DecodedOp;

// Why a thread was ended by the machine rather than by its own code.
enum class ScriptFault : uint8_t {
    None,
    BadOpcode,       // a byte outside 0..37
    CodeOutOfRange,  // an instruction or its operands outside the code area
    StackOverflow,   // a push above 64 words
    StackUnderflow,  // a pop below the stack, or a call frame below word 0
    BadSlot,         // a frame word outside the stack, or a member word outside 0..63
    BadAddress,      // the address register unset, or moved outside its 64-word block
    NoController,    // a member access on an object without one
    BadFunction,     // a CALL or TASK index that is not a function
    BadType,         // a NEW type that is not a bullet type
    BadNative,       // an unknown native, or the wrong argument count for it
    BadReturn,       // a return frame outside the stack
    Budget,          // too many instructions without waiting
};

const char* scriptFaultText(ScriptFault f);

class alignas(64) ScriptThread {
public:
    explicit ScriptThread(Machine* machine) : machine_(machine) {}

    // Set up the root frame: flag, host word, no return position, caller's fp 0, then the
    // parameters (min(argCount, paramCount) copied, the rest 0). entry is the function's first
    // decoded instruction, null for one at offset 0. The caller then calls onCall on the host.
    void start(int32_t hostWord, const DecodedOp* entry, int paramCount, const Fixed* args,
               int argCount, bool runAfterGone) {
        // Line 0 holds what a step and the scheduler read besides the stack, and words 0..7.
        static_assert(alignof(ScriptThread) == 64);
        static_assert(offsetof(ScriptThread, stack_) + 8 * sizeof(Fixed) <= 64);
        wait_ = 0;
        at_ = entry;
        // No word or address survives from the thread's last life.
        zeroWords(stack_);
        addrBlock_ = nullptr;
        addrOffset_ = 0;
        stack_[0] = Fixed::fromRaw(runAfterGone ? 1 : 0);
        stack_[1] = Fixed::fromRaw(hostWord);
        // Words 2 and 3 stay 0: no return position, caller's fp 0.
        const int copied = args != nullptr ? std::clamp(argCount, 0, paramCount) : 0;
        std::copy(args, args + copied, stack_.begin() + kFrameHeaderWords);
        sp_ = static_cast<int8_t>(kFrameHeaderWords + paramCount);  // 0..60, checked at load
        fp_ = 0;
    }

    bool ended() const { return at_ == nullptr; }
    int32_t selfWord() const { return stack_[static_cast<size_t>(fp_ + 1)].raw; }
    bool runsAfterGone() const { return stack_[0].raw != 0; }
    int32_t waitCount() const { return wait_; }
    int sp() const { return sp_; }
    int fp() const { return fp_; }
    Fixed word(int i) const { return stack_[static_cast<size_t>(i)]; }
    // The code offset of the next instruction; 0 once ended.
    int32_t pc() const;

private:
    friend class Machine;

    // One update's pass from t on: per thread the gone check, the countdown, then code until
    // it waits or ends; an ended thread goes to idle at once.
    static void stepAll(Machine& m, ScriptThread* t);
    bool fault(ScriptFault f);

    // Line 0 holds all a step and the scheduler read and write of the thread, and the first
    // stack words: a thread whose frame and top lie in words 0..7 touches only this line (the
    // scheduler reads words 0 and fp + 1).
    // The decoded entry of the next instruction, so a resume needs no lookup; null once ended.
    const DecodedOp* at_ = nullptr;
    // The machine's running list, in start order (prev_ is read only to unlink).
    ScriptThread* next_ = nullptr;
    // The address register, as the 64-word block it must stay in and its word there; a null
    // block is an unset register (offset 0).
    Fixed* addrBlock_ = nullptr;
    int32_t wait_ = 0;
    int8_t sp_ = 0;  // 0..64
    int8_t fp_ = 0;
    int8_t addrOffset_ = 0;  // 0..63
    std::array<Fixed, kStackWords> stack_{};
    ScriptThread* prev_ = nullptr;
    Machine* machine_;
};

}  // namespace Rindel
