// Compiles in-memory sources for the compiler's tests and picks images apart.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "script/compiler/memory_source_provider.h"
#include "script/compiler/parser.h"
#include "script/script_image.h"

namespace compiler_test {

struct Result {
    int size = 0;
    std::vector<uint8_t> image;  // the image bytes when size > 0
    std::string message;         // the error text when size is -1
};

using Files = std::vector<std::pair<std::string, std::string>>;

// The first file is the root; the others are there to be imported.
inline Result compileFiles(const Files& files, size_t capacity = Rindel::kMaxImageSize) {
    Rindel::MemorySourceProvider sources;
    for (const auto& [path, text] : files) sources.set(path, text);
    Rindel::Parser parser(&sources);
    if (!files.empty()) parser.addFile(files.front().first.c_str());
    std::vector<uint8_t> out(capacity + 1, 0xEE);  // one guard byte past the capacity
    Result r;
    r.size = parser.compile(out.data(), capacity);
    if (out[capacity] != 0xEE) r.message = "wrote past the capacity";
    if (r.size > 0) r.image.assign(out.begin(), out.begin() + r.size);
    if (r.size < 0) r.message = reinterpret_cast<const char*>(out.data());
    return r;
}

inline Result compileSource(const std::string& source) {
    return compileFiles({{"main.rds", source}});
}

inline int32_t s32(const std::vector<uint8_t>& image, int32_t at) {
    return Rindel::readS32(image.data() + at);
}

inline int typeCount(const std::vector<uint8_t>& image) { return Rindel::readS16(image.data()); }

inline int funcCount(const std::vector<uint8_t>& image) {
    return Rindel::readS16(image.data() + Rindel::funcCountOffset(typeCount(image)));
}

inline Rindel::FuncEntry funcEntry(const std::vector<uint8_t>& image, int i) {
    const int32_t at = Rindel::funcEntryOffset(typeCount(image), i);
    return {s32(image, at), s32(image, at + 4)};
}

inline Rindel::BulletTypeRecord typeRecord(const std::vector<uint8_t>& image, int i) {
    Rindel::BulletTypeRecord r;
    const int32_t at = Rindel::typeRecordOffset(i);
    for (int k = 0; k < Rindel::kTypeNameSize; ++k)
        r.name[static_cast<size_t>(k)] = static_cast<char>(image[static_cast<size_t>(at + k)]);
    r.varInitOffset = s32(image, at + 32);
    r.varCount = s32(image, at + 36);
    r.finalFunc = s32(image, at + 40);
    r.actionFunc = s32(image, at + 44);
    return r;
}

// Code of function i up to the start of the next piece of the code area (or the end).
inline std::vector<uint8_t> funcCode(const std::vector<uint8_t>& image, int i) {
    const int32_t start = funcEntry(image, i).codeOffset;
    int32_t end = static_cast<int32_t>(image.size());
    for (int k = 0; k < funcCount(image); ++k) {
        const int32_t o = funcEntry(image, k).codeOffset;
        if (o > start && o < end) end = o;
    }
    for (int k = 0; k < typeCount(image); ++k) {
        const int32_t o = typeRecord(image, k).varInitOffset;
        if (o > start && o < end) end = o;
    }
    return {image.begin() + start, image.begin() + end};
}

// Hex bytes, for readable comparisons: "01 04 00 22".
inline std::string hex(const std::vector<uint8_t>& bytes) {
    static const char* kDigits = "0123456789ABCDEF";
    std::string s;
    for (uint8_t b : bytes) {
        if (!s.empty()) s += ' ';
        s += kDigits[b >> 4];
        s += kDigits[b & 15];
    }
    return s;
}

}  // namespace compiler_test
