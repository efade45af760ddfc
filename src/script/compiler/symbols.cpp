// Declarations made while parsing, lookups, the local scope and its blocks.
#include <cstdint>

#include "core/fixed_math.h"
#include "script/compiler/parse_error.h"
#include "script/compiler/parser.h"
#include "script/natives.h"
#include "script/script_image.h"

namespace Rindel {

namespace {

// Counts and indices travel as signed 16-bit words in images.
constexpr int kMaxIndexed = INT16_MAX;

}  // namespace

// The imported file goes to parseFile at once rather than into a queue. A negative result from
// addFile parses nothing.
void Parser::declareImport(const std::string& path) {
    const int i = addFile(path.c_str());
    if (i >= 0) parseFile(i);
}

// Consumes expr: once folded its node goes back to the pool, so a caller must not touch it again,
// and the value is copied out first. A null or non-constant expr throws with the caller's failure
// text.
int32_t Parser::foldedValue(Node* expr, const char* failure, int line) {
    if (!fold(expr)) throw ParseError("%d: %s", line, failure);
    const int32_t v = expr->value;
    freeNode(expr);
    return v;
}

void Parser::declareConst(Node* name, Node* value, int line) {
    const int32_t v = foldedValue(value, "const定数を数値にできませんでした", line);
    Scope& scope = currentType_ != nullptr ? *currentType_ : global_;
    scope.constants.emplace(name->name, v);  // a repeated name keeps its first value
    freeNode(name);
}

void Parser::beginBullet(Node* name, Node* option, int line) {
    if (types_.count(std::string_view(name->name)) != 0) {
        throw ParseError("%d: そのbullet名はすでに存在します", line);
    }
    if (typeCounter_ >= kMaxIndexed) throw ParseError("%d: bullet/funcの数が多すぎます", line);
    // The option is folded before the type is entered and before currentType_ moves, so constants
    // declared inside this bullet cannot appear in it. Without an option the value stays -1.
    int32_t defaultOption = -1;
    if (option != nullptr) {
        defaultOption =
            foldedValue(option, "デフォルトのオプション値を数値にできませんでした", line);
    }
    Scope& type = types_[name->name];
    type.name = name->name;
    type.index = typeCounter_++;
    type.option = defaultOption;
    // A std::map never moves its elements, so this pointer stays valid as more types are added.
    // Pushing in step with typeCounter_ keeps each type at position type.index.
    typesByIndex_.push_back(&type);
    currentType_ = &type;
    freeNode(name);
}

// Without a size expression the variable is a scalar of one word. The shift drops the fraction, so
// 2.5 gives 2 elements, while 0.5 gives 0 and is refused.
int Parser::arraySize(Node* sizeExpr, int line) {
    if (sizeExpr == nullptr) return 1;
    const int32_t raw = foldedValue(sizeExpr, "配列数を数値にできませんでした", line);
    const int size = raw >> fxm::kFracBits;
    if (size < 1) throw ParseError("%d: 配列数が不正です", line);
    return size;
}

// decl holds the name in link 0, the initial value in link 1, the type name in link 2 and the
// array size in link 3; all but the name may be null. A bullet must be open, since currentType_ is
// dereferenced here.
void Parser::declareMemberVar(Node* decl, int line) {
    Node* name = decl->link(0);
    const int size = arraySize(decl->link(3), line);
    int32_t init = 0;
    if (decl->link(1) != nullptr) {
        init = foldedValue(decl->link(1), "変数の初期値を数値にできませんでした", line);
    }
    Scope& type = *currentType_;
    // Offsets follow declaration order: after a scalar and an array of 3, the next variable starts
    // at word 4. A total of exactly kMemberWords still fits.
    if (type.wordCount + size > kMemberWords) {
        throw ParseError("%d: bullet %sのメンバ変数が64語を超えています", line, type.name.c_str());
    }
    VarInfo v;
    v.offset = type.wordCount;
    v.size = size;
    v.init = init;
    if (decl->link(2) != nullptr) {
        v.typeName = decl->link(2)->name;
        freeNode(decl->link(2));
    }
    type.wordCount += size;
    type.variables.emplace(name->name, std::move(v));  // a repeated name keeps the first
    freeNode(name);
    freeNode(decl);
}

// Only the name node is freed. The FuncInfo keeps pointers to params and body, so those nodes must
// stay allocated until generate has used them.
void Parser::declareFunc(Node* name, Node* params, Node* body, int line) {
    Scope& scope = currentType_ != nullptr ? *currentType_ : global_;
    if (scope.functions.count(std::string_view(name->name)) != 0) {
        throw ParseError("%d: 関数%sはすでに定義されています", line, name->name);
    }
    if (funcCounter_ >= kMaxIndexed) throw ParseError("%d: bullet/funcの数が多すぎます", line);
    FuncInfo f;
    for (const Node* p = params; p != nullptr; p = p->link(2)) ++f.paramCount;
    // the machine refuses an image with a function whose parameters overfill a thread's stack
    if (f.paramCount > kMaxParams) {
        throw ParseError("%d: 関数%sの引数が多すぎます", line, name->name);
    }
    // One counter numbers the functions of every bullet and the global scope, so an index is
    // unique across scopes while a name is unique only within its own.
    f.index = funcCounter_++;
    f.params = params;
    f.body = body;
    f.file = currentFile_;
    scope.functions.emplace(name->name, f);
    freeNode(name);
}

Scope* Parser::findBullet(std::string_view name) {
    const auto it = types_.find(name);
    return it == types_.end() ? nullptr : &it->second;
}

const VarInfo* Parser::findLocalVar(std::string_view name) const {
    const auto it = local_.variables.find(name);
    return it == local_.variables.end() ? nullptr : &it->second;
}

const VarInfo* Parser::findMemberVar(std::string_view name) const {
    if (currentType_ == nullptr) return nullptr;
    const auto it = currentType_->variables.find(name);
    return it == currentType_->variables.end() ? nullptr : &it->second;
}

// The innermost scope wins: a local constant hides one of the current bullet, which hides a global
// one. On a miss *value is left as it was.
bool Parser::findConst(std::string_view name, int32_t* value) const {
    // The cast gives all three pointers the same type, which the braced list needs to deduce its
    // element type.
    for (const Scope* s : {&local_, static_cast<const Scope*>(currentType_), &global_}) {
        if (s == nullptr) continue;
        const auto it = s->constants.find(name);
        if (it != s->constants.end()) {
            *value = it->second;
            return true;
        }
    }
    return false;
}

// A given type is searched first, but a name it lacks still falls back to the current bullet and
// then to the global functions. Pass null to start at the current bullet.
const FuncInfo* Parser::findFunc(const Scope* type, std::string_view name) const {
    for (const Scope* s : {type, static_cast<const Scope*>(currentType_), &global_}) {
        if (s == nullptr) continue;
        const auto it = s->functions.find(name);
        if (it != s->functions.end()) return &it->second;
    }
    return nullptr;
}

// *argCount is written only when the name is found.
int Parser::findNative(std::string_view name, int* argCount) const {
    const auto it = natives_.find(name);
    if (it == natives_.end()) return -1;
    *argCount = nativeArgCount(it->second);
    return it->second;
}

// The name must be new among all locals still in scope, so an inner block cannot shadow an outer
// one. The returned reference points into the map and dies when closeBlock erases the variable.
const VarInfo& Parser::addLocalVar(const Node* name, int size, const char* typeName) {
    const std::string_view key(name->name);
    if (local_.variables.count(key) != 0 || local_.constants.count(key) != 0) {
        throw ParseError("%d: %sはすでに定義されています", name->line, name->name);
    }
    // Summed in 64 bits, so a very large size cannot overflow before the comparison.
    if (int64_t{local_.wordCount} + size + kFrameHeaderWords > kMaxIndexed) {
        throw ParseError("%d: %sの位置が16ビットを超えています", name->line, name->name);
    }
    VarInfo v;
    v.offset = local_.wordCount;
    v.size = size;
    v.typeName = typeName != nullptr ? typeName : "";
    local_.wordCount += size;
    // With no block open the name is not recorded, and closeBlock will not remove it.
    if (!blockCounts_.empty()) {
        blockNames_.emplace_back(key);
        ++blockCounts_.back();
    }
    return local_.variables.emplace(key, std::move(v)).first->second;
}

// Checks both maps as addLocalVar does, so a name is in at most one of them; closeBlock relies on
// that. A constant takes up no words.
void Parser::addLocalConst(const Node* name, int32_t value) {
    const std::string_view key(name->name);
    if (local_.variables.count(key) != 0 || local_.constants.count(key) != 0) {
        throw ParseError("%d: %sはすでに定義されています", name->line, name->name);
    }
    local_.constants.emplace(key, value);
    if (!blockCounts_.empty()) {
        blockNames_.emplace_back(key);
        ++blockCounts_.back();
    }
}

// Removes the names of the innermost block, newest first, and returns the words they held: a
// scalar, an array of 3 and a constant give 4. Needs a matching openBlock, as blockCounts_ must
// not be empty.
int Parser::closeBlock() {
    int words = 0;
    for (int k = blockCounts_.back(); k > 0; --k) {
        const std::string& name = blockNames_.back();
        const auto v = local_.variables.find(name);
        if (v != local_.variables.end()) {
            words += v->second.size;
            local_.wordCount -= v->second.size;
            local_.variables.erase(v);
        } else {
            local_.constants.erase(name);
        }
        // Popped last, because name refers to this very element.
        blockNames_.pop_back();
    }
    blockCounts_.pop_back();
    return words;
}

void Parser::pushLoop() {
    loops_.emplace_back();
    loops_.back().baseWords = local_.wordCount;
}

// Folding: operands first, both always, so that x + N still folds its right side.
bool Parser::fold(Node* n) {
    // A folded node is rewritten in place, so links to it from its parent stay valid, and its
    // operands go back to the pool.
    if (n == nullptr) return false;
    switch (n->kind) {
        case NodeKind::Number:
            return true;
        case NodeKind::Identifier: {
            int32_t v = 0;
            if (!findConst(n->link(0)->name, &v)) return false;
            freeNode(n->link(0));
            n->kind = NodeKind::Number;
            n->value = v;
            return true;
        }
        case NodeKind::Not:
        case NodeKind::Plus:
        case NodeKind::Negate: {
            Node* a = n->link(0);
            if (!fold(a)) return false;
            const int32_t v = a->value;
            freeNode(a);
            // Saved because n->kind is overwritten before the choice below reads it.
            const NodeKind kind = n->kind;
            n->kind = NodeKind::Number;
            n->value = kind == NodeKind::Not      ? (v == 0 ? 1 : 0)
                       : kind == NodeKind::Negate ? fxm::neg(v)
                                                  : v;
            return true;
        }
        case NodeKind::Add:
        case NodeKind::Sub:
        case NodeKind::Mul:
        case NodeKind::Div: {
            Node* a = n->link(0);
            Node* b = n->link(1);
            const bool left = fold(a);
            const bool right = fold(b);
            // A side that did fold stays folded: x + 2 * 3 becomes x + 6, though the sum itself is
            // not constant and the result is false.
            if (!left || !right) return false;
            int32_t v = 0;
            switch (n->kind) {
                case NodeKind::Add:
                    v = fxm::add(a->value, b->value);
                    break;
                case NodeKind::Sub:
                    v = fxm::sub(a->value, b->value);
                    break;
                case NodeKind::Mul:
                    v = fxm::mul(a->value, b->value);
                    break;
                default:
                    // Both sides are constant here, so the divisor is known and is tested before
                    // fxm::div sees it.
                    if (b->value == 0) throw ParseError("%d: 0で除算しています", n->line);
                    v = fxm::div(a->value, b->value);
                    break;
            }
            freeNode(a);
            freeNode(b);
            n->kind = NodeKind::Number;
            n->value = v;
            return true;
        }
        // The target is checked but never folded. A compound assignment links the same target node
        // into its right side, so folding that side would turn the target into a Number if its
        // name were a constant; the throw rules this out.
        case NodeKind::Assign: {
            const Node* target = n->link(0);
            int32_t unused = 0;
            if (target->kind != NodeKind::Identifier || findConst(target->link(0)->name, &unused)) {
                const char* name =
                    target->kind == NodeKind::Identifier ? target->link(0)->name : "";
                throw ParseError("%d: %sには代入できません", n->line, name);
            }
            fold(n->link(1));
            return false;
        }
        // Only the operands are folded; the operator stays in the tree. An expression such as 7 %
        // 2 therefore does not count as constant, and foldedValue throws on it.
        case NodeKind::Or:
        case NodeKind::And:
        case NodeKind::Eq:
        case NodeKind::Ne:
        case NodeKind::Lt:
        case NodeKind::Le:
        case NodeKind::Gt:
        case NodeKind::Ge:
        case NodeKind::Mod:
            fold(n->link(0));
            fold(n->link(1));
            return false;
        default:
            return false;
    }
}

}  // namespace Rindel
