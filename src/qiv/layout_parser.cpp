/*
 * Parses two line-based texts: declarations, which fill the EntryTable, and layouts, which become
 * rules and steps. LineReader cuts a line into tokens, and the readers below check them against
 * the table and turn names into handles. Declarations must therefore be parsed before the layouts
 * that use them. Parsing stops at the first bad line with a "line N: reason" message, and what
 * earlier lines produced stays in place. expandText works later, putting the variables' current
 * values into a text.
 */
#include "qiv/layout_parser.h"

#include <charconv>

namespace qiv {

namespace {

// Largest w or h a declaration may give, itself included; x and y are not held to it.
constexpr int kMaxObjectSide = 2048;

struct Token {
    std::string text;
    // Tells a quoted ";" or "=" from the bare separator, and a text from a number or a name.
    bool quoted = false;
};

class LineReader {
public:
    // A byte-order mark that an editor put in front of the first line is no part of it.
    explicit LineReader(std::string_view s) : src(s) {
        if (src.substr(0, 3) == "\xEF\xBB\xBF") src.remove_prefix(3);
    }

    // Splits the next non-empty line into tokens; false at the end of the source.
    bool next(std::vector<Token>& tokens, std::string& error) {
        // A line that cannot be split also returns true, with error set and perhaps some tokens
        // filled in, so callers must look at error before the tokens. Blank and comment lines are
        // passed over but still counted, which keeps reported line numbers in step with the
        // source.
        while (pos < src.size()) {
            ++lineNo;
            size_t end = src.find('\n', pos);
            if (end == std::string_view::npos) end = src.size();
            std::string_view line = src.substr(pos, end - pos);
            // May land one past the end after a last line without a newline; the loop test then
            // stops before src is cut again.
            pos = end + 1;
            tokens.clear();
            if (!split(line, tokens, error)) return true;
            if (!tokens.empty()) return true;
        }
        return false;
    }
    int line() const { return lineNo; }

private:
    static bool split(std::string_view line, std::vector<Token>& out, std::string& error) {
        size_t i = 0;
        while (i < line.size()) {
            const char c = line[i];
            // The carriage return counts as a blank, so files with CRLF line ends read the same.
            if (c == ' ' || c == '\t' || c == '\r') {
                ++i;
            } else if (c == '#') {
                // Outside quotes a comment may start right behind a word: x=1#note still gives x,
                // = and 1.
                break;
            } else if (c == '=' || c == ';') {
                // Separators are tokens of their own with or without blanks around them, so x=10
                // and x = 10 both give three tokens.
                out.push_back({std::string(1, c), false});
                ++i;
            } else if (c == '"') {
                Token t{"", true};
                ++i;
                bool closed = false;
                while (i < line.size()) {
                    char d = line[i++];
                    if (d == '"') {
                        closed = true;
                        break;
                    }
                    if (d == '\\' && i < line.size()) {
                        const char e = line[i++];
                        // Backslash n is a line break; any other escaped character stands for
                        // itself, which is how a quote or a backslash gets into a text.
                        d = e == 'n' ? '\n' : e;
                    }
                    t.text.push_back(d);
                }
                if (!closed) {
                    error = "unclosed string";
                    return false;
                }
                // Pushed even when empty, so "" is a value and not a missing argument.
                out.push_back(std::move(t));
            } else {
                Token t;
                // The branches above have ruled out these characters for the first one, so the
                // word has at least one character and the outer loop moves on.
                while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r' &&
                       line[i] != '"' && line[i] != '=' && line[i] != ';' && line[i] != '#') {
                    t.text.push_back(line[i++]);
                }
                out.push_back(std::move(t));
            }
        }
        return true;
    }

