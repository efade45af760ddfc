/*
 * Turns records into their fixed little-endian bytes and back, and bounds values that came from a
 * file. Encoding and decoding walk the fields in the same order through a moving byte pointer, so
 * a field added or moved on one side must change on the other too. Decoding takes numbers as they
 * are; the range checks are separate calls, which either reject a replay header or pull stored
 * values into range.
 */
#include "core/play_record.h"

#include <algorithm>
#include <cstring>

namespace {

// The argument's type sets the width written, and nothing here checks the end of the buffer.
struct Writer {
    uint8_t* p;
    template <typename T>
    void put(T v) {
        auto u = static_cast<uint64_t>(v);
        // Only the low bytes go out, so an int8_t of -1, widened to all ones, becomes the single
        // byte 0xFF.
        for (size_t i = 0; i < sizeof(T); ++i) *p++ = static_cast<uint8_t>(u >> (8 * i));
    }
};

struct Reader {
    const uint8_t* p;
    template <typename T>
    T get() {
        uint64_t u = 0;
        for (size_t i = 0; i < sizeof(T); ++i) u |= uint64_t{*p++} << (8 * i);
        // Narrowing brings the sign back: 0xFF read as int8_t is -1.
        return static_cast<T>(u);
    }
};

bool inRange(int v, int lo, int hi) { return v >= lo && v <= hi; }

bool validCharacter(int c, bool versus) {
    return inRange(c, 0, 5) || (versus && inRange(c, 10, 15));
}

bool validDifficulty(int d, int mode) { return mode == 1 ? d == 5 : inRange(d, 0, 3); }

}  // namespace

// 6 leading bytes, 10 of name, 8 of time, 8 of lives, 32 of mates, 64 of scores and 16 of
// continues make 144.
void PlayRecord::encode(uint8_t* out) const {
    Writer w{out};
    w.put(mode);
    w.put(character[0]);
    w.put(character[1]);
    w.put(level);
    w.put(difficulty);
    w.put(stage);
    for (char c : name) w.put(static_cast<uint8_t>(c));
    w.put(time);
    for (int8_t v : lives) w.put(v);
    for (const auto& row : mates)
        for (int8_t v : row) w.put(v);
    for (int64_t v : stageScore) w.put(v);
    w.put(finalScore);
    for (int16_t v : continues) w.put(v);
}

PlayRecord PlayRecord::decode(const uint8_t* in) {
    PlayRecord r;
    Reader d{in};
    r.mode = d.get<uint8_t>();
    r.character[0] = d.get<int8_t>();
    r.character[1] = d.get<int8_t>();
    r.level = d.get<int8_t>();
    r.difficulty = d.get<int8_t>();
    r.stage = d.get<int8_t>();
    for (char& c : r.name) c = static_cast<char>(d.get<uint8_t>());
    // a file that players exchange may hold ten letters: the name is shown as a C string
    r.name[sizeof r.name - 1] = '\0';
    r.time = d.get<int64_t>();
    for (int8_t& v : r.lives) v = d.get<int8_t>();
    for (auto& row : r.mates)
        for (int8_t& v : row) v = d.get<int8_t>();
    for (int64_t& v : r.stageScore) v = d.get<int64_t>();
    r.finalScore = d.get<int64_t>();
    for (int16_t& v : r.continues) v = d.get<int16_t>();
    return r;
}

void ProgressRecord::encode(uint8_t* out) const {
    // The fields take 96 + 12 + 96 = 204 bytes; without this the other 148 would keep whatever the
    // buffer held.
    std::memset(out, 0, kSize);
    Writer w{out};
    for (const auto& row : clearCount)
        for (int32_t v : row) w.put(v);
    w.put(heroUnlocked);
    w.put(extraUnlocked);
    w.put(reserved);
    for (const auto& row : bestStage)
        for (int32_t v : row) w.put(v);
}

ProgressRecord ProgressRecord::decode(const uint8_t* in) {
    ProgressRecord r;
    Reader d{in};
    for (auto& row : r.clearCount)
        for (int32_t& v : row) v = d.get<int32_t>();
    r.heroUnlocked = d.get<uint32_t>();
    r.extraUnlocked = d.get<uint32_t>();
    r.reserved = d.get<uint32_t>();
    for (auto& row : r.bestStage)
        for (int32_t& v : row) v = d.get<int32_t>();
    return r;
}

bool PlayRecord::isValidHeader() const {
    // mode is unsigned, so an upper bound is enough; stage 0, the empty record, fails here.
    if (mode > 2 || !inRange(stage, 1, 5)) return false;
    const bool versus = mode == 1;
    if (!validCharacter(character[0], versus) || !validCharacter(character[1], versus))
        return false;
    if (!validDifficulty(difficulty, mode)) return false;
    // Entry 6 holds the switches: both bits set give 3, the top of the range.
    for (int i = 0; i < 7; ++i) {
        if (!inRange(continues[i], 0, 3)) return false;
    }
    // the versus life index picks lives[side + 2v]: only 0 keeps it inside the chosen lives
    if (continues[7] != 0) return false;
    for (int8_t v : lives) {
        if (!inRange(v, 0, 7)) return false;
    }
    for (const auto& row : mates) {
        for (int8_t v : row) {
            if (!inRange(v, -1, 3)) return false;
        }
    }
    return std::memchr(name, '\0', sizeof name) != nullptr;
}

void PlayRecord::clampScoreEntry() {
    // a table line shows only the name; the characters pick names and pictures by value mod 10
    for (int8_t& c : character) {
        // Passing true admits 10..15 whatever the mode, so 12 stays while 7 becomes 0.
        if (!validCharacter(c, true)) c = 0;
    }
    name[sizeof name - 1] = '\0';
}

void ProgressRecord::clampCounts() {
    for (auto& row : clearCount) {
        for (int32_t& v : row) v = std::clamp(v, 0, kMaxClearCount);
    }
    for (auto& row : bestStage) {
        for (int32_t& v : row) v = std::clamp(v, 0, 5);
    }
}

int ProgressRecord::backdropIndex() const {
    // Summed in 64 bits, so even unclamped counts cannot overflow; 3 + 2 clears give 5, returned
    // as 4.
    int64_t n = 0;
    for (int d = 0; d < 4; ++d) n += int64_t{clearCount[0][d]} + clearCount[5][d];
    return static_cast<int>(std::clamp<int64_t>(n, 0, 4));
}
