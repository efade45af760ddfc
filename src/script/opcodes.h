// The one list of byte-code instructions: numbers, names and operand kinds. The machine, the
// compiler's code generator and any disassembler all read this table; numbers are part of the
// image format and never change.
#pragma once

#include <array>
#include <cstdint>

namespace Rindel {

// Operand layouts after the opcode byte, little-endian and unaligned.
enum class Operands : uint8_t {
    None,   // opcode only
    I32,    // one signed 32-bit word
    S16,    // one signed 16-bit word
    S16S8,  // a signed 16-bit word, then a signed byte (CALLN: native number, argument count + 1)
};

// X(Enum, "NAME", number, operand layout)
#define RINDEL_OPCODES(X)        \
    X(Push, "PUSH", 0, I32)      \
    X(Load, "LOAD", 1, S16)      \
    X(LoadI, "LOADI", 2, None)   \
    X(Pop, "POP", 3, None)       \
    X(Drop, "DROP", 4, S16)      \
    X(Store, "STORE", 5, S16)    \
    X(StoreI, "STOREI", 6, None) \
    X(AddrL, "ADDRL", 7, S16)    \
    X(AddrM, "ADDRM", 8, S16)    \
    X(Index, "INDEX", 9, None)   \
    X(Add, "ADD", 10, None)      \
    X(Sub, "SUB", 11, None)      \
    X(Mul, "MUL", 12, None)      \
    X(Div, "DIV", 13, None)      \
    X(Mod, "MOD", 14, None)      \
    X(Eq, "EQ", 15, None)        \
    X(Ne, "NE", 16, None)        \
    X(Lt, "LT", 17, None)        \
    X(Le, "LE", 18, None)        \
    X(Gt, "GT", 19, None)        \
    X(Ge, "GE", 20, None)        \
    X(And, "AND", 21, None)      \
    X(Or, "OR", 22, None)        \
    X(Not, "NOT", 23, None)      \
    X(IncL, "INCL", 24, S16)     \
    X(IncI, "INCI", 25, None)    \
    X(DecL, "DECL", 26, S16)     \
    X(DecI, "DECI", 27, None)    \
    X(Jmp, "JMP", 28, S16)       \
    X(Jz, "JZ", 29, S16)         \
    X(Jnz, "JNZ", 30, S16)       \
    X(CallN, "CALLN", 31, S16S8) \
    X(Call, "CALL", 32, S16)     \
    X(New, "NEW", 33, S16)       \
    X(Ret, "RET", 34, None)      \
    X(Wait, "WAIT", 35, None)    \
    X(Task, "TASK", 36, S16)     \
    X(Exit, "EXIT", 37, None)

enum class Opcode : uint8_t {
#define RINDEL_OPCODE_ENUM(e, name, no, ops) e = no,
    RINDEL_OPCODES(RINDEL_OPCODE_ENUM)
#undef RINDEL_OPCODE_ENUM
};

inline constexpr int kOpcodeCount = 38;
inline constexpr int kMaxInstructionLength = 5;  // PUSH

constexpr int operandBytes(Operands ops) {
    switch (ops) {
        case Operands::None:
            return 0;
        case Operands::I32:
            return 4;
        case Operands::S16:
            return 2;
        case Operands::S16S8:
            return 3;
    }
    return 0;
}

struct OpcodeInfo {
    Opcode opcode;
    const char* name;
    Operands operands;
    int length;  // bytes including the opcode
};

inline constexpr std::array<OpcodeInfo, kOpcodeCount> kOpcodeTable = {{
#define RINDEL_OPCODE_INFO(e, name, no, ops) \
    {Opcode::e, name, Operands::ops, 1 + operandBytes(Operands::ops)},
    RINDEL_OPCODES(RINDEL_OPCODE_INFO)
#undef RINDEL_OPCODE_INFO
}};

// Null for a byte outside 0..37 (the opcode byte is read as signed, so 128..255 are negative).
constexpr const OpcodeInfo* findOpcode(int byte) {
    return (byte >= 0 && byte < kOpcodeCount) ? &kOpcodeTable[static_cast<size_t>(byte)] : nullptr;
}

constexpr uint8_t opcodeByte(Opcode op) { return static_cast<uint8_t>(op); }

namespace detail {
constexpr bool opcodeTableInOrder() {
    for (int i = 0; i < kOpcodeCount; ++i) {
        if (static_cast<int>(kOpcodeTable[static_cast<size_t>(i)].opcode) != i) return false;
    }
    return true;
}
}  // namespace detail
static_assert(detail::opcodeTableInOrder(), "opcode numbers must match their table rows");
static_assert(kOpcodeTable[static_cast<size_t>(Opcode::Ret)].length == 1);

}  // namespace Rindel
