// Where the compiler reads its source files from: the file system, or memory in tests and fuzzing.
#pragma once

#include <string>

namespace Rindel {

class ISourceProvider {
public:
    virtual ~ISourceProvider() = default;
    // The whole file as bytes; false when it cannot be read completely.
    virtual bool read(const std::string& path, std::string* text) = 0;
};

}  // namespace Rindel
