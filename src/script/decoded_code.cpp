/*
 * Turns an image's code area into a table with one ready entry per byte offset and a faulting
 * entry for the end. Decoding comes first and replaces operands that can already be ruled out with
 * faults. The later passes build on each other: straight-run lengths, then superinstructions, then
 * loop back edges, which need both. Those passes leave handler alone, so pattern tests and jumps
 * into a sequence still find the plain instruction.
 */
#include "script/decoded_code.h"

#include <algorithm>
#include <initializer_list>

#include "script/natives.h"
#include "script/script_thread.h"

namespace Rindel {

namespace {

// Starts from a fresh entry, so operands decoded before the fault was found are dropped. run keeps
// its default, the fault handler, which the end entry relies on because settleRuns never sets it.
DecodedOp faultOp(ScriptFault f) {
    DecodedOp d;
    d.handler = kFaultHandler;
    d.imm = static_cast<int32_t>(f);
    return d;
}

}  // namespace

// Removes even the faulting end entry, so there is nothing to dispatch until the next build.
void DecodedCode::clear() {
    ops_.clear();
    codeStart_ = 0;
    length_ = 0;
}

void DecodedCode::build(const ScriptImage& image, const std::vector<FuncEntry>& funcs,
                        const std::vector<BulletTypeRecord>& types, bool fused) {
    const uint8_t* const code = image.data();
    const int32_t size = image.size();
    codeStart_ = image.codeStart();
    length_ = size - codeStart_;
    // The extra element is the end entry. It and truncated instructions keep this prefilled fault;
    // the loop below just leaves them alone.
    ops_.assign(static_cast<size_t>(length_) + 1, faultOp(ScriptFault::CodeOutOfRange));
    const auto funcCount = static_cast<int32_t>(funcs.size());
    const auto typeCount = static_cast<int32_t>(types.size());

    // Steps by one byte, not by instruction length: a 5-byte PUSH at entry 0 is followed by
    // entries 1 to 4, decoded from its operand bytes.
    for (int32_t i = 0; i < length_; ++i) {
        const int32_t pc = codeStart_ + i;
        const OpcodeInfo* info = findOpcode(static_cast<int8_t>(code[pc]));
        DecodedOp& d = ops_[static_cast<size_t>(i)];
        if (info == nullptr) {
            d = faultOp(ScriptFault::BadOpcode);
            continue;
        }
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
            // With the code area starting at 100, a JMP at offset 110 with operand 5 goes to 110 +
            // 1 + 5 = 116, entry 16. A target outside the area becomes the end entry, so it faults
            // only when the jump is taken.
            case Opcode::Jmp:
            case Opcode::Jz:
            case Opcode::Jnz:
                // relative to the operand
                d.imm = entryOf(int64_t{pc} + 1 + d.arg);
                break;
            case Opcode::CallN: {
                // an unknown native's -1 would otherwise match a count byte of 0
                const int argc = nativeArgCount(d.arg);
                // The count byte is one more than the number of arguments: a native with two needs
                // 3.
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
                const int32_t action = types[static_cast<size_t>(d.arg)].actionFunc;
                d.count = static_cast<int8_t>(funcs[static_cast<size_t>(action)].paramCount);
                break;
            }
            default:
                break;
        }
    }
    // Has to run before the fusing passes: it resets run to the plain handler, which would undo
    // them, and fuseLoopEdges reads its rem values.
    settleRuns();
    if (fused) {
        fuse();
        fuseLoopEdges();
    }
}

// LOAD, LOAD, ADD, JMP get rem 4, 3, 2, 1. JZ and JNZ do not end a run, since they fall through
// when not taken.
void DecodedCode::settleRuns() {
    // Backwards, so each entry's fall-through successor is settled first.
    ops_[static_cast<size_t>(length_)].rem = 1;
    for (int32_t i = length_ - 1; i >= 0; --i) {
        DecodedOp& d = ops_[static_cast<size_t>(i)];
        d.run = d.handler;
        d.rem = 1;
        // Must leave before the table lookup below: kFaultHandler equals kOpcodeCount, which is no
        // opcode's number.
        if (d.handler == kFaultHandler) continue;
        switch (static_cast<Opcode>(d.handler)) {
            case Opcode::Jmp:
            case Opcode::Call:
            case Opcode::Ret:
            case Opcode::Exit:
                break;
            default: {
                // a decoded instruction's operands lie inside the code area
                const int32_t next = i + kOpcodeTable[d.handler].length;
                d.rem = 1 + ops_[static_cast<size_t>(next)].rem;
                break;
            }
        }
    }
}

