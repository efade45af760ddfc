#include "scenes/scene_host.h"

#include <cstdarg>
#include <cstdio>

namespace {

// Japanese hints take three bytes a character: room for the longest with a cut that never
// leaves half a character behind.
constexpr int kHintBytes = 1024;

// text holds length bytes (vsnprintf's cut); a character whose bytes did not all fit goes.
void cutToCharacter(char* text, int length) {
    int start = length - 1;
    while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) {
        --start;
    }
    unsigned char lead = static_cast<unsigned char>(text[start]);
    int size = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    if (start + size > length) {
        text[start] = '\0';
    }
}

}  // namespace

void SceneHost::putHint(int line, const char* format, ...) {
    char text[kHintBytes];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (n >= kHintBytes) {
        cutToCharacter(text, kHintBytes - 1);
    }
    putHintText(line, text);
}
