// The code area of a loaded image, decoded once at load: one entry per byte offset, so a jump
// into the middle of an instruction still runs exactly what those bytes say. Everything that
// depends only on the image (operand values, jump targets, function and type indices, native
// argument counts, truncated instructions) is settled here; dispatch keeps only the checks that
// depend on the running thread.
#pragma once

#include <cstddef>  // opcodes.h uses size_t
#include <cstdint>
#include <vector>

#include "script/opcodes.h"
#include "script/script_image.h"

namespace Rindel {

// Handler numbers: the opcodes keep their own, then one for an instruction that faults whatever
// the thread's state.
inline constexpr uint8_t kFaultHandler = kOpcodeCount;
inline constexpr int kHandlerCount = kOpcodeCount + 1;

struct DecodedOp {
    uint8_t handler = kFaultHandler;
    int8_t count = 0;  // CALLN: the argument byte; CALL, NEW, TASK: the callee's parameters
    int16_t arg = 0;   // the 16-bit operand
    int32_t imm = 0;   // PUSH: the word; jumps and CALL: the target entry; faults: the fault
};
static_assert(sizeof(DecodedOp) == 8);

class DecodedCode {
public:
    // Decode the code area of an open image. funcs and types are the image's tables.
    void build(const ScriptImage& image, const std::vector<FuncEntry>& funcs,
               const std::vector<BulletTypeRecord>& types);
    void clear();

    const DecodedOp* ops() const { return ops_.data(); }
    // Entries for byte offsets codeStart .. size - 1, then one that faults for the end itself.
    int32_t length() const { return length_; }
    // Where an arbitrary code offset lands: its entry, or the faulting end entry when it lies
    // outside the code area.
    int32_t entryOf(int64_t offset) const {
        const int64_t i = offset - codeStart_;
        return static_cast<uint64_t>(i) < static_cast<uint64_t>(length_) ? static_cast<int32_t>(i)
                                                                         : length_;
    }
    int32_t codeStart() const { return codeStart_; }

private:
    std::vector<DecodedOp> ops_;  // keeps its capacity across loads
    int32_t codeStart_ = 0;
    int32_t length_ = 0;
};

}  // namespace Rindel
