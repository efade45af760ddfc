/*
 * Splits a description line into words and hands out its settings as numbers or text. splitWords
 * cuts the line, fromWords separates positional words from keyed ones, and the readers mark each
 * key they find as used. The marks sit in a mutable map so that const readers can set them.
 * unusedKeys() lists what is still unmarked, so it makes sense only after all the reads.
 */
#include "synth/param_list.h"

#include <cstdlib>
#include <stdexcept>

namespace synth {

double parseNumber(const std::string& word) {
    if (word.empty()) throw std::runtime_error("empty number");
    char* end = nullptr;
    double v = std::strtod(word.c_str(), &end);
    // strtod stops at the first character it cannot use, so leftovers such as the x in "12x" show
    // up here.
    if (end == nullptr || *end != '\0') throw std::runtime_error("not a number: " + word);
    return v;
}

std::vector<std::string> splitWords(const std::string& line) {
    std::vector<std::string> out;
    std::string cur;
    bool inQuote = false;
    // Tells an empty quoted word, which is kept, from no word at all, which an empty cur alone
    // could not do.
    bool have = false;
    for (char c : line) {
        if (inQuote) {
            if (c == '"') {
                inQuote = false;
            } else {
                cur += c;
            }
            continue;
        }
        // Inside a word, as in c#4, the '#' is an ordinary character, and within quotes it never
        // gets here.
        if (c == '#' && !have) break;
        if (c == '"') {
            inQuote = true;
            have = true;
            continue;
        }
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            if (have) out.push_back(cur);
            cur.clear();
            have = false;
            continue;
        }
        cur += c;
        have = true;
    }
    if (inQuote) throw std::runtime_error("unclosed quote");
    if (have) out.push_back(cur);
    return out;
}

ParamList ParamList::fromWords(const std::vector<std::string>& words, size_t first) {
    ParamList p;
    for (size_t i = first; i < words.size(); ++i) {
        // Only the first '=' separates: "a=b=c" gives key a with value "b=c".
        auto eq = words[i].find('=');
        if (eq == std::string::npos) {
            p.words.push_back(words[i]);
            continue;
        }
        std::string key = words[i].substr(0, eq);
        if (p.values.count(key) != 0) throw std::runtime_error("key given twice: " + key);
        p.values[key] = words[i].substr(eq + 1);
        // Every key gets an entry from the start, so unusedKeys() need not look at values.
        p.used[key] = false;
    }
    return p;
}

double ParamList::number(const std::string& key, double fallback) const {
    auto it = values.find(key);
    if (it == values.end()) return fallback;
    used[key] = true;
    return parseNumber(it->second);
}

std::vector<double> ParamList::numbers(const std::string& key) const {
    std::vector<double> out;
    auto it = values.find(key);
    if (it == values.end()) return out;
    used[key] = true;
    std::string cur;
    // The added comma closes the last number, so "1,2" yields both. An empty piece, as in "1,,2"
    // or a key with no value, makes parseNumber throw.
    for (char c : it->second + ",") {
        if (c == ',') {
            out.push_back(parseNumber(cur));
            cur.clear();
        } else {
            cur += c;
        }
    }
    return out;
}

bool ParamList::sweep(const std::string& key, double& from, double& to) const {
    auto it = values.find(key);
    // Leaves from and to untouched, so a caller may try several keys on the same pair of
    // variables.
    if (it == values.end()) return false;
    used[key] = true;
    auto gt = it->second.find('>');
    if (gt == std::string::npos) {
        from = to = parseNumber(it->second);
    } else {
        from = parseNumber(it->second.substr(0, gt));
        to = parseNumber(it->second.substr(gt + 1));
    }
    return true;
}

std::string ParamList::text(const std::string& key, const std::string& fallback) const {
    auto it = values.find(key);
    if (it == values.end()) return fallback;
    used[key] = true;
    return it->second;
}

std::vector<std::string> ParamList::unusedKeys() const {
    std::vector<std::string> out;
    // The map is ordered, so unused keys come out sorted by name, not in the order of the line.
    for (const auto& [key, wasUsed] : used) {
        if (!wasUsed) out.push_back(key);
    }
    return out;
}

}  // namespace synth
