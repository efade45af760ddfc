/*
 * Drives a compile from source files to a finished image. compile() resets the state, has
 * parseFile() run the grammar over the listed files, which fills the type and function tables, and
 * then lets writeImage() generate code function by function. Syntax trees are built from one fixed
 * pool of nodes, and parsing can add further files through addFile(). Errors travel up to
 * compile() as ParseError and gain the file name on the way.
 */
#include "script/compiler/parser.h"

#include <cstring>
#include <sstream>

#include "script/compiler/code_gen.h"
#include "script/compiler/parse_error.h"
#include "script/compiler/rindel_scanner.h"
#include "script/natives.h"
#include "script/opcodes.h"
#include "script/script_image.h"

namespace Rindel {

void yyparse(Parser& compiler, Scanner& scanner);

Parser::Parser(ISourceProvider* provider) : provider_(provider), nodes_(kNodeCount) {
    // Without a provider the file system is used; fileProvider_ then owns the object that
    // provider_ points at.
    if (provider_ == nullptr) {
        fileProvider_ = std::make_unique<FileSourceProvider>();
        provider_ = fileProvider_.get();
    }
    for (int i = 0; i < kNativeCount; ++i)
        natives_.emplace(kNativeTable[static_cast<size_t>(i)].name, i);
    reset();
}

Parser::~Parser() = default;

// Freed nodes are used before the untouched tail of the pool. Setting links also clears the union,
// which newName() and newNumber() then overwrite with their own member.
Node* Parser::newNode(NodeKind kind, int line, Node* a, Node* b, Node* c, Node* d) {
    Node* n = freeList_;
    if (n != nullptr) {
        freeList_ = n->nextFree;
    } else if (untouched_ < kNodeCount) {
        n = &nodes_[static_cast<size_t>(untouched_++)];
    } else {
        throw ParseError("最大ノード数をオーバーしました");
    }
    --freeCount_;
    n->nextFree = nullptr;
    n->kind = kind;
    n->line = line;
    n->links = {a, b, c, d, nullptr, nullptr, nullptr, nullptr};
    n->var = nullptr;
    return n;
}

Node* Parser::newBinary(NodeKind kind, Node* left, Node* right, int line) {
    return newNode(kind, line, left, right);
}

Node* Parser::newName(const char* text, int line) {
    Node* n = newNode(NodeKind::Name, line);
    // Names over 31 bytes are cut; strncpy() then writes no terminator, so the next line sets it.
    std::strncpy(n->name, text, kMaxNameLength);
    n->name[kMaxNameLength] = '\0';
    return n;
}

Node* Parser::newNumber(int32_t raw, int line) {
    Node* n = newNode(NodeKind::Number, line);
    n->value = raw;
    return n;
}

// Turns a += b into a = a + b. Both uses share the one target node, so it must be freed only once.
Node* Parser::newCompoundAssign(NodeKind op, Node* target, Node* value, int line) {
    return newNode(NodeKind::Assign, line, target, newBinary(op, target, value, line));
}

// Releases this node alone; its links are not followed.
void Parser::freeNode(Node* n) {
    if (n == nullptr) return;
    n->nextFree = freeList_;
    freeList_ = n;
    ++freeCount_;
}

int Parser::freeNodeCount() const { return freeCount_; }

int Parser::addFile(const char* path) {
    std::string full;
    // While scripts/main is being parsed, adding sub gives scripts/sub.
    if (currentFile_ >= 0) {
        const std::string& current = files_[static_cast<size_t>(currentFile_)].path;
        const size_t slash = current.rfind('/');
        if (slash != std::string::npos) full = current.substr(0, slash + 1);
    }
    full += path;
    for (const SourceFile& f : files_) {
        // Refusing a listed path also keeps files that import each other from being added without
        // end.
        if (f.path == full) return -1;
    }
    files_.push_back({full, false});
    return static_cast<int>(files_.size()) - 1;
}

void Parser::reset() {
    typeCounter_ = 0;
    funcCounter_ = 0;
    types_.clear();
    typesByIndex_.clear();
    local_.clear();
    global_.clear();
    blockNames_.clear();
    blockCounts_.clear();
    loops_.clear();
    currentType_ = nullptr;

    // every node free again: the untouched tail of the pool counts as free
    freeList_ = nullptr;
    untouched_ = 0;
    freeCount_ = kNodeCount;

    // std gets an Action without a body because writeImage() refuses a type that has none. The
    // names come from the pool, so this has to follow its reset.
    Node* stdName = newName("std", 0);
    beginBullet(stdName, nullptr, 0);
    Node* action = newName("Action", 0);
    declareFunc(action, nullptr, nullptr, 0);
    currentType_ = nullptr;
}

int Parser::compile(uint8_t* out, size_t capacity) {
    int result = -1;
    try {
        reset();
        // Parsing can append to files_, so the size is read again each round.
        for (size_t i = 0; i < files_.size(); ++i) {
            if (!files_[i].parsed) parseFile(static_cast<int>(i));
        }
        result = writeImage(out, capacity);
    } catch (const ParseError& e) {
        e.copyTo(reinterpret_cast<char*>(out), capacity);
        result = -1;
    }
    // Reached after success and ParseError alike. Files have to be added again for the next
    // compile, and currentFile_ needs its reset because an error inside parseFile() skips the
    // restore there.
    files_.clear();
    currentType_ = nullptr;
    currentFile_ = -1;
    return result;
}

void Parser::parseFile(int i) {
    std::string text;
    // A copy, since files_ may grow during yyparse().
    const std::string path = files_[static_cast<size_t>(i)].path;
    if (!provider_->read(path, &text)) throw ParseError("%sの読み込みに失敗しました", path.c_str());
    std::istringstream in(std::move(text));
    Scanner scanner(in, *this);
    const int remembered = currentFile_;
    currentFile_ = i;
    try {
        yyparse(*this, scanner);
    } catch (const ParseError& e) {
        throw ParseError("in \"%s\"\n%s", path.c_str(), e.what());
    }
    currentFile_ = remembered;
    files_[static_cast<size_t>(i)].parsed = true;
}

void Parser::writeFunction(ImageWriter& w, const FuncInfo& f, bool member) {
    // The entry takes the current position as the function's start, so it has to be written before
    // any of its code.
    w.writeFuncEntry(f.index, FuncEntry{w.position(), f.paramCount});
    local_.clear();
    blockNames_.clear();
    blockCounts_.clear();
    loops_.clear();
    try {
        CodeGen gen(*this, w);
        f.generate(gen);
    } catch (const ParseError& e) {
        const char* path = f.file >= 0 ? filePath(f.file).c_str() : "";
        if (member) throw ParseError("in \"%s\"\n%s", path, e.what());
        throw ParseError("in %s\n%s", path, e.what());
    }
    w.emitOp(opcodeByte(Opcode::Ret));
}

int Parser::writeImage(uint8_t* out, size_t capacity) {
    ImageWriter w(out, capacity);
    const int typeCount = typeCounter_;
    w.writeCounts(typeCount, funcCounter_);

    currentType_ = nullptr;
    for (const auto& [name, f] : global_.functions) writeFunction(w, f, false);

    for (auto& [name, type] : types_) {
        currentType_ = &type;
        BulletTypeRecord record;
        std::memcpy(record.name.data(), name.data(), std::min(name.size(), record.name.size()));
        record.finalFunc = -1;
        record.actionFunc = -1;
        // The initial words start here and the code of the type's functions follows them.
        record.varInitOffset = w.position();
        record.varCount = type.wordCount;
        // holes left by a repeated member name stay zero
        std::vector<int32_t> words(static_cast<size_t>(type.wordCount), 0);
        for (const auto& [varName, v] : type.variables) {
            // An array of 3 at offset 2 fills words 2, 3 and 4 with the same value.
            for (int k = 0; k < v.size; ++k) words[static_cast<size_t>(v.offset + k)] = v.init;
        }
        for (int32_t word : words) w.emit32(word);
        for (const auto& [funcName, f] : type.functions) {
            writeFunction(w, f, true);
            if (funcName == "Action") record.actionFunc = f.index;
            if (funcName == "Final") record.finalFunc = f.index;
        }
        // Action is required, while Final may stay at -1.
        if (record.actionFunc < 0)
            throw ParseError("func Actionがbullet %sにありません", name.c_str());
        w.writeTypeRecord(type.index, record);
    }
    currentType_ = nullptr;
    // One check at the end covers all the writes above.
    if (w.overflowed()) return 0;
    return w.size();
}

}  // namespace Rindel
