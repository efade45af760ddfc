/*
 * Looks a source up by path and hands out a copy of its text.
 */
#include "script/compiler/memory_source_provider.h"

namespace Rindel {

bool MemorySourceProvider::read(const std::string& path, std::string* text) {
    const auto it = files_.find(path);
    if (it == files_.end()) return false;
    *text = it->second;
    return true;
}

}  // namespace Rindel
