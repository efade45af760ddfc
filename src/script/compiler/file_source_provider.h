// Sources from the file system.
#pragma once

#include "script/compiler/i_source_provider.h"

namespace Rindel {

// Regular files only: a folder or an unreadable file fails instead of reading as empty.
class FileSourceProvider final : public ISourceProvider {
public:
    bool read(const std::string& path, std::string* text) override;
};

}  // namespace Rindel
