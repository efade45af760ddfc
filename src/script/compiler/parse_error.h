// The compiler's one error type: a printf-formatted message of at most 255 bytes.
#pragma once

#include <cstddef>
#include <exception>

namespace Rindel {

class ParseError : public std::exception {
public:
    static constexpr int kMaxMessage = 255;

    // The text is cut to the buffer on a UTF-8 character boundary; data never becomes the format.
    explicit ParseError(const char* format, ...) __attribute__((format(printf, 2, 3)));

    const char* what() const noexcept override { return message_; }

    // Copies the message, zero-terminated and cut to fit, to out; nothing when capacity is 0.
    void copyTo(char* out, size_t capacity) const;

private:
    char message_[kMaxMessage + 1];
};

// Bytes of s worth keeping within limit so that no UTF-8 sequence is split.
size_t utf8CutLength(const char* s, size_t length, size_t limit);

}  // namespace Rindel
