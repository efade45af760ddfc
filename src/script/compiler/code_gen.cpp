/*
 * Turns the syntax tree of one function into stack-machine byte code in a single pass. generate()
 * picks the emitter from kEmitters by node kind, and emitters call it again for their children, so
 * the code comes out in evaluation order. The parser holds the scopes and loop records, which must
 * open and close in step with the words left on the stack, because locals live there at offsets
 * fixed while compiling. Jumps to a target not yet known get an empty operand that is patched
 * later. A mistake in the script ends the pass with a ParseError.
 */
#include "script/compiler/code_gen.h"

#include <string>

#include "core/fixed_math.h"
#include "script/compiler/parse_error.h"
#include "script/compiler/parser.h"
#include "script/compiler/scope.h"
#include "script/script_image.h"

namespace Rindel {

namespace {

constexpr bool isDeclaration(const Node* n) {
    return n != nullptr && (n->kind == NodeKind::ConstDecl || n->kind == NodeKind::VarDecl);
}

}  // namespace

// One emitter per node kind, in NodeKind order.
const std::array<CodeGen::Emitter, kNodeKindCount> CodeGen::kEmitters = {{
    &CodeGen::constDecl,
    &CodeGen::varDecl,
    &CodeGen::paramList,
    &CodeGen::ifStatement,
    &CodeGen::forStatement,
    &CodeGen::whileStatement,
    &CodeGen::loopExit,
    &CodeGen::loopExit,
    &CodeGen::returnStatement,
    &CodeGen::call,
    &CodeGen::newObject,
    &CodeGen::thisValue,
    &CodeGen::waitStatement,
    &CodeGen::task,
    &CodeGen::exitStatement,
    &CodeGen::statementList,
    &CodeGen::block,
    &CodeGen::exprStatement,
    &CodeGen::argList,
    &CodeGen::assign,
    &CodeGen::unary,
    &CodeGen::binary,
    &CodeGen::binary,
    &CodeGen::binary,
    &CodeGen::binary,
    &CodeGen::binary,
    &CodeGen::binary,
    &CodeGen::binary,
    &CodeGen::binary,
    &CodeGen::binary,
    &CodeGen::binary,
    &CodeGen::binary,
    &CodeGen::binary,
    &CodeGen::binary,
    &CodeGen::step,
    &CodeGen::step,
    &CodeGen::unary,
    &CodeGen::unary,
    &CodeGen::number,
    &CodeGen::identifierValue,
    &CodeGen::nameNode,
}};

void FuncInfo::generate(CodeGen& gen) const { gen.function(*this); }

// Parameters come first so that their names exist before the body refers to them.
void CodeGen::function(const FuncInfo& f) {
    if (f.params != nullptr) generate(f.params);
    if (f.body != nullptr) generate(f.body);
}

// Emitters can pass optional links on unchecked, since a null node writes nothing and counts as 0
// bytes.
int32_t CodeGen::generate(Node* n) {
    if (n == nullptr) return 0;
    const int32_t start = out_.position();
    (this->*kEmitters[static_cast<size_t>(n->kind)])(n);
    return out_.position() - start;
}

void CodeGen::op(Opcode o) { out_.emitOp(opcodeByte(o)); }

void CodeGen::op16(Opcode o, int32_t operand) {
    out_.emitOp(opcodeByte(o));
    out_.emit16(static_cast<int16_t>(operand));
}

void CodeGen::push(int32_t raw) {
    out_.emitOp(opcodeByte(Opcode::Push));
    out_.emit32(raw);
}

// The operand is 0 until patchTo() fills it in, so the caller must keep the returned position and
// patch it once the target is known.
int32_t CodeGen::jumpForward(Opcode o) {
    out_.emitOp(opcodeByte(o));
    const int32_t at = out_.position();
    out_.emit16(0);
    return at;
}

// Jump operands count from the operand's own position and must fit 16 bits.
void CodeGen::patchTo(int32_t operandAt, int32_t target, int line) {
    // An operand at 100 with target 130 becomes 30, one with target 40 becomes -60. The range is
    // checked before the cast, which would otherwise turn a long distance into a wrong one.
    const int32_t d = target - operandAt;
    if (d < INT16_MIN || d > INT16_MAX) throw ParseError("%d: 関数が長すぎます", line);
    out_.patch16(operandAt, static_cast<int16_t>(d));
}

void CodeGen::jumpBack(int32_t target, int line) {
    const int32_t at = jumpForward(Opcode::Jmp);
    patchTo(at, target, line);
}

// A declaration as the direct body of if, else, while or for gets a block of its own, so its
// words leave the stack on every path.
void CodeGen::subStatement(Node* n) {
    if (!isDeclaration(n)) {
        generate(n);
        return;
    }
    parser_.openBlock();
    generate(n);
    op16(Opcode::Drop, parser_.closeBlock());
}

// fold() rewrites a constant expression in place as one number, so that it costs a single push.
// Its result is ignored because anything else is generated as it stands.
void CodeGen::foldAndGenerate(Node* n) {
    parser_.fold(n);
    generate(n);
}

int CodeGen::countArgs(const Node* args) const {
    int count = 0;
    for (; args != nullptr; args = args->link(1)) ++count;
    return count;
}

void CodeGen::checkAssignable(const Node* target, int line) const {
    int32_t unused = 0;
    if (target->kind != NodeKind::Identifier)
        throw ParseError("%d: %sには代入できません", line, "");
    if (parser_.findConst(target->link(0)->name, &unused)) {
        throw ParseError("%d: %sには代入できません", line, target->link(0)->name);
    }
}

// Looks for a local first and a member second, so a local hides a member of the same name. Plain
// locals are reached directly by frame slot; array elements and members go through the address
// register. Arrays need an index and single words refuse one.
void CodeGen::identifier(Node* n, Access access) {
    const Node* name = n->link(0);
    Node* index = n->link(1);
    const VarInfo* v = parser_.findLocalVar(name->name);
    const bool local = v != nullptr;
    if (!local) v = parser_.findMemberVar(name->name);
    if (v == nullptr) throw ParseError("%d: %sは定義されていません", n->line, name->name);
    if (index != nullptr && v->size == 1) {
        throw ParseError("%d: %sに配列インデックスを指定できません", n->line, name->name);
    }
    if (index == nullptr && v->size > 1) {
        throw ParseError("%d: %sには配列インデックス指定が必要です", n->line, name->name);
    }
    // call() reads this after generating the object, to learn the variable's type.
    n->var = v;
    if (local && index == nullptr) {
        // Local offsets count from behind the frame header, whose slots 0 and 1 hold the result
        // and the current object.
        const int32_t slot = v->offset + kFrameHeaderWords;
        switch (access) {
            case Access::Load:
                op16(Opcode::Load, slot);
                break;
            case Access::Store:
                op16(Opcode::Store, slot);
                break;
            // Prefix forms step the word and then load the new value; postfix forms load first, so
            // the old value stays on the stack.
            case Access::PreInc:
                op16(Opcode::IncL, slot);
                op16(Opcode::Load, slot);
                break;
            case Access::PreDec:
                op16(Opcode::DecL, slot);
                op16(Opcode::Load, slot);
                break;
            case Access::PostInc:
                op16(Opcode::Load, slot);
                op16(Opcode::IncL, slot);
                break;
            case Access::PostDec:
                op16(Opcode::Load, slot);
                op16(Opcode::DecL, slot);
                break;
        }
        return;
    }
    // the address register ends up on the word
    generate(index);
    // The index is generated before the address is taken because it may use the address register
    // itself: in a[b[0]], reading b would overwrite the address of a.
    if (local) {
        op16(Opcode::AddrL, v->offset + kFrameHeaderWords);
    } else {
        op16(Opcode::AddrM, v->offset);
    }
    if (index != nullptr) op(Opcode::Index);
    switch (access) {
        case Access::Load:
            op(Opcode::LoadI);
            break;
        case Access::Store:
            op(Opcode::StoreI);
            break;
        case Access::PreInc:
            op(Opcode::IncI);
            op(Opcode::LoadI);
            break;
        case Access::PreDec:
            op(Opcode::DecI);
            op(Opcode::LoadI);
            break;
        case Access::PostInc:
            op(Opcode::LoadI);
            op(Opcode::IncI);
            break;
        case Access::PostDec:
            op(Opcode::LoadI);
            op(Opcode::DecI);
            break;
    }
}

// Emits no code and takes no stack word; the value only enters the local scope, so it must fold to
// a number now.
void CodeGen::constDecl(Node* n) {
    Node* name = n->link(0);
    if (!parser_.fold(n->link(1))) throw ParseError("%d: 定数の定義に失敗しました", name->line);
    parser_.addLocalConst(name, n->link(1)->value);
}

// A local is the very stack word its initialiser leaves behind, so the number of words pushed here
// has to match the size given to addLocalVar(). Without an initialiser each element gets a zero.
void CodeGen::varDecl(Node* n) {
    Node* name = n->link(0);
    Node* init = n->link(1);
    Node* type = n->link(2);
    Node* sizeExpr = n->link(3);
    int size = 1;
    if (sizeExpr != nullptr) {
        if (!parser_.fold(sizeExpr)) {
            throw ParseError("%d: 配列数を数値にできませんでした", sizeExpr->line);
        }
        // Sizes are 22.10 fixed point and lose their fraction: 2.5 is raw 2560 and gives 2, while
        // 0.5 gives 0 and is refused.
        size = sizeExpr->value >> fxm::kFracBits;
        if (size < 1) throw ParseError("%d: 配列数が不正です", sizeExpr->line);
    }
    parser_.addLocalVar(name, size, type != nullptr ? type->name : nullptr);
    if (init != nullptr) {
        // A size above 1 comes only from a size expression, so sizeExpr is not null here.
        if (size > 1) throw ParseError("%d: 配列は初期化できません", sizeExpr->line);
        foldAndGenerate(init);
        return;
    }
    for (int i = 0; i < size; ++i) push(0);
}

// Emits nothing, because the caller has already pushed the arguments; this gives names to those
// words in the same order.
void CodeGen::paramList(Node* n) {
    for (; n != nullptr; n = n->link(2)) {
        const Node* type = n->link(1);
        parser_.addLocalVar(n->link(0), 1, type != nullptr ? type->name : nullptr);
    }
}

void CodeGen::ifStatement(Node* n) {
    foldAndGenerate(n->link(0));
    const int32_t toElse = jumpForward(Opcode::Jz);
    subStatement(n->link(1));
    if (n->link(2) == nullptr) {
        patchTo(toElse, out_.position(), n->line);
        return;
    }
    const int32_t toEnd = jumpForward(Opcode::Jmp);
    // Patched after the jump that closes the then branch is written, so a false condition lands
    // behind it, on the else branch.
    patchTo(toElse, out_.position(), n->line);
    subStatement(n->link(2));
    patchTo(toEnd, out_.position(), n->line);
}

void CodeGen::whileStatement(Node* n) {
    parser_.fold(n->link(0));
    parser_.pushLoop();
    const int32_t top = out_.position();
    generate(n->link(0));
    const int32_t toEnd = jumpForward(Opcode::Jz);
    subStatement(n->link(1));
    const int32_t again = out_.position();
    // The body has recorded its exits by now. continue lands on the jump back, which leads to the
    // test again; break lands behind it.
    for (int32_t site : parser_.innermostLoop()->continueSites) patchTo(site, again, n->line);
    jumpBack(top, n->line);
    const int32_t end = out_.position();
    patchTo(toEnd, end, n->line);
    for (int32_t site : parser_.innermostLoop()->breakSites) patchTo(site, end, n->line);
    parser_.popLoop();
}

void CodeGen::forStatement(Node* n) {
    Node* init = n->link(0);
    const bool declares = init != nullptr && init->kind == NodeKind::VarDecl;
    parser_.fold(init);
    parser_.fold(n->link(1));
    parser_.fold(n->link(2));
    parser_.pushLoop();
    if (declares) {
        parser_.openBlock();
        generate(init);
        // The loop variable belongs to the loop, not to its body: break and continue keep its word
        // and drop only what the body declared. The code after end removes it.
        parser_.innermostLoop()->baseWords = parser_.localWords();
    } else {
        generate(init);
        op(Opcode::Pop);
    }
    const int32_t top = out_.position();
    generate(n->link(1));
    const int32_t toEnd = jumpForward(Opcode::Jz);
    subStatement(n->link(3));
    // continue has to land before the step, or the loop variable would not advance.
    const int32_t again = out_.position();
    for (int32_t site : parser_.innermostLoop()->continueSites) patchTo(site, again, n->line);
    generate(n->link(2));
    // The step leaves a value like other expressions; without this pop the stack would grow with
    // each round.
    op(Opcode::Pop);
    jumpBack(top, n->line);
    const int32_t end = out_.position();
    patchTo(toEnd, end, n->line);
    for (int32_t site : parser_.innermostLoop()->breakSites) patchTo(site, end, n->line);
    parser_.popLoop();
    if (declares) {
        const int words = parser_.closeBlock();
        if (words == 1) {
            op(Opcode::Pop);
        } else {
            op16(Opcode::Drop, words);
        }
    }
}

// break and continue first drop the words of the blocks they leave.
void CodeGen::loopExit(Node* n) {
    LoopScope* loop = parser_.innermostLoop();
    if (loop == nullptr) throw ParseError("%d: ループの外でbreak/continueは使えません", n->line);
    // With 3 words at the loop's base and 5 now, DROP 2 is emitted. The scope itself stays open,
    // since the code after the jump is still compiled inside these blocks.
    const int extra = parser_.localWords() - loop->baseWords;
    if (extra > 0) op16(Opcode::Drop, extra);
    const int32_t site = jumpForward(Opcode::Jmp);
    auto& sites = n->kind == NodeKind::Continue ? loop->continueSites : loop->breakSites;
    sites.push_back(site);
}

// The result goes to frame slot 0, the word call() pushes first as 0, so a bare return leaves 0
// there.
void CodeGen::returnStatement(Node* n) {
    if (n->link(0) != nullptr) {
        generate(n->link(0));
        op16(Opcode::Store, 0);
    }
    op(Opcode::Ret);
}

// For a script function the stack receives a result word, the object, two more header words and
// the arguments, which become the callee's first locals. A native gets the same without the two
// extra words.
void CodeGen::call(Node* n) {
    const Node* name = n->link(0);
    Node* args = n->link(1);
    Node* object = n->link(2);
    push(0);
    const Scope* type = nullptr;
    if (object != nullptr) {
        generate(object);
        const VarInfo* v = object->var;
        const char* varName = object->link(0)->name;
        if (v->typeName.empty()) {
            throw ParseError("%d: 変数%sは弾タイプではありません", object->line, varName);
        }
        if (v->typeName != "std") {
            type = parser_.findBullet(v->typeName);
            if (type == nullptr) {
                throw ParseError("%d: 変数%sのタイプ%sは存在しません", object->line, varName,
                                 v->typeName.c_str());
            }
        }
    } else {
        // Without an object the call passes on the caller's own, from frame slot 1.
        op16(Opcode::Load, 1);
    }
    const int count = countArgs(args);
    int argCount = 0;
    const int native = parser_.findNative(name->name, &argCount);
    // Natives are tried first, so a script function of the same name is not reached from here.
    if (native >= 0) {
        if (count != argCount) {
            throw ParseError("%d: 関数%sと引数の数が一致しません", name->line, name->name);
        }
        generate(args);
        op16(Opcode::CallN, native);
        // The count includes the object: two arguments give 3.
        out_.emit8(static_cast<uint8_t>(count + 1));
        return;
    }
    push(0);
    push(0);
    const FuncInfo* f = parser_.findFunc(type, name->name);
    if (f == nullptr) throw ParseError("%d: %sは関数ではありません", name->line, name->name);
    if (f->paramCount != count) {
        throw ParseError("%d: 関数%sと引数の数が一致しません", name->line, name->name);
    }
    generate(args);
    op16(Opcode::Call, f->index);
}

// The arguments are those of the type's Action function, which must exist and match in number. The
// option value is pushed below them, taken from the script or else from the type, where a negative
// option means there is no default.
void CodeGen::newObject(Node* n) {
    const Node* name = n->link(0);
    Node* option = n->link(1);
    Node* args = n->link(2);
    const Scope* type = parser_.findBullet(name->name);
    if (type == nullptr) throw ParseError("%d: %sはbulletではありません", name->line, name->name);
    const auto action = type->functions.find(std::string_view("Action"));
    if (action == type->functions.end()) {
        throw ParseError("%d: %sにfunc Actionが見つかりません", name->line, name->name);
    }
    if (action->second.paramCount != countArgs(args)) {
        throw ParseError("%d: bullet %sのfunc Actionの引数の数が一致しません", name->line,
                         name->name);
    }
    if (option != nullptr) {
        foldAndGenerate(option);
    } else {
        if (type->option < 0) throw ParseError("%d: オプション値の指定が必要です", name->line);
        push(type->option);
    }
    generate(args);
    op16(Opcode::New, type->index);
}

void CodeGen::thisValue(Node*) { op16(Opcode::Load, 1); }

void CodeGen::waitStatement(Node* n) {
    foldAndGenerate(n->link(0));
    op(Opcode::Wait);
}

// Pushes just the object and the arguments; unlike call() it reserves no result word and no
// header.
void CodeGen::task(Node* n) {
    const Node* name = n->link(0);
    Node* args = n->link(1);
    op16(Opcode::Load, 1);
    const FuncInfo* f = parser_.findFunc(nullptr, name->name);
    if (f == nullptr) throw ParseError("%d: %sは関数ではありません", name->line, name->name);
    if (f->paramCount != countArgs(args)) {
        throw ParseError("%d: 関数%sと引数の数が一致しません", name->line, name->name);
    }
    generate(args);
    op16(Opcode::Task, f->index);
}

void CodeGen::exitStatement(Node*) { op(Opcode::Exit); }

// Loops along the rest links, so a long list does not deepen the C++ recursion.
void CodeGen::statementList(Node* n) {
    for (; n != nullptr; n = n->link(1)) generate(n->link(0));
}

void CodeGen::block(Node* n) {
    parser_.openBlock();
    generate(n->link(0));
    op16(Opcode::Drop, parser_.closeBlock());
}

void CodeGen::exprStatement(Node* n) {
    foldAndGenerate(n->link(0));
    op(Opcode::Pop);
}

void CodeGen::argList(Node* n) {
    for (; n != nullptr; n = n->link(1)) foldAndGenerate(n->link(0));
}

// The value is generated first so that an index inside it cannot disturb the address taken for the
// target. STORE leaves the value on the stack as the result of the assignment, for exprStatement()
// to pop.
void CodeGen::assign(Node* n) {
    checkAssignable(n->link(0), n->line);
    generate(n->link(1));
    identifier(n->link(0), Access::Store);
}

void CodeGen::unary(Node* n) {
    switch (n->kind) {
        case NodeKind::Not:
            generate(n->link(0));
            op(Opcode::Not);
            break;
        case NodeKind::Negate:
            // -x is computed as 0 - x, so the 0 has to go on the stack before the operand.
            push(0);
            generate(n->link(0));
            op(Opcode::Sub);
            break;
        default:
            generate(n->link(0));
            break;
    }
}

// kOps follows the NodeKind order from Or to Mod, so the offset from Or picks the opcode: Add lies
// 8 places on and gives Opcode::Add. Both sides are generated in full, so And and Or do not skip
// the right one.
void CodeGen::binary(Node* n) {
    static constexpr Opcode kOps[] = {
        Opcode::Or, Opcode::And, Opcode::Eq,  Opcode::Ne,  Opcode::Lt,  Opcode::Le, Opcode::Gt,
        Opcode::Ge, Opcode::Add, Opcode::Sub, Opcode::Mul, Opcode::Div, Opcode::Mod};
    generate(n->link(0));
    generate(n->link(1));
    op(kOps[static_cast<int>(n->kind) - static_cast<int>(NodeKind::Or)]);
}

// The postfix form keeps its operand in link 0, the prefix form in link 1 with link 0 null.
void CodeGen::step(Node* n) {
    const bool prefix = n->link(0) == nullptr;
    Node* operand = prefix ? n->link(1) : n->link(0);
    checkAssignable(operand, n->line);
    const bool up = n->kind == NodeKind::Increment;
    identifier(operand, prefix ? (up ? Access::PreInc : Access::PreDec)
                               : (up ? Access::PostInc : Access::PostDec));
}

void CodeGen::number(Node* n) { push(n->value); }

void CodeGen::identifierValue(Node* n) { identifier(n, Access::Load); }

void CodeGen::nameNode(Node*) {}

}  // namespace Rindel
