/*
 * Formats compiler errors into a fixed buffer and cuts text that is too long without splitting a
 * UTF-8 character.
 */
#include "script/compiler/parse_error.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace Rindel {

size_t utf8CutLength(const char* s, size_t length, size_t limit) {
    if (length <= limit) return length;
    // Steps back over continuation bytes: with one plain byte before a 3-byte character and limit
    // 2, lead goes from 2 to 1 and 1 byte is kept.
    size_t lead = limit;
    while (lead > 0 && (static_cast<unsigned char>(s[lead]) & 0xC0) == 0x80) --lead;
    // s[lead] starts the sequence that the limit would split (or is a plain byte at the limit)
    return lead;
}

ParseError::ParseError(const char* format, ...) {
    char wide[1024];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(wide, sizeof wide, format, args);
    va_end(args);
    // vsnprintf() returns the length before truncation, or a negative value on failure, which
    // gives an empty message.
    size_t length = n < 0 ? 0 : std::min(static_cast<size_t>(n), sizeof wide - 1);
    length = utf8CutLength(wide, length, kMaxMessage);
    std::memcpy(message_, wide, length);
    message_[length] = '\0';
}

void ParseError::copyTo(char* out, size_t capacity) const {
    if (out == nullptr || capacity == 0) return;
    const size_t length = utf8CutLength(message_, std::strlen(message_), capacity - 1);
    std::memcpy(out, message_, length);
    out[length] = '\0';
}

}  // namespace Rindel
