// Feeds arbitrary bytes as "replay/01.rpy": the start-up read of the slot headers, then the
// playback read of every stage. Only slot 1 may come out non-empty.
#include "scenes/replay_file.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "file_fuzz.h"
#include "replay_playback.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const std::string& folder = fuzzfile::folder();
    const std::string path = replayPath(folder, 0);
    fuzzfile::write(path, data + 1, size - 1);
    if (data[0] & fuzzfile::kMendChecksum) fuzzfile::mendChecksum(path, kReplayKey, size - 1);

    static ReplayHeaders headers;
    readReplayHeaders(folder, &headers);
    for (int slot = 1; slot < kReplaySlots; ++slot) {
        if (headers[static_cast<size_t>(slot)] != PlayRecord{}) __builtin_trap();
    }
    if (size - 1 < static_cast<size_t>(kReplayMinSize) && headers[0] != PlayRecord{}) {
        __builtin_trap();
    }

    MyFile f;
    if (!openReplay(&f, folder, 0)) __builtin_trap();
    fuzzfile::playAllStages(f, static_cast<long>(size - 1));
    f.close();
    std::remove(path.c_str());
    return 0;
}
