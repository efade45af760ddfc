// The code area of a loaded image, decoded once at load: one entry per byte offset, so a jump
// into the middle of an instruction still runs exactly what those bytes say. Everything that
// depends only on the image (operand values, jump targets, function and type indices, native
// argument counts, truncated instructions) is settled here; dispatch keeps only the checks that
// depend on the running thread.
//
// Each entry also names the handler dispatch runs for it: its own instruction's, or one that
// does the whole of a short sequence the compiler emits often (a superinstruction). The entries
// inside such a sequence keep their own handlers, so a jump into its middle runs what those
// bytes say. A superinstruction first checks everything the sequence could fault on; when any
// check fails it runs its first instruction's own handler instead, so faults land exactly where
// they would.
#pragma once

#include <cstddef>  // opcodes.h uses size_t
#include <cstdint>
#include <vector>

#include "script/opcodes.h"
#include "script/script_image.h"

namespace Rindel {

// clang-format cannot settle on a layout for these lists
// clang-format off
// The binary operators, and the comparisons among them, in opcode order.
#define RINDEL_BINARY_OPS(X, F) \
    X(F, Add) X(F, Sub) X(F, Mul) X(F, Div) X(F, Mod) X(F, Eq) X(F, Ne) \
    X(F, Lt) X(F, Le) X(F, Gt) X(F, Ge) X(F, And) X(F, Or)
#define RINDEL_COMPARE_OPS(X, F) X(F, Eq) X(F, Ne) X(F, Lt) X(F, Le) X(F, Gt) X(F, Ge)

// The superinstructions, named after what they stand for (L: LOAD, K: PUSH, J: JZ, M: ADDRM
// then LOADI; B is one binary operator, C one comparison, A one of ADD SUB MUL DIV):
//   LLB   LOAD x; LOAD y; B           LKB   LOAD x; PUSH k; B          KB  PUSH k; B
//   LLKB  LOAD x; LOAD y; PUSH k; B   BSP   B; STORE n; POP
//   LLBSP LOAD x; LOAD y; B; STORE n; POP                      (n = x op y)
//   LKBSP LOAD x; PUSH k; B; STORE n; POP                      (n = x op k)
//   MKBSP ADDRM m; LOADI; PUSH k; B; ADDRM n; STOREI; POP      (member n = member m op k)
//   LLKAASP LOAD x; LOAD y; PUSH k; A; A; STORE n; POP         (n = x op (y op k))
//   LLCJ  LOAD x; LOAD y; C; JZ t     LKCJ  LOAD x; PUSH k; C; JZ t    CJ  C; JZ t
// and the back edges of counted loops, a step then the jump to the loop's test, and the test:
//   LoopLL  LOAD x; INCL n; POP; JMP top   where top is LLCJ
//   LoopLK  LOAD x; INCL n; POP; JMP top   where top is LKCJ
//   IncLoopLL, IncLoopLK   INCL n; JMP top, likewise
// A LoopLL or LoopLK whose loop body is one LLKAASP also runs the loop's further iterations
// in one go (DecodedOp::loop), the budget counted as the plain handlers count it.
#define RINDEL_FUSED_FAMILIES(X)                                                      \
    RINDEL_BINARY_OPS(X, LLB) RINDEL_BINARY_OPS(X, LKB) RINDEL_BINARY_OPS(X, KB)      \
    RINDEL_BINARY_OPS(X, LLKB) RINDEL_BINARY_OPS(X, BSP) RINDEL_BINARY_OPS(X, LLBSP)  \
    RINDEL_BINARY_OPS(X, LKBSP) RINDEL_BINARY_OPS(X, MKBSP)                           \
    RINDEL_COMPARE_OPS(X, LLCJ) RINDEL_COMPARE_OPS(X, LKCJ) RINDEL_COMPARE_OPS(X, CJ) \
    RINDEL_COMPARE_OPS(X, LoopLL) RINDEL_COMPARE_OPS(X, LoopLK)                       \
    RINDEL_COMPARE_OPS(X, IncLoopLL) RINDEL_COMPARE_OPS(X, IncLoopLK)
// The pairs of LLKAASP, first operator major (the handler numbers rely on it).
#define RINDEL_ARITH_PAIRS(X)                                                         \
    X(Add, Add) X(Add, Sub) X(Add, Mul) X(Add, Div)                                   \
    X(Sub, Add) X(Sub, Sub) X(Sub, Mul) X(Sub, Div)                                   \
    X(Mul, Add) X(Mul, Sub) X(Mul, Mul) X(Mul, Div)                                   \
    X(Div, Add) X(Div, Sub) X(Div, Mul) X(Div, Div)
// The single ones:
//   StorePop      STORE n; POP              IncStmt   LOAD x; INCL n; POP
//   DecStmt       LOAD x; DECL n; POP       IncStmtJmp LOAD x; INCL n; POP; JMP t
//   LoadStorePop  LOAD x; STORE n; POP      PushStorePop PUSH k; STORE n; POP
//   MemberLoad    ADDRM n; LOADI            MemberStorePop ADDRM n; STOREI; POP
//   PushWait      PUSH k; WAIT              IncLJmp   INCL n; JMP t
//   Nop           DROP 0                    NewPop    NEW t; POP
//   PushNewPop    PUSH k; NEW t; POP
#define RINDEL_FUSED_SINGLES(X)                                                       \
    X(StorePop) X(IncStmt) X(DecStmt) X(IncStmtJmp) X(LoadStorePop) X(PushStorePop)   \
    X(MemberLoad) X(MemberStorePop) X(PushWait) X(IncLJmp) X(Nop) X(NewPop)           \
    X(PushNewPop)
// clang-format on

// Handler numbers: the opcodes keep their own, then one for an instruction that faults whatever
// the thread's state, then the superinstructions.
inline constexpr uint8_t kFaultHandler = kOpcodeCount;
enum FusedHandler : uint8_t {
    kFusedBefore = kFaultHandler,
#define RINDEL_FUSED_FAMILY_ENUM(F, op) kFused_##F##_##op,
#define RINDEL_FUSED_SINGLE_ENUM(name) kFused_##name,
#define RINDEL_FUSED_PAIR_ENUM(a, b) kFused_LLKAASP_##a##_##b,
    RINDEL_FUSED_FAMILIES(RINDEL_FUSED_FAMILY_ENUM) RINDEL_FUSED_SINGLES(RINDEL_FUSED_SINGLE_ENUM)
        RINDEL_ARITH_PAIRS(RINDEL_FUSED_PAIR_ENUM)
#undef RINDEL_FUSED_FAMILY_ENUM
#undef RINDEL_FUSED_SINGLE_ENUM
#undef RINDEL_FUSED_PAIR_ENUM
            kFusedEnd
};
inline constexpr int kHandlerCount = kFusedEnd;
static_assert(kHandlerCount <= 256, "handler numbers are bytes");

struct DecodedOp {
    // The instruction at this byte offset alone.
    uint8_t handler = kFaultHandler;
    // CALLN: the argument byte; CALL, NEW, TASK: the callee's parameters; the LOAD or INCL
    // starting a superinstruction over several frame words: the largest of them (127 for any
    // negative one), so one bound check covers them all.
    int8_t count = 0;
    int16_t arg = 0;  // the 16-bit operand
    // PUSH: the word; jumps and CALL: the target entry; faults: the fault; the first entry of a
    // loop back edge with its test: what its jump adds to the budget's room.
    int32_t imm = 0;
    // What dispatch runs here: handler, or a superinstruction starting with it.
    uint8_t run = kFaultHandler;
    // The back edge of a counted loop whose body is one LLKAASP: 1 + which whole-iteration
    // loop (countedLoopIndex) its handler may run once the test passed; 0 for any other entry.
    uint8_t loop = 0;
    int16_t arg2 = 0;  // a superinstruction's second slot operand
    // Instructions from here to the end of the straight run that falls through from here (this
    // one included; a jump, call, return, exit or fault ends a run). The budget is settled once
    // per run: a run entered with at least this much budget left cannot spend it inside.
    int32_t rem = 1;
};
static_assert(sizeof(DecodedOp) == 16);

// The whole-iteration loops: test LLCJ (ll) or LKCJ, comparison c (0..5 from Eq), body
// LLKAASP pair p (0..15).
inline constexpr int kCountedLoopKinds = 2 * 6 * 16;
constexpr int countedLoopIndex(bool ll, int c, int p) { return (ll ? 0 : 96) + 16 * c + p; }
static_assert(kCountedLoopKinds < 256, "kinds are stored as 1 + index in a byte");

class DecodedCode {
public:
    // Decode the code area of an open image. funcs and types are the image's tables. Without
    // fusing every entry runs its own instruction's handler (tests compare the two forms).
    void build(const ScriptImage& image, const std::vector<FuncEntry>& funcs,
               const std::vector<BulletTypeRecord>& types, bool fused = true);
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
    void settleRuns();
    void fuse();
    void fuseLoopEdges();

    std::vector<DecodedOp> ops_;  // keeps its capacity across loads
    int32_t codeStart_ = 0;
    int32_t length_ = 0;
};

}  // namespace Rindel
