/*
 * Checks the tables of a compiled script image once, so that later reads can index them without
 * bounds tests, and builds such images inside a fixed buffer. ScriptImage::open and check share
 * checkTables; open closes the view first and keeps the pointer and counts only on success, so a
 * refused image leaves the view closed. ImageWriter needs writeCounts first, because the place of
 * each table entry and the start of the code follow from the two counts. Each store goes through
 * fits, and note tracks how far the image reaches.
 */
#include "script/script_image.h"

#include <algorithm>
#include <cstring>

namespace Rindel {

// Points into this record, so the view must not outlive it; one taken from a temporary
// typeRecord() result dangles after that statement. With no zero among the 32 bytes, find returns
// the end and the view is the full 32 characters.
std::string_view BulletTypeRecord::nameView() const {
    const auto* end = std::find(name.begin(), name.end(), '\0');
    return std::string_view(name.data(), static_cast<size_t>(end - name.begin()));
}

const char* imageErrorText(ImageError e) {
    switch (e) {
        case ImageError::None:
            return "ok";
        case ImageError::NullImage:
            return "no image";
        case ImageError::TooSmall:
            return "image too small";
        case ImageError::TooLarge:
            return "image over 256 KiB";
        case ImageError::BadTypeCount:
            return "bad bullet-type count";
        case ImageError::TypesPastEnd:
            return "bullet-type records past the end";
        case ImageError::BadFuncCount:
            return "bad function count";
        case ImageError::FuncsPastEnd:
            return "function entries past the end";
        case ImageError::BadCodeOffset:
            return "function code outside the code area";
        case ImageError::BadParamCount:
            return "bad parameter count";
        case ImageError::BadVarCount:
            return "bad member word count";
        case ImageError::BadVarInit:
            return "member initial words outside the image";
        case ImageError::BadActionFunc:
            return "bad Action function index";
        case ImageError::BadFinalFunc:
            return "bad Final function index";
    }
    return "unknown";
}

namespace {

// What checkTables worked out, handed to open so that it need not read the header again.
struct Tables {
    int typeCount = 0;
    int funcCount = 0;
    int32_t codeStart = 0;
};

// All arithmetic in 64 bits: a count near INT16_MAX times a record size must not wrap.
ImageError checkTables(const uint8_t* data, size_t size, Tables* out) {
    if (data == nullptr) return ImageError::NullImage;
    // Tested before the size is narrowed: at 262144 or less it fits the int32_t that open stores.
    if (size > static_cast<size_t>(kMaxImageSize)) return ImageError::TooLarge;
    const auto n = static_cast<int64_t>(size);
    // Both counts together take 4 bytes, and the read of T below relies on this test.
    if (n < 4) return ImageError::TooSmall;
    const int typeCount = readS16(data);
    if (typeCount < 1) return ImageError::BadTypeCount;
    // With T = 1 the function count sits at 50, so at least 52 bytes are needed before it may be
    // read.
    if (int64_t{funcCountOffset(typeCount)} + 2 > n) return ImageError::TypesPastEnd;
    const int funcCount = readS16(data + funcCountOffset(typeCount));
    if (funcCount < 1) return ImageError::BadFuncCount;
    const int64_t codeStart = codeAreaOffset(typeCount, funcCount);
    // Equality passes here, but since F is at least 1 the loop below then refuses the image: no
    // offset can be both at or above codeStart and below n.
    if (codeStart > n) return ImageError::FuncsPastEnd;

    for (int i = 0; i < funcCount; ++i) {
        const uint8_t* e = data + funcEntryOffset(typeCount, i);
        const int32_t code = readS32(e);
        const int32_t params = readS32(e + 4);
        // The lower bound keeps a function from starting in the tables. It also keeps the offset
        // above 0, the value ScriptThread uses for an ended thread.
        if (code < codeStart || code >= n) return ImageError::BadCodeOffset;
        if (params < 0 || params > kMaxParams) return ImageError::BadParamCount;
    }
    for (int i = 0; i < typeCount; ++i) {
        const uint8_t* r = data + typeRecordOffset(i);
        const int32_t varInit = readS32(r + 32);
        const int32_t varCount = readS32(r + 36);
        const int32_t finalFunc = readS32(r + 40);
        const int32_t actionFunc = readS32(r + 44);
        if (varCount < 0 || varCount > kMemberWords) return ImageError::BadVarCount;
        // Only the end is compared with the size, so zero words at offset n pass. The offset needs
        // no alignment, as readS32 works byte by byte. In 32 bits an offset near INT32_MAX plus up
        // to 256 bytes would wrap.
        if (varInit < 0 || int64_t{varInit} + 4 * int64_t{varCount} > n) {
            return ImageError::BadVarInit;
        }
        // A type must have an Action, so a negative index is refused here, while for Final it
        // means none and passes.
        if (actionFunc < 0 || actionFunc >= funcCount) return ImageError::BadActionFunc;
        if (finalFunc >= funcCount) return ImageError::BadFinalFunc;
    }
    if (out != nullptr) {
        out->typeCount = typeCount;
        out->funcCount = funcCount;
        out->codeStart = static_cast<int32_t>(codeStart);
    }
    return ImageError::None;
}

}  // namespace

ImageError ScriptImage::check(const uint8_t* data, size_t size) {
    return checkTables(data, size, nullptr);
}

ImageError ScriptImage::open(const uint8_t* data, size_t size) {
    // Done before the check, so a failed open also drops the image that was open before.
    close();
    Tables t;
    const ImageError e = checkTables(data, size, &t);
    if (e != ImageError::None) return e;
    // The bytes are not copied: the buffer must stay alive and unchanged while the view is open,
    // or the checks just made no longer hold.
    data_ = data;
    size_ = static_cast<int32_t>(size);
    typeCount_ = t.typeCount;
    funcCount_ = t.funcCount;
    codeStart_ = t.codeStart;
    return ImageError::None;
}

void ScriptImage::close() {
    data_ = nullptr;
    size_ = 0;
    typeCount_ = 0;
    funcCount_ = 0;
    codeStart_ = 0;
}

// Returns a copy of the fields, so the record stays valid after close().
BulletTypeRecord ScriptImage::typeRecord(int i) const {
    const uint8_t* r = data_ + typeRecordOffset(i);
    BulletTypeRecord rec;
    std::memcpy(rec.name.data(), r, kTypeNameSize);
    rec.varInitOffset = readS32(r + 32);
    rec.varCount = readS32(r + 36);
    rec.finalFunc = readS32(r + 40);
    rec.actionFunc = readS32(r + 44);
    return rec;
}

FuncEntry ScriptImage::funcEntry(int i) const {
    const uint8_t* e = data_ + funcEntryOffset(typeCount_, i);
    return FuncEntry{readS32(e), readS32(e + 4)};
}

// The limit is applied while the capacity is still a size_t, so narrowing cannot change it; a 1
// MiB buffer is used only up to 262144 bytes.
ImageWriter::ImageWriter(uint8_t* out, size_t capacity)
    : out_(out),
      capacity_(static_cast<int32_t>(std::min(capacity, static_cast<size_t>(kMaxImageSize)))) {
    // Capacity 0 makes fits refuse each field, so the null pointer is never written through.
    if (out_ == nullptr) capacity_ = 0;
}

// A field is written whole or not at all: with capacity 100, four bytes at 98 would end at 102 and
// are refused. The sum is in 64 bits because a position can be close to INT32_MAX.
bool ImageWriter::fits(int32_t at, int32_t width) {
    if (at < 0 || int64_t{at} + width > capacity_) {
        overflow_ = true;
        return false;
    }
    return true;
}

// Takes the maximum because table entries may be written after code that lies further on.
void ImageWriter::note(int32_t end) { high_ = std::max(high_, end); }

void ImageWriter::writeCounts(int typeCount, int funcCount) {
    typeCount_ = typeCount;
    funcCount_ = funcCount;
    // The counts are stored as s16. Within that range the largest code start is 4 + 56 * 32767 =
    // 1834956, so the offsets below cannot wrap.
    if (typeCount < 0 || typeCount > INT16_MAX || funcCount < 0 || funcCount > INT16_MAX) {
        overflow_ = true;
        return;
    }
    if (fits(0, 2)) writeS16(out_, static_cast<int16_t>(typeCount));
    const int32_t fc = funcCountOffset(typeCount);
    if (fits(fc, 2)) writeS16(out_ + fc, static_cast<int16_t>(funcCount));
    pos_ = codeAreaOffset(typeCount, funcCount);
    // The tables count as used before their entries are written; the cap keeps size() within the
    // buffer.
    note(std::min(pos_, capacity_));
    if (pos_ > capacity_) overflow_ = true;
}

void ImageWriter::writeTypeRecord(int index, const BulletTypeRecord& record) {
    // Until writeCounts has run the count is 0, so each index is refused and marks the image
    // overflowed.
    if (index < 0 || index >= typeCount_) {
        overflow_ = true;
        return;
    }
    const int32_t at = typeRecordOffset(index);
    if (!fits(at, kTypeRecordSize)) return;
    uint8_t* r = out_ + at;
    std::memcpy(r, record.name.data(), kTypeNameSize);
    writeS32(r + 32, record.varInitOffset);
    writeS32(r + 36, record.varCount);
    writeS32(r + 40, record.finalFunc);
    writeS32(r + 44, record.actionFunc);
    note(at + kTypeRecordSize);
}

void ImageWriter::writeFuncEntry(int index, const FuncEntry& entry) {
    if (index < 0 || index >= funcCount_) {
        overflow_ = true;
        return;
    }
    const int32_t at = funcEntryOffset(typeCount_, index);
    if (!fits(at, kFuncEntrySize)) return;
    writeS32(out_ + at, entry.codeOffset);
    writeS32(out_ + at + 4, entry.paramCount);
    note(at + kFuncEntrySize);
}

void ImageWriter::emit8(uint8_t v) {
    if (fits(pos_, 1)) {
        out_[pos_] = v;
        note(pos_ + 1);
    }
    // The position moves on even when the byte did not fit, so position() still gives the offsets
    // a larger buffer would have had. It stops at INT32_MAX instead of wrapping.
    if (pos_ < INT32_MAX) ++pos_;
}

void ImageWriter::emit16(int16_t v) {
    if (fits(pos_, 2)) {
        writeS16(out_ + pos_, v);
        note(pos_ + 2);
    }
    if (pos_ <= INT32_MAX - 2) pos_ += 2;
}

void ImageWriter::emit32(int32_t v) {
    if (fits(pos_, 4)) {
        writeS32(out_ + pos_, v);
        note(pos_ + 4);
    }
    if (pos_ <= INT32_MAX - 4) pos_ += 4;
}

// Overwrites a field in place and moves neither pos_ nor high_, so the target should already have
// been emitted for size() to cover it.
void ImageWriter::patch16(int32_t at, int16_t v) {
    if (fits(at, 2)) writeS16(out_ + at, v);
}

void ImageWriter::patch32(int32_t at, int32_t v) {
    if (fits(at, 4)) writeS32(out_ + at, v);
}

}  // namespace Rindel
