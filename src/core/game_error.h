// The one exception type for fatal failures: a printf-formatted message of at most 255 bytes.
#pragma once

#include <exception>

class GameError : public std::exception {
public:
    static constexpr int kMaxMessage = 255;

    // The text is cut to the buffer; data never becomes the format.
    explicit GameError(const char* format, ...) __attribute__((format(printf, 2, 3)));

    const char* what() const noexcept override { return message; }
    const char* text() const noexcept { return message; }

private:
    char message[kMaxMessage + 1];
};
