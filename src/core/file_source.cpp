/*
 * Keeps byte blocks by name and hands out copies, so a caller may change what it loaded; a later
 * put replaces an earlier one.
 */
#include "core/file_source.h"

IFileSource::~IFileSource() = default;

void MemoryFileSource::put(const std::string& name, std::vector<uint8_t> bytes) {
    files[name] = std::move(bytes);
}

bool MemoryFileSource::load(const char* name, std::vector<uint8_t>& out) {
    out.clear();
    if (!name) return false;
    const auto it = files.find(name);
    if (it == files.end()) return false;
    out = it->second;
    return true;
}
