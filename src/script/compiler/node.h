// Syntax-tree nodes of the script compiler. Nodes come from a fixed pool and carry either up to
// eight links, a number or a short name.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace Rindel {

// Numbered as the emitter table expects; Name is never generated.
enum class NodeKind : uint8_t {
    ConstDecl,  // name, value
    VarDecl,    // name, initial value, type name, array size
    ParamList,  // name, type name, rest
    If,         // condition, then, else
    For,        // initialisation, condition, step, body
    While,      // condition, body
    Continue,
    Break,
    Return,  // value
    Call,    // function name, arguments, object
    New,     // type name, option, arguments
    This,
    Wait,  // value
    Task,  // function name, arguments
    Exit,
    StatementList,  // statement, rest
    Block,          // statement list
    ExprStatement,  // expression
    ArgList,        // argument, rest
    Assign,         // target, value
    Not,            // operand
    Or,
    And,
    Eq,
    Ne,
    Lt,
    Le,
    Gt,
    Ge,
    Add,
    Sub,
    Mul,
    Div,
    Mod,        // left, right
    Increment,  // operand when postfix, operand when prefix
    Decrement,
    Plus,        // operand
    Negate,      // operand
    Number,      // value
    Identifier,  // name, index
    Name,        // text
};

inline constexpr int kNodeKindCount = 41;
inline constexpr int kMaxNameLength = 31;
inline constexpr int kNodeLinks = 8;

struct VarInfo;

struct Node {
    NodeKind kind = NodeKind::Name;
    int line = 0;
    union {
        std::array<Node*, kNodeLinks> links;
        int32_t value;                  // Number: raw 22.10
        char name[kMaxNameLength + 1];  // Name: zero-terminated
    };
    const VarInfo* var = nullptr;  // Identifier: the variable code generation found
    Node* nextFree = nullptr;

    Node() : links{} {}
    Node* link(int i) const { return links[static_cast<size_t>(i)]; }
    void setLink(int i, Node* n) { links[static_cast<size_t>(i)] = n; }
    bool isNumber() const { return kind == NodeKind::Number; }
};

}  // namespace Rindel
