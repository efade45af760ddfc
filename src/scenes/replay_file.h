// Replay files "replay/NN.rpy" (slots 01..50) and the running input record "temp.dat".
//
// temp.dat:  8 stage offsets (int32, 0 = no block), then stage blocks as the stages ended.
// NN.rpy:    "RPF1", checksum, PlayRecord header, the 8 offsets + 150, then temp.dat's blocks;
//            everything behind the magic under key row 1.
#pragma once

#include <array>
#include <string>

#include "core/play_record.h"

class MyFile;
class PlayerInput;

inline constexpr int kReplaySlots = 50;
inline constexpr int kReplayKey = 1;
inline constexpr long kReplayHead = 4 + 2 + PlayRecord::kSize;  // 150
inline constexpr long kReplayMinSize = kReplayHead + 8 * 4;     // 182
inline constexpr long kRecordOffsets = 8 * 4;

using ReplayHeaders = std::array<PlayRecord, kReplaySlots>;

// "<folder>/replay/NN.rpy" for slot 0..49
std::string replayPath(const std::string& folder, int slot);

// A missing, short or damaged file, or one whose header fails PlayRecord::isValidHeader, is an
// empty slot (stage 0).
void readReplayHeaders(const std::string& folder, ReplayHeaders* headers);

// Copies temp.dat behind the record's head into the slot. The header in memory changes only
// once the file is in place; false when temp.dat cannot be read or the file not written.
bool saveReplay(const std::string& folder, const std::string& tempPath, int slot,
                const PlayRecord& record, ReplayHeaders* headers);

enum class ReplayOpen {
    Ok,
    Missing,    // no such slot or file (removed since start-up, or never written)
    Damaged,    // too short, wrong magic or checksum, or a stage offset outside the file
    BadHeader,  // the header fails PlayRecord::isValidHeader
};

// Opens a replay for playback, checking the file again: it may have changed since start-up.
// On Ok the file is open with key row 1 selected and header holds the file's header; on any
// other result the file is closed and the game goes back to the title.
ReplayOpen openReplay(MyFile* f, const std::string& folder, int slot, PlayRecord* header);
// Moves to the block of stage 1..8; false when the stage has no block or its offset lies
// outside the file.
bool seekReplayStage(MyFile* f, int stage);
// Loads stage 1..8's input records, side 0's into first and, in versus, side 1's into second
// (null otherwise); the inputs keep their modes (set them to replayed first). False when the
// offset or a length does not fit the file: both records are then empty and the replay ends
// at once.
bool loadReplayStage(MyFile* f, int stage, PlayerInput* first, PlayerInput* second);

// The running record of a live game: "wb+" and eight zero offsets. When the file cannot be
// opened, an earlier game's record at path is removed, so that nothing is saved from it.
bool startRunningRecord(MyFile* f, const std::string& path);
// Points stage 1..8's offset at the end of the file and leaves the position there, ready for
// the players' input blocks.
void beginStageBlock(MyFile* f, int stage);
