/*
 * Turns note text into timed events at the end of a voice. Both readers place an event at the
 * voice's current length and then lengthen the voice, so time is simply the sum of what has been
 * read. Octave, default length and velocity are references into the voice and so carry over from
 * one line to the next, while the text and the cursor start afresh with each tonal line. Helpers
 * move the shared cursor past what they consume, and errors are thrown with a column.
 */
#include "mml_reader.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace {

// Semitones above the c of the same octave, so a and b come out high (9 and 11). The letter must
// be in a..g, as nothing here checks it.
int semitoneOf(char letter) {
    static const int kSemis[7] = {9, 11, 0, 2, 4, 5, 7};  // a b c d e f g
    return kSemis[letter - 'a'];
}

struct ChordShape {
    const char* name;
    std::vector<int> steps;
};

// Steps are semitones above the root, and the empty name is the plain major triad. A 14 is the
// ninth, an octave above the second. The table is built once, on the first call.
const std::vector<ChordShape>& chordShapes() {
    static const std::vector<ChordShape> kShapes = {
        {"", {0, 4, 7}},          {"m", {0, 3, 7}},         {"7", {0, 4, 7, 10}},
        {"m7", {0, 3, 7, 10}},    {"maj7", {0, 4, 7, 11}},  {"sus4", {0, 5, 7}},
        {"sus2", {0, 2, 7}},      {"dim", {0, 3, 6}},       {"aug", {0, 4, 8}},
        {"add9", {0, 4, 7, 14}},  {"madd9", {0, 3, 7, 14}}, {"m9", {0, 3, 7, 10, 14}},
        {"6", {0, 4, 7, 9}},      {"m6", {0, 3, 7, 9}},     {"5", {0, 7, 12}},
        {"7sus4", {0, 5, 7, 10}}, {"dim7", {0, 3, 6, 9}},   {"m7b5", {0, 3, 6, 10}}};
    return kShapes;
}

}  // namespace

// Returns -1 and leaves the cursor alone when no digit is there, which lets callers tell a missing
// number from 0.
int MmlReader::readNumber() {
    if (at >= src.size() || !std::isdigit(static_cast<unsigned char>(src[at]))) return -1;
    int n = 0;
    while (at < src.size() && std::isdigit(static_cast<unsigned char>(src[at]))) {
        n = n * 10 + (src[at] - '0');
        // Tested after each digit, so the int cannot overflow however long the digits run.
        if (n > 100000) throw std::runtime_error("number too large");
        ++at;
    }
    return n;
}

// A missing number means the default length, and dots still apply to it. Each dot adds half of the
// previous addition: "4.." is 1/4 + 1/8 + 1/16, or 7/16 of a whole.
int MmlReader::readLength() {
    int n = readNumber();
    int ticks = defaultLength;
    if (n >= 0) {
        // Zero is tested first because the remainder would divide by it. The remainder test keeps
        // lengths in whole ticks, so that bar checks stay exact.
        if (n == 0 || kTicksPerWhole % n != 0) {
            throw std::runtime_error("length " + std::to_string(n) + " does not divide a whole");
        }
        ticks = kTicksPerWhole / n;
    }
    int add = ticks;
    while (at < src.size() && src[at] == '.') {
        // An odd count of ticks has no exact half.
        if (add % 2 != 0) throw std::runtime_error("dot too fine");
        add /= 2;
        ticks += add;
        ++at;
    }
    return ticks;
}

int MmlReader::readNote() {
    // MIDI numbering: a in octave 4 is 12 * 5 + 9 = 69, and c there is 60.
    int pitch = 12 * (octave + 1) + semitoneOf(src[at]);
    ++at;
    while (at < src.size() && (src[at] == '+' || src[at] == '-')) {
        pitch += src[at] == '+' ? 1 : -1;
        ++at;
    }
    // Tested after the accidentals, since they and earlier octave shifts can both push the pitch
    // past the ends.
    if (pitch < 12 || pitch > 120) throw std::runtime_error("note out of range");
    return pitch;
}

// Expects the cursor just after the opening brace and leaves it after the closing one, where the
// length is read next. In octave 4, {Am} gives 69, 72 and 76.
void MmlReader::readChordSymbol(std::vector<int>& pitches) {
    auto close = src.find('}', at);
    if (close == std::string::npos) throw std::runtime_error("unclosed {");
    std::string sym = src.substr(at, close - at);
    at = close + 1;
    if (sym.empty() || sym[0] < 'A' || sym[0] > 'G') throw std::runtime_error("bad chord " + sym);
    int root = 12 * (octave + 1) + semitoneOf(static_cast<char>(sym[0] - 'A' + 'a'));
    size_t i = 1;
    // A 'b' right after the root letter is a flat, and what is left is the quality: "Bbm7" has
    // root b flat and quality "m7".
    if (i < sym.size() && (sym[i] == '#' || sym[i] == 'b')) {
        root += sym[i] == '#' ? 1 : -1;
        ++i;
    }
    std::string quality = sym.substr(i);
    for (const auto& shape : chordShapes()) {
        // The whole quality has to match, so the order of the table does not matter.
        if (quality == shape.name) {
            for (int s : shape.steps) pitches.push_back(root + s);
            return;
        }
    }
    throw std::runtime_error("unknown chord quality in " + sym);
}