namespace {

// The frame words a superinstruction reads or writes, settled as the largest, in count (which
// its first instruction, LOAD or INCL, has no use for): fp is never negative, so one check of
// fp + count covers them all. With a negative word the check can never pass, and the plain
// handlers run and fault as they would.
void settleSlots(DecodedOp& d, std::initializer_list<int> slots) {
    int hi = 0;
    // Once hi is 127 it stays there, whatever the order of the slots: {2, -1, 5} gives 2, 127,
    // 127.
    for (const int s : slots) hi = s < 0 ? 127 : std::max(hi, s);
    d.count = static_cast<int8_t>(std::min(hi, 127));
}

constexpr bool isBinary(uint8_t h) {
    return h >= opcodeByte(Opcode::Add) && h <= opcodeByte(Opcode::Or);
}
constexpr bool isCompare(uint8_t h) {
    return h >= opcodeByte(Opcode::Eq) && h <= opcodeByte(Opcode::Ge);
}

// The family's handler for binary opcode h.
constexpr uint8_t binaryIn(uint8_t first, uint8_t h) {
    return static_cast<uint8_t>(first + (h - opcodeByte(Opcode::Add)));
}
// Relies on a family listing its handlers in opcode order: LT is two after EQ, so kFused_LLCJ_Eq
// becomes kFused_LLCJ_Lt.
constexpr uint8_t compareIn(uint8_t first, uint8_t h) {
    return static_cast<uint8_t>(first + (h - opcodeByte(Opcode::Eq)));
}
constexpr bool isArith(uint8_t h) {
    return h >= opcodeByte(Opcode::Add) && h <= opcodeByte(Opcode::Div);
}
// MUL then SUB is 4 * 2 + 1 = 9 places after Add_Add, which is Mul_Sub. h1 runs first, on y and k;
// h2 then combines x with that result.
constexpr uint8_t arithPair(uint8_t h1, uint8_t h2) {
    return static_cast<uint8_t>(kFused_LLKAASP_Add_Add + 4 * (h1 - opcodeByte(Opcode::Add)) +
                                (h2 - opcodeByte(Opcode::Add)));
}
constexpr bool validMember(int n) { return n >= 0 && n < kMemberWords; }
// The comparison a compare-and-branch handler does, as the offset of its family's first.
constexpr bool inFamily(uint8_t run, uint8_t first) { return run >= first && run < first + 6; }

}  // namespace

