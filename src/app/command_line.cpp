/*
 * Turns the program's arguments into one CommandLine, and looks up which scripted keys fall on a
 * given frame. Each argument runs down a chain of tests; one that no test accepts, or whose value
 * is refused, is collected in the ignored list, and parsing goes on. Rules that join several
 * options, such as those for headless runs, are applied after the loop, so they hold in whatever
 * order the options came.
 */
#include "app/command_line.h"

#include <cstdlib>
#include <cstring>
#include <utility>

#include "core/play_record.h"

namespace {

// Accepts the text only if the number ends exactly at end: for "12:z" with end at the colon it
// gives 12. Leading blanks or a plus sign pass, as strtol skips them, and a value too large comes
// back as LONG_MAX, so upper limits are up to the caller. out is untouched on failure.
bool wholeNumber(const char* text, const char* end, long& out) {
    char* stop = nullptr;
    long value = std::strtol(text, &stop, 10);
    // The first test catches empty text, the second trailing characters as in "12x".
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
    // An option with nothing after the equals sign does not match, so it ends up in the ignored
    // list.
    if (std::strncmp(arg, name, n) != 0 || arg[n] == '\0') {
        return false;
    }
    out = arg + n;
    return true;
}

struct KeyName {
    const char* name;
    int code;
};

// The default keys of both players (config.ini's defaults), by name; F1; and the letters a
// second player on the same keyboard is given by tests (w a s d, j k).
constexpr KeyName kKeyNames[] = {{"up", 200}, {"down", 208}, {"left", 203}, {"right", 205},
                                 {"z", 44},   {"x", 45},     {"c", 46},     {"shift", 42},
                                 {"esc", 1},  {"f1", 59},    {"w", 17},     {"a", 30},
                                 {"s", 31},   {"d", 32},     {"j", 36},     {"k", 37}};

}  // namespace

// Names are tried before numbers, and both lead to the same codes: "c" and "46" each give 46. The
// result 0 means unknown, which is why a numeric 0 is not accepted.
int keyCode(const std::string& name) {
    for (const KeyName& k : kKeyNames) {
        if (name == k.name) return k.code;
    }
    long code = 0;
    if (wholeNumber(name.c_str(), name.c_str() + name.size(), code) && code >= 1 && code <= 255) {
        return static_cast<int>(code);
    }
    return 0;
}

namespace {

// "N:KEY+KEY"
bool parsePress(const char* text, KeyPress& out) {
    const char* colon = std::strchr(text, ':');
    // "120:z+left" becomes frame 120 with the codes 44 and 203.
    if (colon == nullptr || colon[1] == '\0' || !wholeNumber(text, colon, out.frame)) {
        return false;
    }
    std::string keys = colon + 1;
    size_t start = 0;
    for (;;) {
        const size_t plus = keys.find('+', start);
        // For the last key plus is npos, and the huge count makes substr take the rest of the
        // text. An empty part, as in "z+", has no code and refuses the whole press.
        const int code = keyCode(keys.substr(start, plus - start));
        if (code == 0) return false;
        // Codes are added as they are read, so after a failure out may be half filled; the caller
        // drops it then.
        out.codes.push_back(code);
        if (plus == std::string::npos) return true;
        start = plus + 1;
    }
}

// "versus:A:B:S[:L]", "practice:C:S:D" or "story:C:D"
bool parseStart(const std::string& text, StartGame& out) {
    long v[4] = {};
    const char* numbers = nullptr;
    StartGame s;
    if (text.rfind("story:", 0) == 0) {
        s.mode = 0;
        numbers = text.c_str() + 6;
    } else if (text.rfind("versus:", 0) == 0) {
        s.mode = 1;
        numbers = text.c_str() + 7;
    } else if (text.rfind("practice:", 0) == 0) {
        s.mode = 2;
        numbers = text.c_str() + 9;
    } else {
        return false;
    }
    int n = 0;
    for (;;) {
        const char* colon = std::strchr(numbers, ':');
        const char* end = colon != nullptr ? colon : numbers + std::strlen(numbers);
        // The count is tested before v[n] is used, so a fifth number is refused and not written
        // past the array.
        if (n == 4 || !wholeNumber(numbers, end, v[n])) return false;
        ++n;
        if (colon == nullptr) break;
        numbers = colon + 1;
    }
    const int wanted = s.mode == 0 ? 2 : 3;
    // Story takes two numbers, practice three, and versus three or, with the lives, four.
    if (n != wanted && !(s.mode == 1 && n == 4)) return false;
    if (s.mode == 0) {
        s.character[0] = static_cast<int>(v[0]);
        s.difficulty = static_cast<int>(v[1]);
        if (s.character[0] != 0 && s.character[0] != 5) return false;
    } else if (s.mode == 1) {
        s.character[0] = static_cast<int>(v[0]);
        s.character[1] = static_cast<int>(v[1]);
        s.stage = static_cast<int>(v[2]);
        // Without a fourth number the lives keep the default of StartGame.
        if (n == 4) s.lives = static_cast<int>(v[3]);
    } else {
        s.character[0] = static_cast<int>(v[0]);
        s.stage = static_cast<int>(v[1]);
        s.difficulty = static_cast<int>(v[2]);
        // only these two have a story to practise
        if (s.character[0] != 0 && s.character[0] != 5) return false;
    }
    // One test serves all modes, so fields a mode does not set must have defaults within these
    // ranges. For example "versus:0:5:3" passes, while "versus:0:6:3" fails on the second
    // character. Negative numbers were already refused by wholeNumber.
    if (s.character[0] > 5 || s.character[1] > 5 || s.stage < 1 || s.stage > 5 ||
        s.difficulty > 3 || s.lives < 1 || s.lives > 7) {
        return false;
    }
    // Written only after every check, so a refused text leaves the caller's start as it was.
    out = s;
    return true;
}

}  // namespace

