// Where loaders take their file bytes from: the data archive in the game, files held in memory
// in tests and tools. A loader is handed one and never reaches for a global.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class IFileSource {
public:
    virtual ~IFileSource();
    // The whole file into out (replacing it); false for a missing or unreadable file, out then
    // empty.
    virtual bool load(const char* name, std::vector<uint8_t>& out) = 0;
};

// Files kept in memory by name.
class MemoryFileSource final : public IFileSource {
public:
    void put(const std::string& name, std::vector<uint8_t> bytes);
    bool load(const char* name, std::vector<uint8_t>& out) override;

private:
    std::map<std::string, std::vector<uint8_t>> files;
};