// Patterns are byte distances from i: LOAD, STORE, INCL and JZ take 3 bytes, PUSH 5, operators and
// POP 1. Only handler is compared, never run, so a match does not depend on what earlier
// iterations chose. Where one pattern begins another, the longer one has to be tested first.
void DecodedCode::fuse() {
    // A look past the end reads the end entry, whose fault handler matches no opcode, so a pattern
    // cut off there fails.
    const auto at = [this](int32_t i) -> const DecodedOp& {
        return ops_[static_cast<size_t>(i < length_ ? i : length_)];
    };
    const auto is = [&](int32_t i, Opcode o) { return at(i).handler == opcodeByte(o); };
    for (int32_t i = 0; i < length_; ++i) {
        DecodedOp& d = ops_[static_cast<size_t>(i)];
        uint8_t run = d.run;
        if (is(i, Opcode::Load)) {
            // Comparisons are binary operators too: tested after LLB, this sequence would fuse
            // without its JZ.
            if (is(i + 3, Opcode::Load) && isCompare(at(i + 6).handler) && is(i + 7, Opcode::Jz)) {
                run = compareIn(kFused_LLCJ_Eq, at(i + 6).handler);
                d.arg2 = at(i + 3).arg;
                settleSlots(d, {d.arg, d.arg2});
            } else if (is(i + 3, Opcode::Push) && isCompare(at(i + 8).handler) &&
                       is(i + 9, Opcode::Jz)) {
                run = compareIn(kFused_LKCJ_Eq, at(i + 8).handler);
            } else if (is(i + 3, Opcode::Load) && is(i + 6, Opcode::Push) &&
                       isArith(at(i + 11).handler) && isArith(at(i + 12).handler) &&
                       is(i + 13, Opcode::Store) && is(i + 16, Opcode::Pop)) {
                run = arithPair(at(i + 11).handler, at(i + 12).handler);
                d.arg2 = at(i + 3).arg;
                // arg2 already holds y, so the STORE's slot is not copied into this entry, but it
                // still counts towards the bound.
                settleSlots(d, {d.arg, d.arg2, at(i + 13).arg});
            } else if (is(i + 3, Opcode::Load) && is(i + 6, Opcode::Push) &&
                       isBinary(at(i + 11).handler)) {
                run = binaryIn(kFused_LLKB_Add, at(i + 11).handler);
                d.arg2 = at(i + 3).arg;
                settleSlots(d, {d.arg, d.arg2});
            } else if (is(i + 3, Opcode::Load) && isBinary(at(i + 6).handler) &&
                       is(i + 7, Opcode::Store) && is(i + 10, Opcode::Pop)) {
                run = binaryIn(kFused_LLBSP_Add, at(i + 6).handler);
                d.arg2 = at(i + 3).arg;
                settleSlots(d, {d.arg, d.arg2, at(i + 7).arg});
            } else if (is(i + 3, Opcode::Load) && isBinary(at(i + 6).handler)) {
                run = binaryIn(kFused_LLB_Add, at(i + 6).handler);
                d.arg2 = at(i + 3).arg;
                settleSlots(d, {d.arg, d.arg2});
            } else if (is(i + 3, Opcode::Push) && isBinary(at(i + 8).handler) &&
                       is(i + 9, Opcode::Store) && is(i + 12, Opcode::Pop)) {
                run = binaryIn(kFused_LKBSP_Add, at(i + 8).handler);
                // The second operand is a constant, which leaves arg2 free for the STORE's slot.
                d.arg2 = at(i + 9).arg;
                settleSlots(d, {d.arg, d.arg2});
            } else if (is(i + 3, Opcode::Push) && isBinary(at(i + 8).handler)) {
                run = binaryIn(kFused_LKB_Add, at(i + 8).handler);
            } else if (is(i + 3, Opcode::IncL) && is(i + 6, Opcode::Pop)) {
                run = is(i + 7, Opcode::Jmp) ? kFused_IncStmtJmp : kFused_IncStmt;
                d.arg2 = at(i + 3).arg;
                settleSlots(d, {d.arg, d.arg2});
            } else if (is(i + 3, Opcode::DecL) && is(i + 6, Opcode::Pop)) {
                run = kFused_DecStmt;
                d.arg2 = at(i + 3).arg;
                settleSlots(d, {d.arg, d.arg2});
            } else if (is(i + 3, Opcode::Store) && is(i + 6, Opcode::Pop)) {
                run = kFused_LoadStorePop;
                d.arg2 = at(i + 3).arg;
                settleSlots(d, {d.arg, d.arg2});
            }
        } else if (is(i, Opcode::Push)) {
            if (isBinary(at(i + 5).handler)) {
                run = binaryIn(kFused_KB_Add, at(i + 5).handler);
            } else if (is(i + 5, Opcode::Wait)) {
                run = kFused_PushWait;
            } else if (is(i + 5, Opcode::New) && is(i + 8, Opcode::Pop)) {
                run = kFused_PushNewPop;
            } else if (is(i + 5, Opcode::Store) && is(i + 8, Opcode::Pop)) {
                run = kFused_PushStorePop;
                d.arg2 = at(i + 5).arg;
            }
        } else if (isBinary(d.handler)) {
            if (is(i + 1, Opcode::Store) && is(i + 4, Opcode::Pop)) {
                run = binaryIn(kFused_BSP_Add, d.handler);
                d.arg2 = at(i + 1).arg;
            } else if (isCompare(d.handler) && is(i + 1, Opcode::Jz)) {
                run = compareIn(kFused_CJ_Eq, d.handler);
            }
        } else if (is(i, Opcode::Store)) {
            if (is(i + 3, Opcode::Pop)) run = kFused_StorePop;
        } else if (is(i, Opcode::IncL)) {
            if (is(i + 3, Opcode::Jmp)) run = kFused_IncLJmp;
        } else if (is(i, Opcode::AddrM) && validMember(d.arg)) {
            // a member word outside the block faults in the plain handler, so only good ones fuse
            if (is(i + 3, Opcode::LoadI) && is(i + 4, Opcode::Push) &&
                isBinary(at(i + 9).handler) && is(i + 10, Opcode::AddrM) &&
                validMember(at(i + 10).arg) && is(i + 13, Opcode::StoreI) &&
                is(i + 14, Opcode::Pop)) {
                // Tested before MemberLoad, whose ADDRM and LOADI are the first four bytes of this
                // sequence.
                run = binaryIn(kFused_MKBSP_Add, at(i + 9).handler);
                d.arg2 = at(i + 10).arg;
            } else if (is(i + 3, Opcode::LoadI)) {
                run = kFused_MemberLoad;
            } else if (is(i + 3, Opcode::StoreI) && is(i + 4, Opcode::Pop)) {
                run = kFused_MemberStorePop;
            }
        } else if (is(i, Opcode::Drop)) {
            if (d.arg == 0) run = kFused_Nop;
        } else if (is(i, Opcode::New)) {
            if (is(i + 3, Opcode::Pop)) run = kFused_NewPop;
        }
        d.run = run;
    }
}

