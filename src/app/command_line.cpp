#include "app/command_line.h"

#include <cstdlib>
#include <cstring>

namespace {

bool wholeNumber(const char* text, const char* end, long& out) {
    char* stop = nullptr;
    long value = std::strtol(text, &stop, 10);
    if (stop == text || stop != end || value < 0) {
        return false;
    }
    out = value;
    return true;
}

// "--name=N": true when arg is that option with a whole number.
bool numberOption(const char* arg, const char* name, long& out) {
    const size_t n = std::strlen(name);
    return std::strncmp(arg, name, n) == 0 && wholeNumber(arg + n, arg + std::strlen(arg), out);
}

bool textOption(const char* arg, const char* name, std::string& out) {
    const size_t n = std::strlen(name);
    if (std::strncmp(arg, name, n) != 0 || arg[n] == '\0') {
        return false;
    }
    out = arg + n;
    return true;
}

}  // namespace

CommandLine parseCommandLine(int argc, const char* const* argv) {
    CommandLine cl;
    bool renderChosen = false;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        long number = 0;
        std::string text;
        if (std::strcmp(arg, "--skip-launcher") == 0) {
            cl.skipLauncher = true;
        } else if (std::strcmp(arg, "--headless") == 0) {
            cl.headless = true;
        } else if (std::strcmp(arg, "--state-hash") == 0) {
            cl.printHashes = true;
        } else if (numberOption(arg, "--frames=", number) ||
                   numberOption(arg, "--exit-after-frames=", number)) {
            cl.closeAt = number;
        } else if (numberOption(arg, "--replay=", number)) {
            if (number >= 1 && number <= 50) {
                cl.replay = static_cast<int>(number);
            } else {
                cl.ignored.emplace_back(arg);
            }
        } else if (numberOption(arg, "--screenshot-at-frame=", number)) {
            cl.shots.push_back({number, ""});
        } else if (std::strncmp(arg, "--shot=", 7) == 0) {
            const char* colon = std::strchr(arg + 7, ':');
            if (colon != nullptr && colon[1] != '\0' && wholeNumber(arg + 7, colon, number)) {
                cl.shots.push_back({number, colon + 1});
            } else {
                cl.ignored.emplace_back(arg);
            }
        } else if (textOption(arg, "--render=", text)) {
            renderChosen = true;
            if (text == "gl") {
                cl.render = RenderBackend::gl;
            } else if (text == "null") {
                cl.render = RenderBackend::null;
            } else if (text == "recording") {
                cl.render = RenderBackend::recording;
            } else {
                renderChosen = false;
                cl.ignored.emplace_back(arg);
            }
        } else if (textOption(arg, "--input=", text) && (text == "sdl" || text == "scripted")) {
            cl.input = text == "sdl" ? InputKind::sdl : InputKind::scripted;
        } else if (textOption(arg, "--verify-replay=", cl.verifyReplay)) {
        } else {
            cl.ignored.emplace_back(arg);
        }
    }
    if (cl.headless) {
        cl.skipLauncher = true;
        cl.input = InputKind::scripted;  // SDL's input needs its video, which does not run
        // without a window there is no GL context to draw with
        if (!renderChosen || cl.render == RenderBackend::gl) {
            cl.render = RenderBackend::null;
        }
    }
    return cl;
}