    std::string_view src;
    size_t pos = 0;
    int lineNo = 0;
};

bool toInt(const Token& t, int& out) {
    // A quoted number is a text, so "5" in quotes is refused where a number is wanted.
    if (t.quoted || t.text.empty()) return false;
    const char* b = t.text.data();
    const char* e = b + t.text.size();
    // std::from_chars takes a minus sign but no plus, so the plus is stepped over here.
    if (*b == '+') ++b;
    auto r = std::from_chars(b, e, out);
    // The whole token must be used up: 12px fails, and so does a number beyond the int range.
    // After a failure out may already hold the leading digits, so callers must go by the result.
    return r.ec == std::errc() && r.ptr == e;
}

bool toColor(const Token& t, int& out) {
    // Exactly six digits and no prefix: FF8000 gives 0xFF8000. The largest value, 0xFFFFFF, fits
    // an int, and out is left alone on failure.
    if (t.quoted || t.text.size() != 6) return false;
    unsigned v = 0;
    auto r = std::from_chars(t.text.data(), t.text.data() + 6, v, 16);
    if (r.ec != std::errc() || r.ptr != t.text.data() + 6) return false;
    out = static_cast<int>(v);
    return true;
}

std::string lineError(int line, const std::string& what) {
    return "line " + std::to_string(line) + ": " + what;
}

// Checks that every ${name} in a text names a variable.
bool checkRefs(const std::string& text, const EntryTable& table, std::string& bad) {
    size_t p = 0;
    // Checking at parse time reports a misspelt name with its line, where expandText would
    // silently leave it out of the text.
    while ((p = text.find("${", p)) != std::string::npos) {
        const size_t close = text.find('}', p);
        if (close == std::string::npos) {
            bad = "unclosed ${";
            return false;
        }
        const std::string name = text.substr(p + 2, close - p - 2);
        const Entry* e = table.get(table.find(name));
        // An empty ${} ends up here too, since find gives 0 for a name that was never added.
        if (!e || (e->kind != EntryKind::Int && e->kind != EntryKind::Str)) {
            bad = "unknown variable " + name;
            return false;
        }
        p = close + 1;
    }
    return true;
}

// --- declarations ---

bool objectKind(const std::string& word, EntryKind& kind) {
    // kind is written on a match and otherwise left as it was; declare uses the call both as its
    // test and to set the entry's kind.
    if (word == "group")
        kind = EntryKind::Group;
    else if (word == "rect")
        kind = EntryKind::Rect;
    else if (word == "image")
        kind = EntryKind::Image;
    else if (word == "text")
        kind = EntryKind::Text;
    else
        return false;
    return true;
}

bool readAttributes(const std::vector<Token>& tk, size_t from, EntryTable& table, Entry& e,
                    std::string& why) {
    // Attributes come as triples of key, "=" and value, hence the step of 3; a cut-off last triple
    // is caught by the size test. The entry's kind is not looked at here.
    for (size_t i = from; i < tk.size(); i += 3) {
        if (i + 2 >= tk.size() || tk[i + 1].text != "=" || tk[i + 1].quoted) {
            why = "expected name=value";
            return false;
        }
        const std::string& key = tk[i].text;
        const Token& val = tk[i + 2];
        int n = 0;
        if (key == "parent") {
            const int p = table.find(val.text);
            const Entry* pe = table.get(p);
            // The parent must already be in the table, and the entry being read is not, so it
            // cannot name itself. This keeps parents at lower handles and rules out the cycles
            // that would hang EntryTable's walks.
            if (!pe || !pe->isObject()) {
                why = "unknown parent " + val.text;
                return false;
            }
            e.parent = p;
            continue;
        }
        if (key == "file") {
            if (!val.quoted) {
                why = "file needs a quoted name";
                return false;
            }
            e.file = val.text;
            continue;
        }
        if (key == "color") {
            if (!toColor(val, n)) {
                why = "colour is six hex digits RRGGBB";
                return false;
            }
            e.rgb = static_cast<uint32_t>(n);
            continue;
        }
        // The keys with text, name or colour values have been dealt with above; whatever is left
        // takes a number.
        if (!toInt(val, n)) {
            why = "bad number for " + key;
            return false;
        }
        // Each range is tested together with its key, so alpha=300 matches no branch and falls
        // through to the final error, just like an unknown key.
        if (key == "x")
            e.x = n;
        else if (key == "y")
            e.y = n;
        else if (key == "w" && n >= 0 && n <= kMaxObjectSide)
            e.w = n;
        else if (key == "h" && n >= 0 && n <= kMaxObjectSide)
            e.h = n;
        else if (key == "visible" && (n == 0 || n == 1))
            e.visible = n != 0;
        else if (key == "alpha" && n >= 0 && n <= 255)
            e.alpha = n;
        else if (key == "size" && n >= 4 && n <= 128)
            e.size = n;
        else if (key == "speed" && n >= 0 && n <= 600)
            e.speed = n;
        else if (key == "line" && n >= 0 && n <= 256)
            e.lineHeight = n;
        else if (key == "u" && n >= 0)
            e.u = n;
        else if (key == "v" && n >= 0)
            e.v = n;
        else {
            why = "unknown attribute or value out of range: " + key;
            return false;
        }
    }
    return true;
}

bool declare(const std::vector<Token>& tk, EntryTable& table, std::string& fontFile,
             std::string& why) {
    const std::string& word = tk[0].text;
    // The font is no table entry: it takes no handle, and a later font line replaces an earlier
    // one.
    if (word == "font") {
        if (tk.size() != 2 || !tk[1].quoted) {
            why = "font \"file\"";
            return false;
        }
        fontFile = tk[1].text;
        return true;
    }
    if (tk.size() < 2 || tk[1].quoted || tk[1].text.size() < 1) {
        why = "expected a name after " + word;
        return false;
    }
    Entry e;
    e.name = tk[1].text;
    // Handle 0 means unknown, so anything else is a name in use. Variables, sounds and objects
    // share one set of names.
    if (table.find(e.name)) {
        why = "duplicate name " + e.name;
        return false;
    }
    if (word == "int") {
        e.kind = EntryKind::Int;
        // The number is optional; without it the variable starts at 0.
        if (tk.size() > 3 || (tk.size() == 3 && !toInt(tk[2], e.value))) {
            why = "int NAME [number]";
            return false;
        }
    } else if (word == "string") {
        e.kind = EntryKind::Str;
        if (tk.size() > 3 || (tk.size() == 3 && !tk[2].quoted)) {
            why = "string NAME [\"text\"]";
            return false;
        }
        if (tk.size() == 3) e.str = tk[2].text;
    } else if (word == "music") {
        e.kind = EntryKind::Music;
        if (tk.size() != 2) {
            why = "music NAME";
            return false;
        }
    } else if (objectKind(word, e.kind)) {
        // Attributes start at token 2, behind the kind and the name.
        if (!readAttributes(tk, 2, table, e, why)) return false;
        if (e.kind == EntryKind::Image && e.file.empty()) {
            why = "image needs file=\"...\"";
            return false;
        }
        // Both sides default to 0, so a text has to state them; a group, rect or image may leave
        // them out.
        if (e.kind == EntryKind::Text && (e.w <= 0 || e.h <= 0)) {
            why = "text needs w and h";
            return false;
        }
        // The default is the size plus a quarter, rounded down: 16 gives 20, 18 gives 22. Writing
        // line=0 asks for this default as well.
        if (e.lineHeight == 0) e.lineHeight = e.size + e.size / 4;
    } else {
        why = "unknown declaration " + word;
        return false;
    }
    // Added after the checks have passed, so a refused line leaves no half-read entry behind.
    table.add(std::move(e));
    return true;
}

// --- layouts ---

struct StepSpec {
    const char* word;
    StepOp op;
    // argument pattern: o object, t text object, v variable, n number, c colour, s string,
    // x number or string (for set)
    const char* args;
    // Whether the step may stand in a rule. text and add qualify, although in the timeline they
    // block while typing.
    bool instant;
};

// clang-format off
constexpr StepSpec kSteps[] = {
    {"set", StepOp::Set, "vx", true},
    {"show", StepOp::Show, "o", true},
    {"hide", StepOp::Hide, "o", true},
    {"alpha", StepOp::Alpha, "on", true},
    {"fade", StepOp::Fade, "onn", true},
    {"pos", StepOp::Pos, "onn", true},
    {"move", StepOp::Move, "onnn", true},
    {"color", StepOp::Color, "oc", true},
    {"clear", StepOp::Clear, "t", true},
    {"text", StepOp::Text, "ts", true},
    {"add", StepOp::Add, "ts", true},
    {"key", StepOp::Key, "", false},
    {"wait", StepOp::Wait, "n", false},
    {"skip", StepOp::Skip, "", false},
    {"music", StepOp::Music, "s", true},
    {"stopmusic", StepOp::StopMusic, "", true},
    {"hold", StepOp::Hold, "", false},
    {"end", StepOp::End, "", false},
};
// clang-format on

bool readStep(const std::vector<Token>& tk, size_t from, size_t to, const EntryTable& table,
              bool inRule, Step& step, std::string& why) {
    // An empty range comes from two semicolons in a row or one right after "do".
    if (from >= to || tk[from].quoted) {
        why = "expected a step";
        return false;
    }
    const StepSpec* spec = nullptr;
    for (const auto& s : kSteps) {
        if (tk[from].text == s.word) spec = &s;
    }
    if (!spec) {
        why = "unknown step " + tk[from].text;
        return false;
    }
    if (inRule && !spec->instant) {
        why = std::string(spec->word) + " cannot run in a rule";
        return false;
    }
    step.op = spec->op;
    const std::string pattern = spec->args;
    // The pattern has one letter per argument, so its length is the exact count: move takes an
    // object and three numbers. On a timeline line a ";" counts as an argument too, so steps
    // cannot be chained there.
    if (to - from - 1 != pattern.size()) {
        why = std::string("wrong number of arguments for ") + spec->word;
        return false;
    }
    // Numbers fill a, b and c in the order written: move box 10 20 30 gives a = 10, b = 20, c =
    // 30.
    int numbers = 0;
    for (size_t k = 0; k < pattern.size(); ++k) {
        const Token& t = tk[from + 1 + k];
        const char p = pattern[k];
        if (p == 'o' || p == 't' || p == 'v') {
            const int h = table.find(t.text);
            // A quoted name is refused even if the table knows it.
            const Entry* e = t.quoted ? nullptr : table.get(h);
            const bool fits =
                e && (p == 'o'   ? e->isObject()
                      : p == 't' ? e->kind == EntryKind::Text
                                 : e->kind == EntryKind::Int || e->kind == EntryKind::Str);
            if (!fits) {
                why = "unknown or unsuitable name " + t.text;
                return false;
            }
            step.target = h;
        } else if (p == 'n' || p == 'c') {
            int n = 0;
            if (!(p == 'n' ? toInt(t, n) : toColor(t, n))) {
                why = p == 'n' ? "expected a number" : "colour is six hex digits RRGGBB";
                return false;
            }
            (numbers == 0 ? step.a : numbers == 1 ? step.b : step.c) = n;
            ++numbers;
        } else if (p == 's') {
            if (!t.quoted) {
                why = "expected a quoted text";
                return false;
            }
            step.text = t.text;
            step.hasText = true;
        } else {  // 'x': the variable's own kind decides
            // target is already set, because set's pattern "vx" puts the variable before its
            // value. Changing that order would make this lookup return null.
            const bool isStr = table.get(step.target)->kind == EntryKind::Str;
            if (isStr != t.quoted || (!isStr && !toInt(t, step.a))) {
                why = isStr ? "string variable needs a quoted text" : "int variable needs a number";
                return false;
            }
            // Kept for a number as well; hasText says whether the text or a holds the value.
            step.text = t.text;
            step.hasText = isStr;
        }
    }
    // Zero is allowed.
    if (step.op == StepOp::Wait && step.a < 0) {
        why = "negative wait";
        return false;
    }
    if (step.op == StepOp::Move && step.c < 0) {
        why = "negative frames";
        return false;
    }
    // The text of a music step is a file name, so its references are not checked.
    if (step.hasText &&
        (step.op == StepOp::Text || step.op == StepOp::Add || step.op == StepOp::Set) &&
        !checkRefs(step.text, table, why)) {
        return false;
    }
    return true;
}

bool readRule(const std::vector<Token>& tk, const EntryTable& table, Rule& rule, int line,
              std::string& why) {
    // The fixed part takes tokens 0 to 3, so with at least one step there are five or more.
    if (tk.size() < 5 || tk[3].text != "do") {
        why = "on VARIABLE VALUE do STEP [; STEP ...]";
        return false;
    }
    const Entry* e = tk[1].quoted ? nullptr : table.get(table.find(tk[1].text));
    // The value to match is a number, so string variables cannot be watched.
    if (!e || e->kind != EntryKind::Int) {
        why = "rules watch int variables: " + tk[1].text;
        return false;
    }
    rule.variable = table.find(tk[1].text);
    if (!toInt(tk[2], rule.value)) {
        why = "expected a number";
        return false;
    }
    size_t from = 4;
    // In "on hp 0 do show a; hide b" the first step spans tokens 4 to 5 and the second 7 to 8,
    // with the separator at 6 skipped. A semicolon at the very end is accepted, because from then
    // equals the token count.
    while (from < tk.size()) {
        size_t to = from;
        while (to < tk.size() && !(tk[to].text == ";" && !tk[to].quoted)) ++to;
        Step step;
        step.line = line;
        // The true marks a rule, which makes readStep refuse steps that wait.
        if (!readStep(tk, from, to, table, true, step, why)) return false;
        rule.steps.push_back(std::move(step));
        from = to + 1;
    }
    return true;
}

}  // namespace

