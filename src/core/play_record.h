// The records that reach files: one play (current settings, replay header, score entry) and the
// progress block of the save file. Layouts are fixed to the byte; serialised field by field.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

struct PlayRecord {
    static constexpr int kSize = 144;

    uint8_t mode = 0;          // 0 story, 1 versus, 2 practice
    int8_t character[2] = {};  // side 0, side 1; 10..15 is the palette variant
    int8_t level = 0;          // side 0; the byte after it is side 1's level
    int8_t difficulty = 0;     // 0 Easy .. 3 Extra; versus 5
    int8_t stage = 0;          // 1..5; 0 marks an empty record
    char name[10] = {};        // up to 8 characters and a terminating zero
    int64_t time = 0;          // seconds since 1970 when the record was stamped
    int8_t lives[8] = {};
    int8_t mates[8][4] = {};  // -1 for none
    int64_t stageScore[7] = {};
    int64_t finalScore = 0;
    int16_t continues[8] = {};

    // The developer switches a game was played with, kept in continues entry 6, which no mode
    // uses (story counts up to entry 5, versus uses 0, 1 and 7), so that its replay plays back
    // with them. Normal play leaves it 0.
    static constexpr int kSwitchesEntry = 6;
    static constexpr int kSwitchUnhittable = 1;    // side 0 loses no life
    static constexpr int kSwitchSkipDialogue = 2;  // dialogue layouts skip at once
    int switches() const { return continues[kSwitchesEntry]; }

    void encode(uint8_t* out) const;  // kSize bytes, little-endian
    static PlayRecord decode(const uint8_t* in);
    friend bool operator==(const PlayRecord&, const PlayRecord&) = default;

    // A replay header from a file, checked before any field is used as an index or a name:
    // mode 0..2, stage 1..5, characters 0..5 (10..15 in versus), difficulty 0..3 (versus 5),
    // continues 0..3 with the versus life index (entry 7) 0, lives 0..7, companions -1..3, and
    // a name that ends inside its ten bytes.
    bool isValidHeader() const;
    // A score-table entry from the save file: characters outside 0..5 and 10..15 become 0 and
    // the name ends inside its ten bytes; everything else stays as stored.
    void clampScoreEntry();
};

static_assert(offsetof(PlayRecord, time) == 16);
static_assert(offsetof(PlayRecord, lives) == 24);
static_assert(offsetof(PlayRecord, stageScore) == 64);
static_assert(offsetof(PlayRecord, finalScore) == 120);
static_assert(offsetof(PlayRecord, continues) == 128);
static_assert(sizeof(PlayRecord) == PlayRecord::kSize);

struct ProgressRecord {
    static constexpr int kSize = 352;

    int32_t clearCount[6][4] = {};  // story clears per character and difficulty
    uint32_t heroUnlocked = 0;
    uint32_t extraUnlocked = 0;
    uint32_t reserved = 0;
    int32_t bestStage[6][4] = {};  // highest story stage cleared

    static constexpr int32_t kMaxClearCount = 999999;  // room for the ending's +1

    void encode(uint8_t* out) const;  // kSize bytes; the reserved tail is zero
    static ProgressRecord decode(const uint8_t* in);
    friend bool operator==(const ProgressRecord&, const ProgressRecord&) = default;

    // Clear counts 0..kMaxClearCount and best stages 0..5, as read from a save file.
    void clampCounts();
    // The title backdrop: both protagonists' (0 and 5) clears over every difficulty, 0..4.
    int backdropIndex() const;
};

using ScoreTables = std::array<std::array<PlayRecord, 10>, 6>;  // per character, best first
