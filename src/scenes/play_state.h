// What the scenes share about play: the save data read at start-up, the replay headers, and the
// game being played or watched.
#pragma once

#include "core/play_record.h"
#include "scenes/replay_file.h"

struct PlayState {
    ProgressRecord progress;
    ScoreTables scoreTables;
    ReplayHeaders replayHeaders;
    PlayRecord currentRecord;
    int replaySlot = -1;  // -1 live play, else the replay's slot
    int versusCpu = 0;    // 0 a second player, 1 the computer
};
