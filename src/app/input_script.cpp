/*
 * Reads a text script of key presses, waits and checks, and plays it one game update at a time.
 * parse turns each line into a ScriptStep through parseLine, which leans on keyList, condition and
 * within for the arguments. advance then runs steps from next_ on until one of them uses up the
 * update, with counter_ telling how many updates the current step has already used. Conditions see
 * the game only through the ScriptProbe, and the keys to press, log lines, picture requests and
 * end of the run go back in the ScriptFrame.
 */
#include "app/input_script.h"

#include <cstdlib>
#include <limits>
#include <sstream>

#include "app/command_line.h"

namespace {

// The limit in updates for an until or tap that names none.
constexpr long kDefaultWithin = 6000;
constexpr long kMaxNumber = std::numeric_limits<int>::max();

std::vector<std::string> words(const std::string& line) {
    std::vector<std::string> out;
    std::istringstream in(line);
    std::string w;
    while (in >> w) out.push_back(w);
    return out;
}

// Digits only, up to kMaxNumber: a sign, an overflow or a number that an int cannot hold is
// no number (strtol alone would clamp, and a cursor of 2^32 + 1 would read as 1).
bool number(const std::string& text, long& out) {
    // The largest int, 2147483647, has ten digits, so longer text is refused before conversion,
    // leading zeros included. out is left alone on failure, which lets callers set a default
    // beforehand.
    if (text.empty() || text.size() > 10 ||
        text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    const long v = std::strtol(text.c_str(), nullptr, 10);
    if (v > kMaxNumber) return false;
    out = v;
    return true;
}

bool keyList(const std::string& text, std::vector<int>& out) {
    size_t start = 0;
    for (;;) {
        const size_t plus = text.find('+', start);
        // Cuts the text at each plus sign: "a+b" looks up "a", then "b". On the last piece plus is
        // npos, the length is huge and substr stops at the end of the text. One unknown key
        // refuses the whole list.
        const int code = keyCode(text.substr(start, plus - start));
        if (code == 0) return false;
        out.push_back(code);
        if (plus == std::string::npos) return true;
        start = plus + 1;
    }
}

// w[at...] is a condition, optionally followed by "within N"; at is left after it.
bool condition(const std::vector<std::string>& w, size_t& at, ScriptCondition& c) {
    using K = ScriptCondition::Kind;
    // Only one "not" is taken; a second one would be read as the condition's name and refused.
    if (at < w.size() && w[at] == "not") {
        c.negated = true;
        ++at;
    }
    if (at >= w.size()) return false;
    const std::string& what = w[at++];
    auto arg = [&](std::string& out) {
        if (at >= w.size()) return false;
        out = w[at++];
        return true;
    };
    auto num = [&](int& out) {
        long v = 0;
        if (at >= w.size() || !number(w[at], v)) return false;
        ++at;
        out = static_cast<int>(v);
        return true;
    };
    if (what == "scene") {
        c.kind = K::scene;
        if (!arg(c.text)) return false;
        // Scene names are checked while reading, so a misspelt one is reported at once instead of
        // waiting out its limit. Screen names are taken as they come.
        return c.text == "opening" || c.text == "title" || c.text == "game" || c.text == "ending" ||
               c.text == "loading";
    }
    if (what == "screen") {
        c.kind = K::screen;
        return arg(c.text);
    }
    if (what == "cursor") {
        c.kind = K::cursor;
        return num(c.number);
    }
    if (what == "stage") {
        c.kind = K::stage;
        return num(c.number);
    }
    if (what == "fight" || what == "dialogue") {
        c.kind = what == "fight" ? K::fight : K::dialogue;
        return true;
    }
    if (what == "file") {
        c.kind = K::file;
        return arg(c.text);
    }
    if (what == "hero") {
        c.kind = K::hero;
        return true;
    }
    if (what == "ranking") {
        c.kind = K::ranking;
        // The order matters, since num and arg each move at forward: the number from 0 to 5 comes
        // first, then the text.
        return num(c.number) && c.number >= 0 && c.number <= 5 && arg(c.text);
    }
    if (what == "replay") {
        c.kind = K::replay;
        return num(c.number) && c.number >= 1 && c.number <= 50;
    }
    return false;
}

bool within(const std::vector<std::string>& w, size_t at, long& out) {
    out = kDefaultWithin;
    if (at == w.size()) return true;
    // Exactly two words may follow the condition, and the number must be at least 1. Anything left
    // over makes the line unreadable.
    return at + 2 == w.size() && w[at] == "within" && number(w[at + 1], out) && out > 0;
}

// w must hold at least one word. Every branch also checks the word count, so surplus arguments are
// an error rather than ignored.
bool parseLine(const std::vector<std::string>& w, ScriptStep& s) {
    using K = ScriptStep::Kind;
    const std::string& op = w[0];
    if (op == "wait") {
        s.kind = K::wait;
        return w.size() == 2 && number(w[1], s.count);
    }
    if (op == "press") {
        s.kind = K::press;
        s.count = 1;
        // The count is optional and already set to 1 above; number overwrites it only when a valid
        // third word is given.
        return (w.size() == 2 || (w.size() == 3 && number(w[2], s.count) && s.count > 0)) &&
               keyList(w[1], s.keys);
    }
    if (op == "hold") {
        s.kind = K::hold;
        return w.size() == 2 && keyList(w[1], s.keys);
    }
    if (op == "release") {
        s.kind = K::release;
        // "all" leaves keys empty, which advance takes as letting go of everything. keyList never
        // succeeds with an empty list, so the two cases cannot be confused.
        return w.size() == 2 && (w[1] == "all" || keyList(w[1], s.keys));
    }
    if (op == "until" || op == "expect") {
        s.kind = op == "until" ? K::until : K::expect;
        size_t at = 1;
        if (!condition(w, at, s.condition)) return false;
        // expect is checked on the spot and takes no "within", so the condition must end the line.
        if (s.kind == K::expect) return at == w.size();
        return within(w, at, s.count);
    }
    if (op == "tap") {
        s.kind = K::tap;
        // Words 0 to 2 are "tap", the keys and "until"; the condition starts at word 3.
        size_t at = 3;
        return w.size() >= 4 && w[2] == "until" && keyList(w[1], s.keys) &&
               condition(w, at, s.condition) && within(w, at, s.count);
    }
    if (op == "shot") {
        s.kind = K::shot;
        s.text = w.size() == 2 ? w[1] : "";
        return w.size() == 2;
    }
    if (op == "log") {
        s.kind = K::log;
        return w.size() == 2 && w[1] == "score";
    }
    if (op == "quit") {
        s.kind = K::quit;
        return w.size() == 1;
    }
    return false;
}

}  // namespace

bool ScriptCondition::holds(const ScriptProbe& probe) const {
    bool v = false;
    switch (kind) {
        case Kind::scene:
            v = probe.scene() == text;
            break;
        case Kind::screen:
            v = probe.screen() == text;
            break;
        case Kind::cursor:
            // A cursor position counts only while some screen is up.
            v = !probe.screen().empty() && probe.cursor() == number;
            break;
        case Kind::stage:
            v = probe.scene() == "game" && probe.stage() == number;
            break;
        case Kind::fight:
            // Odd phases are fights and even ones dialogue: phase 3 is a fight, phase 2 a
            // dialogue. A negative phase is neither.
            v = probe.scene() == "game" && probe.phase() >= 0 && probe.phase() % 2 == 1;
            break;
        case Kind::dialogue:
            v = probe.scene() == "game" && probe.phase() >= 0 && probe.phase() % 2 == 0;
            break;
        case Kind::file:
            v = probe.fileExists(text);
            break;
        case Kind::hero:
            v = probe.heroUnlocked();
            break;
        case Kind::ranking:
            v = probe.rankingHas(number, text);
            break;
        case Kind::replay:
            v = probe.replayKept(number);
            break;
    }
    // Negation covers the guards too, so "not fight" holds outside the game scene and "not cursor
    // 2" holds when no screen is up.
    return v != negated;
}

bool InputScript::parse(const std::string& text, std::string& error) {
    steps_.clear();
    std::istringstream in(text);
    std::string line;
    int n = 0;
    while (std::getline(in, line)) {
        // Blank and comment lines count as well, so the number in a message matches the line in
        // the script.
        ++n;
        const size_t hash = line.find('#');
        std::string body = line.substr(0, hash);
        std::vector<std::string> w = words(body);
        if (w.empty()) continue;
        ScriptStep s;
        s.line = n;
        s.source = body.substr(body.find_first_not_of(" \t"));
        s.source = s.source.substr(0, s.source.find_last_not_of(" \t\r") + 1);
        if (w[0] == "step") {
            s.kind = ScriptStep::Kind::name;
            // Skips the five characters of "step" and its separator; the rest, inner blanks
            // included, is the name.
            s.text = s.source.size() > 5 ? s.source.substr(5) : "";
        } else if (!parseLine(w, s)) {
            error = std::string("line ").append(std::to_string(n));
            error.append(": cannot read \"").append(s.source).append("\"");
            return false;
        }
        steps_.push_back(std::move(s));
    }
    next_ = 0;
    counter_ = 0;
    held_.clear();
    failed_ = false;
    return true;
}

ScriptFrame InputScript::advance(const ScriptProbe& probe) {
    using K = ScriptStep::Kind;
    ScriptFrame out;
    ++updates_;
    // Keys for this update alone. Those in held_ stay down across updates until a release step.
    std::vector<int> extra;
    auto fail = [&](const ScriptStep& s, const std::string& why) {
        failed_ = true;
        out.failed = true;
        out.quit = true;
        // built by appending: GCC 12 warns falsely on a literal + a temporary string
        out.message = std::string("line ").append(std::to_string(s.line));
        out.message.append(" (").append(s.source).append(")");
        if (!stepName_.empty()) out.message.append(" in step \"").append(stepName_).append("\"");
        out.message.append(": ").append(why);
    };
    bool frameUsed = false;
    // Steps that take no time, such as hold, expect or a wait that has run out, are worked through
    // within the same update until one needs a frame of its own.
    while (!frameUsed && !failed_ && next_ < steps_.size()) {
        const ScriptStep& s = steps_[next_];
        bool done = true;
        switch (s.kind) {
            case K::name:
                stepName_ = s.text;
                out.log.push_back(s.text);
                break;
            case K::wait:
                // "wait 3" uses the updates with counter_ at 0, 1 and 2; on the fourth call it is
                // done and the next step starts in that same update.
                if (counter_ < s.count) {
                    done = false;
                    frameUsed = true;
                }
                break;
            case K::press:
                // "press" with a count of 2 has the keys down at counter_ 0 and 1 and up at 2,
                // three updates in all.
                if (counter_ < s.count) {
                    extra.insert(extra.end(), s.keys.begin(), s.keys.end());
                    done = false;
                    frameUsed = true;
                } else if (counter_ == s.count) {
                    done = false;  // one update with the keys up, so that taps stay apart
                    frameUsed = true;
                }
                break;
            case K::hold:
                held_.insert(s.keys.begin(), s.keys.end());
                break;
            case K::release:
                if (s.keys.empty()) {
                    held_.clear();
                } else {
                    for (int k : s.keys) held_.erase(k);
                }
                break;
            case K::until:
            case K::tap:
                if (!s.condition.holds(probe)) {
                    // The condition is tested before the limit, so with a limit of 5 it is looked
                    // at for counter_ 0 to 5, and the step fails only if the sixth look finds it
                    // false too.
                    if (counter_ >= s.count) {
                        fail(s, std::string("did not arrive within ")
                                    .append(std::to_string(s.count))
                                    .append(" updates"));
                        break;
                    }
                    // Down on even counts and up on odd ones, so the game sees separate presses
                    // rather than one long one.
                    if (s.kind == K::tap && counter_ % 2 == 0) {
                        extra.insert(extra.end(), s.keys.begin(), s.keys.end());
                    }
                    done = false;
                    frameUsed = true;
                }
                break;
            case K::expect:
                if (!s.condition.holds(probe)) fail(s, "does not hold");
                break;
            case K::shot:
                // the picture is drawn after this update and kept after the next one
                if (counter_ == 0) {
                    out.drawNext = true;
                    done = false;
                    frameUsed = true;
                } else {
                    out.shots.push_back(s.text);
                }
                break;
            case K::log:
                out.log.push_back(std::string("score ").append(std::to_string(probe.score())));
                break;
            case K::quit:
                out.quit = true;
                frameUsed = true;
                // Jumping past the end makes later calls skip the loop and report quit again.
                next_ = steps_.size();
                done = false;
                break;
        }
        // A failing step leaves done true, so this must come before next_ moves on.
        if (failed_) break;
        if (done) {
            ++next_;
            counter_ = 0;
        } else if (frameUsed && next_ < steps_.size()) {
            ++counter_;
        }
    }
    // The update in which the last step finishes already asks to quit.
    if (!failed_ && next_ >= steps_.size()) out.quit = true;
    out.keys.assign(held_.begin(), held_.end());
    // Keys pressed for one update come after the held ones; a key in both groups is listed more
    // than once and stays down when the press ends.
    for (int k : extra) out.keys.push_back(k);
    return out;
}