// Pitches are stored low to high whatever order they were written in. An empty list is a rest,
// which still becomes an event.
void MmlReader::append(std::vector<int> pitches, int length) {
    std::sort(pitches.begin(), pitches.end());
    NoteEvent e;
    // The event starts where the voice ended so far, so this must be read before the length is
    // added below.
    e.tick = voice.length;
    e.length = length;
    e.pitches = std::move(pitches);
    e.velocity = velocity;
    voice.notes.push_back(std::move(e));
    voice.length += length;
}

void MmlReader::readTonal(const std::string& text) {
    src = text;
    at = 0;
    while (at < src.size()) {
        char c = src[at];
        // Kept from the start of the token, because the cursor has often moved on by the time
        // something throws.
        size_t column = at;
        try {
            if (std::isspace(static_cast<unsigned char>(c))) {
                ++at;
            } else if (c == '|') {
                ++at;
                // Bar lines take no time; they only check that the total so far is a whole number
                // of bars. The message gives the place within the bar.
                if (voice.length % barTicks != 0) {
                    throw std::runtime_error("bar line at beat " +
                                             beatsText(voice.length % barTicks));
                }
            } else if (c == 'o') {
                ++at;
                octave = readNumber();
                if (octave < 0 || octave > 8) throw std::runtime_error("octave 0..8");
            } else if (c == '>' || c == '<') {
                ++at;
                octave += c == '>' ? 1 : -1;
            } else if (c == 'l') {
                ++at;
                // Without this test a bare l would quietly read the old default back as the new
                // one.
                if (at >= src.size() || !std::isdigit(static_cast<unsigned char>(src[at]))) {
                    throw std::runtime_error("l needs a length");
                }
                defaultLength = readLength();
            } else if (c == 'v') {
                ++at;
                int n = readNumber();
                if (n < 0 || n > 150) throw std::runtime_error("v takes 0..150");
                velocity = n / 100.0;
            } else if (c >= 'a' && c <= 'g') {
                // Pitch and length are read in separate statements because both move the cursor,
                // and the pitch comes first in the text.
                int pitch = readNote();
                append({pitch}, readLength());
            } else if (c == 'r') {
                ++at;
                append({}, readLength());
            } else if (c == '^') {
                ++at;
                if (voice.notes.empty()) throw std::runtime_error("tie without a note");
                int add = readLength();
                // Both lengths grow, so the next event starts after the tie: "c4^8" lasts 3/8 of a
                // whole. Rests are events too, so a tie after a rest lengthens the rest.
                voice.notes.back().length += add;
                voice.length += add;
            } else if (c == '[') {
                ++at;
                // Octave shifts inside the brackets hold only there: after "[c e g > c]" the next
                // note is back in the old octave.
                int savedOctave = octave;
                std::vector<int> pitches;
                while (at < src.size() && src[at] != ']') {
                    char d = src[at];
                    if (d == ' ') {
                        ++at;
                    } else if (d == '>' || d == '<') {
                        octave += d == '>' ? 1 : -1;
                        ++at;
                    } else if (d >= 'a' && d <= 'g') {
                        pitches.push_back(readNote());
                    } else {
                        throw std::runtime_error("only notes inside [ ]");
                    }
                }
                if (at >= src.size()) throw std::runtime_error("unclosed [");
                ++at;
                octave = savedOctave;
                if (pitches.empty()) throw std::runtime_error("empty chord");
                append(pitches, readLength());
            } else if (c == '{') {
                ++at;
                std::vector<int> pitches;
                readChordSymbol(pitches);
                append(pitches, readLength());
            } else {
                throw std::runtime_error(std::string("unexpected '") + c + "'");
            }
        } catch (const std::runtime_error& e) {
            throw std::runtime_error("column " + std::to_string(column + 1) + ": " + e.what());
        }
    }
}

// Every step character moves time on by a sixteenth; blanks and bar lines do not. "X.x." puts hits
// at steps 0 and 2 and adds four sixteenths.
void MmlReader::readSteps(const std::string& text) {
    const int step = kTicksPerWhole / 16;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == ' ' || c == '\t') continue;
        if (c == '|') {
            if (voice.length % barTicks != 0) {
                throw std::runtime_error("column " + std::to_string(i + 1) + ": bar line off beat");
            }
            continue;
        }
        double v = 0.0;
        if (c == 'X') {
            v = 1.0;
        } else if (c == 'x') {
            v = 0.8;
        } else if (c == 'o') {
            v = 0.45;
        } else if (c != '.') {
            throw std::runtime_error("column " + std::to_string(i + 1) + ": steps are X x o .");
        }
        // A dot leaves no event, only time, unlike the rests of readTonal().
        if (v > 0) {
            NoteEvent e;
            e.tick = voice.length;
            e.length = step;
            e.velocity = v;
            voice.notes.push_back(e);
        }
        voice.length += step;
    }
}
