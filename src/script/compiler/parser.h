// The bullet-script compiler: source files and imports, symbol tables, node pool, image writer.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "script/compiler/file_source_provider.h"
#include "script/compiler/i_parser.h"
#include "script/compiler/node.h"
#include "script/compiler/scope.h"

namespace Rindel {

class ImageWriter;

class Parser final : public IParser {
public:
    static constexpr int kNodeCount = 16384;

    // Reads sources through provider (not owned), or from the file system when null.
    explicit Parser(ISourceProvider* provider = nullptr);
    ~Parser() override;
    Parser(const Parser&) = delete;
    Parser& operator=(const Parser&) = delete;

    int compile(uint8_t* out, size_t capacity) override;
    int addFile(const char* path) override;

    // Nodes. An empty pool throws.
    Node* newNode(NodeKind kind, int line, Node* a = nullptr, Node* b = nullptr, Node* c = nullptr,
                  Node* d = nullptr);
    Node* newBinary(NodeKind kind, Node* left, Node* right, int line);
    Node* newName(const char* text, int line);
    Node* newNumber(int32_t raw, int line);
    // a op= b: Assign(a, op(a, b)) with the one target node linked twice.
    Node* newCompoundAssign(NodeKind op, Node* target, Node* value, int line);
    void freeNode(Node* n);
    int freeNodeCount() const;

    // Declarations made while parsing, in source order.
    void declareImport(const std::string& path);
    void declareConst(Node* name, Node* value, int line);
    void beginBullet(Node* name, Node* option, int line);
    void endBullet() { currentType_ = nullptr; }
    void declareMemberVar(Node* decl, int line);
    void declareFunc(Node* name, Node* params, Node* body, int line);

    // Folds a constant expression in place; true when it is now a Number.
    bool fold(Node* n);

    // Lookups.
    Scope* findBullet(std::string_view name);
    const VarInfo* findLocalVar(std::string_view name) const;
    const VarInfo* findMemberVar(std::string_view name) const;
    bool findConst(std::string_view name, int32_t* value) const;
    const FuncInfo* findFunc(const Scope* type, std::string_view name) const;
    // Native number, or -1; argCount gets its argument count.
    int findNative(std::string_view name, int* argCount) const;
    Scope* currentType() const { return currentType_; }

    // Locals of the function being generated.
    const VarInfo& addLocalVar(const Node* name, int size, const char* typeName);
    void addLocalConst(const Node* name, int32_t value);
    int localWords() const { return local_.wordCount; }
    void openBlock() { blockCounts_.push_back(0); }
    int closeBlock();
    void pushLoop();
    void popLoop() { loops_.pop_back(); }
    LoopScope* innermostLoop() { return loops_.empty() ? nullptr : &loops_.back(); }

    const std::string& filePath(int file) const { return files_[static_cast<size_t>(file)].path; }

private:
    struct SourceFile {
        std::string path;
        bool parsed = false;
    };

    void reset();
    void parseFile(int i);
    int writeImage(uint8_t* out, size_t capacity);
    void writeFunction(ImageWriter& w, const FuncInfo& f, bool member);
    int32_t foldedValue(Node* expr, const char* failure, int line);
    int arraySize(Node* sizeExpr, int line);
    void noteFunction(int line);

    ISourceProvider* provider_;
    std::unique_ptr<FileSourceProvider> fileProvider_;
    std::vector<SourceFile> files_;
    int currentFile_ = -1;

    std::map<std::string_view, int, std::less<>> natives_;
    std::map<std::string, Scope, std::less<>> types_;
    std::vector<Scope*> typesByIndex_;
    Scope* currentType_ = nullptr;
    Scope local_;
    Scope global_;
    std::vector<std::string> blockNames_;
    std::vector<int> blockCounts_;
    std::vector<LoopScope> loops_;
    int typeCounter_ = 0;
    int funcCounter_ = 0;

    std::vector<Node> nodes_;
    Node* freeList_ = nullptr;  // freed nodes, most recent first
    int untouched_ = 0;         // nodes from here on were never handed out since the reset
    int freeCount_ = 0;
};

}  // namespace Rindel
