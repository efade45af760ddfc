// Feeds arbitrary bytes to the save-file and replay readers as files players could hand over.
// The first byte picks the reader; the checksum is signed again half the time so the bytes get
// past it to the field checks. Nothing may crash, read outside the file or size anything from a
// length it holds; what loads must be in range.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "core/my_file.h"
#include "file_fuzz.h"
#include "input/key_table.h"
#include "input/player_input.h"
#include "scenes/replay_file.h"
#include "scenes/save_file.h"

namespace {

// The reader's folder is removed again when the fuzzer exits.
const std::string& folder() { return fuzzfile::folder(); }

void writeFile(const std::string& path, const uint8_t* data, size_t size, int key, bool sign) {
    fuzzfile::write(path, data, size);
    if (sign) fuzzfile::mendChecksum(path, key, size);
}

void check(bool ok) {
    if (!ok) __builtin_trap();
}

void saveFile(const uint8_t* data, size_t size, bool sign) {
    const std::string path = folder() + "/Velko.dat";
    writeFile(path, data, size, 2, sign);
    SaveData save;
    if (readSaveFile(path, &save) == SaveRead::Loaded) {
        for (int c = 0; c < 6; ++c) {
            for (int d = 0; d < 4; ++d) {
                check(save.progress.bestStage[c][d] >= 0 && save.progress.bestStage[c][d] <= 5);
                check(save.progress.clearCount[c][d] >= 0);
            }
        }
        check(save.progress.backdropIndex() >= 0 && save.progress.backdropIndex() <= 4);
        for (const auto& table : save.scoreTables) {
            for (const PlayRecord& e : table) {
                check(e.name[sizeof e.name - 1] == '\0');
                for (int8_t c : e.character) check((c >= 0 && c <= 5) || (c >= 10 && c <= 15));
            }
        }
    }
    std::remove(path.c_str());
    for (const char* tail :
         {".bad", ".bad2", ".bad3", ".bad4", ".bad5", ".bad6", ".bad7", ".bad8", ".bad9"}) {
        std::remove((path + tail).c_str());
    }
}

void replayFile(const uint8_t* data, size_t size, bool sign) {
    writeFile(replayPath(folder(), 0), data, size, kReplayKey, sign);
    ReplayHeaders headers{};
    readReplayHeaders(folder(), &headers);
    check(headers[0].stage == 0 || headers[0].isValidHeader());
    MyFile f;
    PlayRecord header;
    if (openReplay(&f, folder(), 0, &header) != ReplayOpen::Ok) {
        check(!f.isOpen());
        return;
    }
    check(header.isValidHeader());
    KeyTable keys;
    PlayerInput first(keys), second(keys);
    first.reset(PlayerInput::kReplayed);
    second.reset(PlayerInput::kReplayed);
    for (int stage = 0; stage <= 9; ++stage) {
        const bool ok = loadReplayStage(&f, stage, &first, header.mode == 1 ? &second : nullptr);
        check(first.recordBytes().size() + second.recordBytes().size() <= size);
        check(ok || (first.recordBytes().empty() && second.recordBytes().empty()));
        while (first.update()) {
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzzfile::quietStderr(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const bool sign = (data[0] & 2) != 0;
    if (data[0] & 1) {
        replayFile(data + 1, size - 1, sign);
    } else {
        saveFile(data + 1, size - 1, sign);
    }
    return 0;
}
