#include "core/game_error.h"

#include <cstdarg>
#include <cstdio>

GameError::GameError(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
}
