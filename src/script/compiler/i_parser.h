// The script compiler as tools see it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Rindel {

class IParser {
public:
    virtual ~IParser() = default;
    // Compiles every added file (and what they import) into out. Returns the image size, 0 when
    // it does not fit in capacity, -1 on an error whose message then starts out.
    virtual int compile(uint8_t* out, size_t capacity) = 0;
    // Adds a root file (relative to the importing file while parsing); -1 when already listed.
    virtual int addFile(const char* path) = 0;
};

}  // namespace Rindel