bool parseDeclarations(std::string_view source, EntryTable& table, std::string& fontFile,
                       std::string& error) {
    LineReader reader(source);
    std::vector<Token> tk;
    std::string why;
    while (reader.next(tk, why)) {
        // A splitting error comes first, as the tokens cannot be relied on then. why needs no
        // reset between lines, since the first failure returns.
        if (!why.empty() || !declare(tk, table, fontFile, why)) {
            error = lineError(reader.line(), why);
            return false;
        }
    }
    return true;
}

bool parseLayout(std::string_view source, const EntryTable& table, Layout& layout,
                 std::string& error) {
    LineReader reader(source);
    std::vector<Token> tk;
    std::string why;
    // A Layout can be parsed into again; its name is left for the caller to set.
    layout.rules.clear();
    layout.steps.clear();
    while (reader.next(tk, why)) {
        bool ok = why.empty();
        // tk[0] exists here: without an error, next returns true for non-empty lines alone.
        if (ok && tk[0].text == "on" && !tk[0].quoted) {
            Rule rule;
            ok = readRule(tk, table, rule, reader.line(), why);
            if (ok) layout.rules.push_back(std::move(rule));
        } else if (ok) {
            Step step;
            step.line = reader.line();
            ok = readStep(tk, 0, tk.size(), table, false, step, why);
            // Steps keep the order of the source, whatever rules stand between them.
            if (ok) layout.steps.push_back(std::move(step));
        }
        if (!ok) {
            error = lineError(reader.line(), why);
            return false;
        }
    }
    return true;
}

std::string expandText(const std::string& text, const EntryTable& table) {
    std::string out;
    size_t p = 0;
    while (p < text.size()) {
        const size_t ref = text.find("${", p);
        const size_t close = ref == std::string::npos ? ref : text.find('}', ref);
        // Covers both "no reference left" and "reference never closed"; either way the rest is
        // copied as it stands.
        if (close == std::string::npos) {
            out.append(text, p, std::string::npos);
            break;
        }
        out.append(text, p, ref - p);
        const Entry* e = table.get(table.find(text.substr(ref + 2, close - ref - 2)));
        // With hp = 5, "HP ${hp}!" becomes "HP 5!". A name that is no variable adds nothing.
        if (e && e->kind == EntryKind::Str)
            out += e->str;
        else if (e && e->kind == EntryKind::Int)
            out += std::to_string(e->value);
        // Goes on behind the brace in the source text, so a string value that itself contains
        // ${...} is not expanded again and cannot recurse.
        p = close + 1;
    }
    return out;
}

}  // namespace qiv
