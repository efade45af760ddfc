// Feeds arbitrary bytes as the running record "temp.dat" and saves it as a replay, as the record
// dialog does: a record shorter than its offset table is refused; any other save must succeed,
// the slot's header must read back as saved, and the replay made from it must play back within
// its bytes.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "core/atomic_file.h"
#include "file_fuzz.h"
#include "replay_playback.h"
#include "scenes/replay_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& folder = fuzzfile::folder();
    const std::string temp = folder + "/temp.dat";
    fuzzfile::write(temp, data, size);

    PlayRecord record;
    record.mode = 1;
    record.character[1] = 3;
    record.level = 5;
    record.difficulty = 5;
    record.stage = 1;
    std::memcpy(record.name, "FUZZ", 5);
    static ReplayHeaders headers;
    headers = {};
    if (size < 32) {
        // shorter than its offset table: refused, and the slot's header stays as it was
        if (saveReplay(folder, temp, 0, record, &headers) || headers[0] != PlayRecord{}) {
            __builtin_trap();
        }
        std::remove(temp.c_str());
        return 0;
    }
    if (!saveReplay(folder, temp, 0, record, &headers) || headers[0] != record) __builtin_trap();
    static ReplayHeaders reread;
    readReplayHeaders(folder, &reread);
    if (reread[0] != record) __builtin_trap();

    // the offsets in front and temp.dat's blocks behind the head
    const long replaySize = kReplayHead + static_cast<long>(size);
    if (fileSize(replayPath(folder, 0).c_str()) != replaySize) __builtin_trap();
    MyFile f;
    PlayRecord header;
    switch (openReplay(&f, folder, 0, &header)) {
        case ReplayOpen::Ok:
            if (header != record) __builtin_trap();
            fuzzfile::playAllStages(f, header, replaySize);
            break;
        case ReplayOpen::Damaged:  // a stage offset of temp.dat outside the file
            if (f.isOpen()) __builtin_trap();
            break;
        default:
            __builtin_trap();
    }
    f.close();
    std::remove(temp.c_str());
    std::remove(replayPath(folder, 0).c_str());
    return 0;
}
