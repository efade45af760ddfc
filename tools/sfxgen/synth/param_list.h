// "key=value" words of one line of a sound or music description.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace synth {

class ParamList {
public:
    // Words without '=' are kept in order as positional words.
    static ParamList fromWords(const std::vector<std::string>& words, size_t first);

    bool has(const std::string& key) const { return values.count(key) != 0; }
    double number(const std::string& key, double fallback) const;
    // "a,b,c" as numbers; an empty list when the key is missing.
    std::vector<double> numbers(const std::string& key) const;
    // "a>b": the value at the start and at the end (both a when there is no '>').
    bool sweep(const std::string& key, double& from, double& to) const;
    std::string text(const std::string& key, const std::string& fallback) const;
    const std::vector<std::string>& positional() const { return words; }
    // Keys that no reader asked for: a misspelt key is an error, not a silent default.
    std::vector<std::string> unusedKeys() const;

private:
    std::map<std::string, std::string> values;
    std::vector<std::string> words;
    mutable std::map<std::string, bool> used;
};

// Splits a line at blanks; '#' at the start of a word opens a comment; "..." keeps blanks inside
// one word.
std::vector<std::string> splitWords(const std::string& line);

// A number of the whole word, or throws std::runtime_error naming the word.
double parseNumber(const std::string& word);

}  // namespace synth
