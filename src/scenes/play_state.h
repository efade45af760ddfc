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
    // The last live game could not start its running record: temp.dat, if any is left, holds
    // another game's input and is never saved as this one's replay.
    bool recordLost = false;
};
