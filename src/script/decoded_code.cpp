/*
 * Turns an image's code area into a table with one entry per byte offset and a faulting entry at
 * the end. build first fills the whole table with CodeOutOfRange, then overwrites each entry whose
 * instruction fits. A check that fails replaces the entire entry through faultOp, which carries
 * the fault number in imm. codeStart_ and length_ are set before the loop because entryOf needs
 * them to turn code offsets into table indices.
 */
#include "script/decoded_code.h"

#include "script/natives.h"
#include "script/script_thread.h"

namespace Rindel {

namespace {

DecodedOp faultOp(ScriptFault f) {
    DecodedOp d;
    d.handler = kFaultHandler;
    d.imm = static_cast<int32_t>(f);
    return d;
}

}  // namespace

void DecodedCode::clear() {
    ops_.clear();
    codeStart_ = 0;
    length_ = 0;
}

void DecodedCode::build(const ScriptImage& image, const std::vector<FuncEntry>& funcs,
                        const std::vector<BulletTypeRecord>& types) {
    const uint8_t* const code = image.data();
    const int32_t size = image.size();
    codeStart_ = image.codeStart();
    length_ = size - codeStart_;
    ops_.assign(static_cast<size_t>(length_) + 1, faultOp(ScriptFault::CodeOutOfRange));
    const auto funcCount = static_cast<int32_t>(funcs.size());
    const auto typeCount = static_cast<int32_t>(types.size());

    for (int32_t i = 0; i < length_; ++i) {
        const int32_t pc = codeStart_ + i;
        const OpcodeInfo* info = findOpcode(static_cast<int8_t>(code[pc]));
        DecodedOp& d = ops_[static_cast<size_t>(i)];
        if (info == nullptr) {
            d = faultOp(ScriptFault::BadOpcode);
            continue;
        }
        // The length includes the opcode byte: with size 100 and pc 97, three bytes remain, so an
        // instruction of length 4 keeps its prefilled fault.
        if (info->length > size - pc) continue;  // operands past the end: CodeOutOfRange
        const uint8_t* const operand = code + pc + 1;
        d.handler = static_cast<uint8_t>(info->opcode);
        switch (info->operands) {
            case Operands::None:
                break;
            case Operands::I32:
                d.imm = readS32(operand);
                break;
            case Operands::S16:
                d.arg = readS16(operand);
                break;
            case Operands::S16S8:
                d.arg = readS16(operand);
                d.count = static_cast<int8_t>(operand[2]);
                break;
        }
        switch (info->opcode) {
            case Opcode::Drop:
                if (d.arg < 0) d = faultOp(ScriptFault::StackUnderflow);
                break;
            // With codeStart_ 40, a jump at pc 50 with arg -11 goes to 50 + 1 - 11 = 40, which is
            // entry 0. A target outside the code area becomes the faulting end entry.
            case Opcode::Jmp:
            case Opcode::Jz:
            case Opcode::Jnz:
                // relative to the operand
                d.imm = entryOf(int64_t{pc} + 1 + d.arg);
                break;
            case Opcode::CallN: {
                // an unknown native's -1 would otherwise match a count byte of 0
                const int argc = nativeArgCount(d.arg);
                // The count byte is one more than the native's argument count, so a native with 2
                // arguments needs a 3 here.
                if (argc < 0 || argc != d.count - 1) d = faultOp(ScriptFault::BadNative);
                break;
            }
            case Opcode::Call:
            case Opcode::Task:
                if (d.arg < 0 || d.arg >= funcCount) {
                    d = faultOp(ScriptFault::BadFunction);
                    break;
                }
                d.count = static_cast<int8_t>(funcs[static_cast<size_t>(d.arg)].paramCount);
                d.imm = entryOf(funcs[static_cast<size_t>(d.arg)].codeOffset);
                break;
            case Opcode::New: {
                if (d.arg < 0 || d.arg >= typeCount) {
                    d = faultOp(ScriptFault::BadType);
                    break;
                }
                // The function index is used as it stands, so the type table must hold valid
                // indices before build runs.
                const int32_t action = types[static_cast<size_t>(d.arg)].actionFunc;
                d.count = static_cast<int8_t>(funcs[static_cast<size_t>(action)].paramCount);
                break;
            }
            default:
                break;
        }
    }
}

}  // namespace Rindel
