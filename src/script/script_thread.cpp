/*
 * Gives script faults their text and handles the two ends of a thread's position. A running thread
 * holds a pointer to its next decoded instruction, which pc() turns back into a code offset.
 * fault() clears that pointer, which is what ended() tests, and reports the reason to the machine.
 */
#include "script/script_thread.h"

#include <algorithm>
#include <cstddef>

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
    // Reached only by a value outside the enum; with no default above, compilers can warn about an
    // unhandled enumerator.
    return "unknown";
}

int32_t ScriptThread::pc() const {
    if (at_ == nullptr) return 0;
    const DecodedCode& dc = machine_->decoded();
    // Entries are counted from the code start: with codeStart() 60 and at_ three entries past
    // ops(), this gives 63.
    return static_cast<int32_t>(dc.codeStart() + (at_ - dc.ops()));
}

bool ScriptThread::fault(ScriptFault f) {
    // From here pc() returns 0, so the faulting position must be read before this call.
    at_ = nullptr;
    machine_->noteFault(f);
    return true;
}

}  // namespace Rindel
