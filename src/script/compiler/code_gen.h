// Byte code of one function at a time, written straight into the image at the writer's position.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "script/compiler/node.h"
#include "script/opcodes.h"

namespace Rindel {

class ImageWriter;
class Parser;
struct FuncInfo;

class CodeGen {
public:
    CodeGen(Parser& parser, ImageWriter& out) : parser_(parser), out_(out) {}

    // Parameters, then the body; the writer appends the closing RET.
    void function(const FuncInfo& f);
    // Writes the code of n at the current position and returns its length in bytes.
    int32_t generate(Node* n);

private:
    // How an identifier's code ends: its value, a store of the top word, or an in-place step.
    enum class Access : uint8_t { Load, Store, PreInc, PreDec, PostInc, PostDec };
    using Emitter = void (CodeGen::*)(Node*);
    static const std::array<Emitter, kNodeKindCount> kEmitters;

    void op(Opcode o);
    void op16(Opcode o, int32_t operand);
    void push(int32_t raw);
    int32_t jumpForward(Opcode o);  // returns the operand's position
    void patchTo(int32_t operandAt, int32_t target, int line);
    void jumpBack(int32_t target, int line);
    void subStatement(Node* n);
    void foldAndGenerate(Node* n);
    int countArgs(const Node* args) const;
    void checkAssignable(const Node* target, int line) const;
    void identifier(Node* n, Access access);

    void constDecl(Node* n);
    void varDecl(Node* n);
    void paramList(Node* n);
    void ifStatement(Node* n);
    void forStatement(Node* n);
    void whileStatement(Node* n);
    void loopExit(Node* n);
    void returnStatement(Node* n);
    void call(Node* n);
    void newObject(Node* n);
    void thisValue(Node* n);
    void waitStatement(Node* n);
    void task(Node* n);
    void exitStatement(Node* n);
    void statementList(Node* n);
    void block(Node* n);
    void exprStatement(Node* n);
    void argList(Node* n);
    void assign(Node* n);
    void unary(Node* n);
    void binary(Node* n);
    void step(Node* n);
    void number(Node* n);
    void identifierValue(Node* n);
    void nameNode(Node* n);

    Parser& parser_;
    ImageWriter& out_;
};

}  // namespace Rindel
