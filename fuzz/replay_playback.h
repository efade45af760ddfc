// The playback read of a replay, as the game scene does it at each stage set-up: seek to the
// stage's block, load side 0's record and then side 1's, and replay them frame by frame.
#pragma once

#include <cstddef>

#include "core/my_file.h"
#include "input/key_table.h"
#include "input/player_input.h"
#include "scenes/replay_file.h"

namespace fuzzfile {

// Every stage of an opened replay as playback loads it; no record may be longer than the file,
// and each replays exactly its bytes, one frame each, then reports the end.
inline void playAllStages(MyFile& f, const PlayRecord& header, long fileSize) {
    static const KeyTable keys{};
    static PlayerInput first(keys), second(keys);
    const bool versus = header.mode == 1;
    for (int stage = 0; stage <= 9; ++stage) {
        first.reset(PlayerInput::kReplayed);
        second.reset(PlayerInput::kReplayed);
        const bool ok = loadReplayStage(&f, stage, &first, versus ? &second : nullptr);
        for (PlayerInput* side : {&first, &second}) {
            const std::vector<uint8_t>& bytes = side->recordBytes();
            if (!ok && !bytes.empty()) __builtin_trap();
            if (static_cast<long>(bytes.size()) > fileSize) __builtin_trap();
            for (size_t frame = 0; frame < bytes.size(); ++frame) {
                if (!side->update()) __builtin_trap();
                for (int b = 0; b < kButtonCount; ++b) {
                    if (side->isDown(b) != (((bytes[frame] >> b) & 1) != 0)) __builtin_trap();
                }
            }
            if (side->update() || !side->playbackFinished()) __builtin_trap();
        }
    }
}

}  // namespace fuzzfile
