// Sources held in memory, by exact path.
#pragma once

#include <map>
#include <string>

#include "script/compiler/i_source_provider.h"

namespace Rindel {

class MemorySourceProvider final : public ISourceProvider {
public:
    void set(const std::string& path, std::string text) { files_[path] = std::move(text); }
    void clear() { files_.clear(); }
    bool read(const std::string& path, std::string* text) override;

private:
    std::map<std::string, std::string> files_;
};

}  // namespace Rindel
