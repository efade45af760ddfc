/*
 * Turns INI text into a flat list of section, key and value entries, which getInt searches from
 * the front. load replaces the list with a file's contents, while parse on its own appends to what
 * is there. Values stay text until they are asked for as integers.
 */
#include "app/ini_file.h"

#include <cstdint>
#include <fstream>
#include <sstream>

namespace {

std::string_view trim(std::string_view s) {
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!s.empty() && space(s.front())) s.remove_prefix(1);
    while (!s.empty() && space(s.back())) s.remove_suffix(1);
    return s;
}

// Folds only the letters A to Z, so the result does not depend on the locale; other bytes must
// match exactly.
bool sameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

}  // namespace

bool IniFile::load(const char* path) {
    entries.clear();
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream text;
    text << in.rdbuf();
    parse(text.str());
    return true;
}

void IniFile::parse(std::string_view text) {
    std::string section;
    bool inSection = false;
    while (!text.empty()) {
        const size_t nl = text.find('\n');
        std::string_view line = trim(text.substr(0, nl));
        text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
        if (line.empty() || line.front() == ';') continue;
        if (line.front() == '[') {
            const size_t close = line.find(']');
            // A header without its closing bracket takes the rest of the line as its name.
            section = std::string(trim(
                line.substr(1, close == std::string_view::npos ? line.size() - 1 : close - 1)));
            inSection = true;
            continue;
        }
        const size_t eq = line.find('=');
        // Keys before the first section header are dropped, as are lines without an equals sign.
        if (!inSection || eq == std::string_view::npos) continue;
        std::string_view value = trim(line.substr(eq + 1));
        // One matching pair of quotes is removed after trimming, so blanks inside them survive.
        // The size test keeps a lone quote from counting as both ends.
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
            value.back() == value.front()) {
            value = value.substr(1, value.size() - 2);
        }
        entries.push_back({section, std::string(trim(line.substr(0, eq))), std::string(value)});
    }
}

int IniFile::getInt(std::string_view section, std::string_view key, int fallback) const {
    for (const auto& e : entries) {
        if (!sameName(e.section, section) || !sameName(e.key, key)) continue;
        std::string_view v = e.value;
        // The first match decides even when its value is empty; a later duplicate is not
        // consulted.
        if (v.empty()) return fallback;
        bool negative = false;
        if (v.front() == '-' || v.front() == '+') {
            negative = v.front() == '-';
            v.remove_prefix(1);
        }
        uint32_t n = 0;  // wraps as a 32-bit reader does
        for (char c : v) {
            if (c < '0' || c > '9') break;
            n = n * 10u + static_cast<uint32_t>(c - '0');
        }
        // Negating in unsigned arithmetic avoids signed overflow: "-12" gives 0u - 12, which
        // converts to -12, and "4294967295" comes out as -1.
        return static_cast<int>(negative ? 0u - n : n);
    }
    return fallback;
}
