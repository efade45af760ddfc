#include "core/game_error.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

GameError::GameError(const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int full = std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    // A cut text must not end inside a multi-byte character: the log and the message box
    // would show a broken tail.
    if (full >= static_cast<int>(sizeof message)) {
        size_t end = std::strlen(message);
        size_t start = end;
        while (start > 0 && (static_cast<unsigned char>(message[start - 1]) & 0xC0) == 0x80)
            --start;
        if (start > 0) {
            const auto lead = static_cast<unsigned char>(message[start - 1]);
            const size_t need = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
            if (end - (start - 1) < need) message[start - 1] = '\0';
        }
    }
}