// Example for imm: a four-instruction test, a body of seven and the step LOAD, INCL, POP, JMP give
// the test rem 15. The step's rem is 4 and its JMP is fourth, so imm is 4 - 4 - 15 = -15.
void DecodedCode::fuseLoopEdges() {
    // After fuse(), so every loop test's own superinstruction is known: a back edge whose target
    // is a compare-and-branch takes the test along.
    for (int32_t i = 0; i < length_; ++i) {
        DecodedOp& d = ops_[static_cast<size_t>(i)];
        int32_t jmp;     // the JMP's entry
        int32_t jumpAt;  // the JMP's place in the sequence
        uint8_t ll;
        uint8_t lk;
        if (d.run == kFused_IncStmtJmp) {
            jmp = i + 7;
            jumpAt = 4;
            ll = kFused_LoopLL_Eq;
            lk = kFused_LoopLK_Eq;
        } else if (d.run == kFused_IncLJmp) {
            jmp = i + 3;
            jumpAt = 2;
            ll = kFused_IncLoopLL_Eq;
            lk = kFused_IncLoopLK_Eq;
        } else {
            continue;
        }
        // A jump's imm never exceeds length_, so the lookup stays in the table. The end entry
        // belongs to no family and leaves d as fuse() set it.
        const DecodedOp& top = ops_[static_cast<size_t>(ops_[static_cast<size_t>(jmp)].imm)];
        // IncStmtJmp: LOAD x; INCL n, where arg2 is n. IncLJmp: INCL n, its arg.
        const int x = d.arg;
        const int n = d.run == kFused_IncStmtJmp ? d.arg2 : d.arg;
        if (inFamily(top.run, kFused_LLCJ_Eq)) {
            d.run = static_cast<uint8_t>(ll + (top.run - kFused_LLCJ_Eq));
            // One bound now spans step and test. For IncLJmp x and n are the same slot, and
            // listing it twice changes nothing.
            settleSlots(d, {x, n, top.arg, top.arg2});
        } else if (inFamily(top.run, kFused_LKCJ_Eq)) {
            d.run = static_cast<uint8_t>(lk + (top.run - kFused_LKCJ_Eq));
            settleSlots(d, {x, n, top.arg});
        } else {
            continue;
        }
        // What the back jump does to the budget's room, settled here: the first instruction's
        // own handler (LOAD or INCL) has no use for imm.
        d.imm = d.rem - jumpAt - top.rem;
        // LOAD i; INCL i; POP; JMP top straight after a body of one LLKAASP that the test falls
        // into: the handler may run whole iterations of test, body and step.
        const bool testLL = inFamily(top.run, kFused_LLCJ_Eq);
        // The test takes 10 bytes, or 12 when it has a PUSH. With an LLCJ test at entry 40 the
        // body must start at 50 and, being 17 bytes long, put the step at 67.
        const int32_t bodyAt = ops_[static_cast<size_t>(jmp)].imm + (testLL ? 10 : 12);
        // Admits only the forms with LOAD and POP, and needs the LoopLL and LoopLK families to
        // stay adjacent in the numbering.
        if (d.run >= kFused_LoopLL_Eq && d.run < kFused_LoopLK_Eq + 6 && bodyAt + 17 == i) {
            const DecodedOp& body = ops_[static_cast<size_t>(bodyAt)];
            if (body.run >= kFused_LLKAASP_Add_Add && body.run < kFused_LLKAASP_Add_Add + 16) {
                const int c = testLL ? top.run - kFused_LLCJ_Eq : top.run - kFused_LKCJ_Eq;
                // An LLCJ test with LT and a Mul_Sub body has index 16 * 2 + 9 = 41, stored as 42;
                // with an LKCJ test it is 96 more, 138.
                d.loop = static_cast<uint8_t>(
                    1 + countedLoopIndex(testLL, c, body.run - kFused_LLKAASP_Add_Add));
            }
        }
    }
}

}  // namespace Rindel
