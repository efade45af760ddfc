// "Velko.dat": magic "REC1", checksum, the progress block and six score tables of ten, all but
// the magic under key row 2. Exactly 8,998 bytes.
#pragma once

#include <string>

#include "core/play_record.h"

struct SaveData {
    ProgressRecord progress;
    ScoreTables scoreTables;
};

inline constexpr long kSaveFileSize = 4 + 2 + ProgressRecord::kSize + 60 * PlayRecord::kSize;
static_assert(kSaveFileSize == 8998);

// Empty progress; every table "--------" with 1,000,000 down to 100,000.
SaveData defaultSaveData();

enum class SaveRead { Loaded, Missing, Damaged };

// Never fails: anything but a sound file gives the defaults. A damaged file is first moved
// aside to "<path>.bad" (or ".bad2" .. ".bad9" while an older one is kept there), so nothing
// the player had is lost silently; where it went is said on stderr and in keptAs. A sound
// file's counts, stages and score entries are brought into range before use.
SaveRead readSaveFile(const std::string& path, SaveData* out, std::string* keptAs = nullptr);
// Written beside the old file and renamed over it once checked; false leaves the old file.
bool writeSaveFile(const std::string& path, const SaveData& data);
