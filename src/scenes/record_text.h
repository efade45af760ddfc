// The texts the title shows of stored plays: the replay list's lines and descriptions, the
// ranking's lines, and where a new story score enters its table. Every text is cut to the
// caller's buffer; a name is read to its ending zero or its eighth character at most.
#pragma once

#include <cstddef>

#include "core/play_record.h"

// By character value modulo 10 (palette variants share their character's name).
const char* characterName(int character);
// "Easy", "Normal", "Hard", "Extra"; "?" outside 0..3.
const char* difficultyName(int difficulty);

// "%02d ST NAME         SCORE yy/mm/dd HH:MM" (ST, VS, PR by mode), or the empty slot's dashes.
void formatReplaySlotLine(char* out, size_t size, int slot, const PlayRecord& record);
// The hint of a slot: "Empty", or the characters, difficulty, stage and continues or lives.
void describeReplaySlot(char* out, size_t size, const PlayRecord& record);
// " 1st. NAME         SCORE yy/mm/dd HH:MM" for rank 0..9.
void formatRankingLine(char* out, size_t size, int rank, const PlayRecord& record);

using ScoreTable = std::array<PlayRecord, 10>;
// Where a story score enters the table: below every entry with a higher or equal score;
// -1 when it does not beat entry 9.
int rankingPosition(const ScoreTable& table, int64_t score);
// Entries position .. 8 move down one (entry 9 drops out); the record takes its place.
void insertScore(ScoreTable* table, int position, const PlayRecord& record);
