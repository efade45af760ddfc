// Compiled bullet-script images: the packed little-endian layout, a validating read-only view
// for the machine and a bounded writer for the compiler.
//
//   0            s16  T, bullet-type count
//   2            48*T BulletTypeRecord (name[32], varInitOffset, varCount, finalFunc, actionFunc)
//   2+48T        s16  F, function count
//   4+48T        8*F  FuncEntry (codeOffset, paramCount)
//   4+48T+8F     code and member initial values
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace Rindel {

inline constexpr int32_t kMaxImageSize = 262144;  // the play field's image buffer
inline constexpr int kTypeNameSize = 32;
inline constexpr int kTypeRecordSize = 48;
inline constexpr int kFuncEntrySize = 8;
inline constexpr int kMemberWords = 64;      // words of one controller
inline constexpr int kStackWords = 64;       // words of one thread's stack
inline constexpr int kFrameHeaderWords = 4;  // result, self, return position, caller's fp
inline constexpr int kMaxParams = kStackWords - kFrameHeaderWords;

constexpr int32_t typeRecordOffset(int i) { return 2 + kTypeRecordSize * i; }
constexpr int32_t funcCountOffset(int typeCount) { return 2 + kTypeRecordSize * typeCount; }
constexpr int32_t funcEntryOffset(int typeCount, int i) {
    return 4 + kTypeRecordSize * typeCount + kFuncEntrySize * i;
}
constexpr int32_t codeAreaOffset(int typeCount, int funcCount) {
    return funcEntryOffset(typeCount, funcCount);
}

struct BulletTypeRecord {
    std::array<char, kTypeNameSize> name{};  // zero-filled; 32 characters leave no terminator
    int32_t varInitOffset = 0;
    int32_t varCount = 0;
    int32_t finalFunc = -1;  // negative: the type has no Final
    int32_t actionFunc = 0;

    std::string_view nameView() const;
};

struct FuncEntry {
    int32_t codeOffset = 0;
    int32_t paramCount = 0;
};

// Little-endian field access; the caller keeps p..p+width inside its buffer.
constexpr int16_t readS16(const uint8_t* p) {
    return static_cast<int16_t>(static_cast<uint16_t>(p[0] | (p[1] << 8)));
}
constexpr int32_t readS32(const uint8_t* p) {
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                                (static_cast<uint32_t>(p[2]) << 16) |
                                (static_cast<uint32_t>(p[3]) << 24));
}
constexpr void writeS16(uint8_t* p, int16_t v) {
    const auto u = static_cast<uint16_t>(v);
    p[0] = static_cast<uint8_t>(u);
    p[1] = static_cast<uint8_t>(u >> 8);
}
constexpr void writeS32(uint8_t* p, int32_t v) {
    const auto u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(u >> (8 * i));
}

// Why an image was refused; None when it is sound.
enum class ImageError : uint8_t {
    None,
    NullImage,
    TooSmall,       // not even the two counts fit
    TooLarge,       // over kMaxImageSize
    BadTypeCount,   // T below 1
    TypesPastEnd,   // the type records or the function count run past the end
    BadFuncCount,   // F below 1
    FuncsPastEnd,   // the function entries run past the end
    BadCodeOffset,  // a function starts outside the code area
    BadParamCount,  // below 0 or more than a frame can hold
    BadVarCount,    // below 0 or more than a controller holds
    BadVarInit,     // the initial words lie outside the image
    BadActionFunc,  // not a function index
    BadFinalFunc,   // not a function index (negative means none)
};

const char* imageErrorText(ImageError e);

// A checked view of an image that stays in the caller's buffer. Once open succeeds every count,
// offset and table entry is known to lie inside the bytes given; byte code is checked as it runs.
class ScriptImage {
public:
    ImageError open(const uint8_t* data, size_t size);
    void close();

    bool isOpen() const { return data_ != nullptr; }
    const uint8_t* data() const { return data_; }
    int32_t size() const { return size_; }
    int typeCount() const { return typeCount_; }
    int funcCount() const { return funcCount_; }
    int32_t codeStart() const { return codeStart_; }

    // Decoded records; the index must be below the count.
    BulletTypeRecord typeRecord(int i) const;
    FuncEntry funcEntry(int i) const;

    // Checks without keeping anything.
    static ImageError check(const uint8_t* data, size_t size);

private:
    const uint8_t* data_ = nullptr;
    int32_t size_ = 0;
    int typeCount_ = 0;
    int funcCount_ = 0;
    int32_t codeStart_ = 0;
};

// Writes an image into a caller's buffer of fixed capacity. Nothing is written past the
// capacity; once something would not fit, overflowed() stays true and the image is unusable.
class ImageWriter {
public:
    ImageWriter(uint8_t* out, size_t capacity);

    // Header and tables, at their fixed places for T types and F functions.
    void writeCounts(int typeCount, int funcCount);
    void writeTypeRecord(int index, const BulletTypeRecord& record);
    void writeFuncEntry(int index, const FuncEntry& entry);

    // The code area grows from codeAreaOffset(T, F), set by writeCounts.
    int32_t position() const { return pos_; }
    void emit8(uint8_t v);
    void emit16(int16_t v);
    void emit32(int32_t v);
    void emitOp(uint8_t opcode) { emit8(opcode); }
    void patch16(int32_t at, int16_t v);
    void patch32(int32_t at, int32_t v);

    bool overflowed() const { return overflow_; }
    // Bytes used: the end of the furthest thing written.
    int32_t size() const { return high_; }

private:
    bool fits(int32_t at, int32_t width);
    void note(int32_t end);

    uint8_t* out_;
    int32_t capacity_;
    int typeCount_ = 0;
    int funcCount_ = 0;
    int32_t pos_ = 0;
    int32_t high_ = 0;
    bool overflow_ = false;
};

}  // namespace Rindel