// A press counts for its own frame only; a key held over several frames needs an entry for each.
// Entries of the same frame are joined in the order given, repeated codes included.
std::vector<int> keysDownAt(const std::vector<KeyPress>& presses, long frame) {
    std::vector<int> codes;
    for (const KeyPress& p : presses) {
        if (p.frame == frame) codes.insert(codes.end(), p.codes.begin(), p.codes.end());
    }
    return codes;
}

// When an option with a single value is repeated the last valid one wins, while shots, key presses
// and ignored arguments add up.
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
        } else if (std::strcmp(arg, "--play-hash") == 0) {
            cl.printPlayHashes = true;
        } else if (std::strcmp(arg, "--draw-only-shots") == 0) {
            cl.drawOnlyShots = true;
        } else if (std::strcmp(arg, "--invincible") == 0) {
            cl.gameSwitches |= PlayRecord::kSwitchUnhittable;
        } else if (std::strcmp(arg, "--skip-dialogue") == 0) {
            cl.gameSwitches |= PlayRecord::kSwitchSkipDialogue;
        } else if (textOption(arg, "--input-script=", cl.inputScript)) {
            cl.input = InputKind::scripted;
            cl.virtualClock = true;
        } else if (std::strcmp(arg, "--cpu-player") == 0) {
            cl.cpuPlayer = true;
        } else if (numberOption(arg, "--record-replay=", number) && number >= 1 && number <= 50) {
            // A number outside 1 to 50 fails the condition itself, and the argument falls through
            // to the last branch, which ignores it.
            cl.recordReplay = static_cast<int>(number);
        } else if (textOption(arg, "--start=", text) && parseStart(text, cl.start)) {
        } else if (numberOption(arg, "--frames=", number) ||
                   numberOption(arg, "--exit-after-frames=", number)) {
            // Both spellings set the same limit, so the later one counts.
            cl.closeAt = number;
        } else if (numberOption(arg, "--replay=", number)) {
            if (number >= 1 && number <= 50) {
                cl.replay = static_cast<int>(number);
            } else {
                // The option has matched by now, so no later branch will see it and it has to be
                // put on the ignored list here.
                cl.ignored.emplace_back(arg);
            }
        } else if (numberOption(arg, "--seed=", number)) {
            if (number >= 0 && number <= 0xFFFFFFFFL) {
                cl.seed = number;
            } else {
                cl.ignored.emplace_back(arg);
            }
        } else if (numberOption(arg, "--screenshot-at-frame=", number)) {
            cl.shots.push_back({number, ""});
        } else if (std::strncmp(arg, "--shot=", 7) == 0) {
            // The first colon splits frame from path, so the path may contain colons itself:
            // "--shot=60:a.png" asks for frame 60 in a.png.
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
                // An unknown name counts as no choice, so a headless run falls back to the null
                // backend below.
                renderChosen = false;
                cl.ignored.emplace_back(arg);
            }
        } else if (textOption(arg, "--input=", text) && (text == "sdl" || text == "scripted")) {
            cl.input = text == "sdl" ? InputKind::sdl : InputKind::scripted;
        } else if (textOption(arg, "--verify-replay=", cl.verifyReplay)) {
        } else if (textOption(arg, "--press=", text)) {
            KeyPress press;
            if (parsePress(text.c_str(), press)) {
                cl.presses.push_back(std::move(press));
            } else {
                cl.ignored.emplace_back(arg);
            }
        } else {
            cl.ignored.emplace_back(arg);
        }
    }
    if (!cl.inputScript.empty()) {
        // Done after the loop so that an --input=sdl behind the script option cannot win.
        cl.input = InputKind::scripted;  // the script's keys are the only keys
    }
    if (cl.headless) {
        cl.virtualClock = true;
        cl.skipLauncher = true;
        // --seed refuses negative numbers, so a negative value here means that none was given; an
        // explicit 0 is kept.
        if (cl.seed < 0) cl.seed = 1;    // headless runs repeat themselves
        cl.input = InputKind::scripted;  // SDL's input needs its video, which does not run
        // without a window there is no GL context to draw with
        if (!renderChosen || cl.render == RenderBackend::gl) {
            // A recording backend asked for by name stays, since it needs no window; gl is
            // replaced even when asked for.
            cl.render = RenderBackend::null;
        }
    }
    return cl;
}
