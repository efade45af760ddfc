// Where the compiler reads its source files from: the file system, or memory in tests and fuzzing.
#pragma once

#include <map>
#include <string>

namespace Rindel {

class ISourceProvider {
public:
    virtual ~ISourceProvider() = default;
    // The whole file as bytes; false when it cannot be read completely.
    virtual bool read(const std::string& path, std::string* text) = 0;
};

// Regular files only: a folder or an unreadable file fails instead of reading as empty.
class FileSourceProvider final : public ISourceProvider {
public:
    bool read(const std::string& path, std::string* text) override;
};

class MemorySourceProvider final : public ISourceProvider {
public:
    void set(const std::string& path, std::string text) { files_[path] = std::move(text); }
    bool read(const std::string& path, std::string* text) override;

private:
    std::map<std::string, std::string> files_;
};

}  // namespace Rindel
