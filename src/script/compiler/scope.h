// Symbol-table records of the compiler: one Scope per bullet type, one global, one local.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Rindel {

struct Node;
class CodeGen;

struct VarInfo {
    int offset = 0;  // word offset inside its scope
    int size = 1;    // words; 1 for a scalar
    int32_t init = 0;
    std::string typeName;  // empty without a type annotation
};

struct FuncInfo {
    int index = 0;
    Node* params = nullptr;  // ParamList or null
    Node* body = nullptr;    // StatementList or null
    int paramCount = 0;
    int file = -1;  // the declaring source file, for messages

    // Parameters, then the body, at the writer's position; the caller appends RET.
    void generate(CodeGen& gen) const;
};

// Pending jump operands of one open loop; baseWords is the local word count its body starts at.
struct LoopScope {
    std::vector<int32_t> continueSites;
    std::vector<int32_t> breakSites;
    int baseWords = 0;
};

// Names compare byte-wise; the image writer relies on that order.
struct Scope {
    std::string name;
    int index = 0;
    int32_t option = -1;  // default option of a type (raw), negative for none
    std::map<std::string, FuncInfo, std::less<>> functions;
    std::map<std::string, int32_t, std::less<>> constants;
    std::map<std::string, VarInfo, std::less<>> variables;
    int wordCount = 0;

    void clear() {
        functions.clear();
        constants.clear();
        variables.clear();
        wordCount = 0;
    }
};

}  // namespace Rindel
