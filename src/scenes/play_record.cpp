/*
 * Converts the records to and from fixed little-endian bytes, independent of the host's byte
 * order. Writer and Reader advance a pointer by the size of the type they handle, so the order of
 * the calls is the file layout, and encode() and decode() must keep the same order and types.
 * Neither checks bounds: the caller supplies kSize bytes.
 */
#include "scenes/play_record.h"

#include <cstring>

namespace {

struct Writer {
    uint8_t* p;
    template <typename T>
    void put(T v) {
        // A negative value is sign-extended, then cut to its own size: int16_t -2 is written as FE
        // FF.
        auto u = static_cast<uint64_t>(v);
        for (size_t i = 0; i < sizeof(T); ++i) *p++ = static_cast<uint8_t>(u >> (8 * i));
    }
};

struct Reader {
    const uint8_t* p;
    template <typename T>
    T get() {
        uint64_t u = 0;
        for (size_t i = 0; i < sizeof(T); ++i) u |= uint64_t{*p++} << (8 * i);
        // The cast brings the sign back: FE FF gives 0xFFFE, which is -2 as int16_t.
        return static_cast<T>(u);
    }
};

}  // namespace

// The fields add up to kSize: 16 bytes up to the name, then 8, 8, 32, 56, 8 and 16 make 144.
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
    // The fields fill 96 + 12 + 96 = 204 bytes; clearing first gives the other 148 a fixed value.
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

// Reads the first 204 bytes and ignores the tail.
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
