// Feeds arbitrary bytes to the save file reader. A file either loads, and then writes back and
// reads again to the same records, or is moved aside whole and gives the defaults.
#include "scenes/save_file.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>

#include "file_fuzz.h"

namespace {

bool same(const SaveData& a, const SaveData& b) {
    return a.progress == b.progress && a.scoreTables == b.scoreTables;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzzfile::quietStderr(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const std::string path = fuzzfile::folder() + "/Velko.dat";
    fuzzfile::write(path, data + 1, size - 1);
    if (data[0] & fuzzfile::kMendChecksum) fuzzfile::mendChecksum(path, 2, size - 1);

    SaveData read;
    std::string kept;
    switch (readSaveFile(path, &read, &kept)) {
        case SaveRead::Loaded: {
            if (size - 1 != static_cast<size_t>(kSaveFileSize)) __builtin_trap();
            if (!writeSaveFile(path, read)) __builtin_trap();
            SaveData again;
            if (readSaveFile(path, &again) != SaveRead::Loaded || !same(read, again)) {
                __builtin_trap();
            }
            break;
        }
        case SaveRead::Damaged:
            // nothing the player had is lost: the bytes wait beside, the defaults are in use
            if (std::filesystem::exists(path) || kept.empty() ||
                std::filesystem::file_size(kept) != size - 1 || !same(read, defaultSaveData())) {
                __builtin_trap();
            }
            break;
        case SaveRead::Missing:
            __builtin_trap();
    }
    std::remove(path.c_str());
    if (!kept.empty()) std::remove(kept.c_str());
    return 0;
}
