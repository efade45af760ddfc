// Reads an INI file the way the game's settings have always been read: integer values by
// section and key, names compared without case, the first occurrence winning.
#pragma once

#include <string>
#include <string_view>
#include <vector>

class IniFile {
public:
    // A missing or unreadable file reads as empty, so every key gives its default.
    bool load(const char* path);
    void parse(std::string_view text);

    // Missing or empty value -> fallback; otherwise the leading decimal integer, which may be
    // negative; a value without digits reads as 0.
    int getInt(std::string_view section, std::string_view key, int fallback) const;

private:
    struct Entry {
        std::string section;
        std::string key;
        std::string value;
    };
    std::vector<Entry> entries;
};
