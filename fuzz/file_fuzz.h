// Shared by the fuzz targets of the game's own files: the readers take paths, so each input is
// written to a file in a folder of this process (put TMPDIR on a RAM disk for speed).
//
// Input form of the file targets: byte 0 holds flags, the rest is the file. Flag bit 0 mends the
// 16-bit checksum after the magic, so the fuzzer reaches the body instead of stopping at it.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/my_file.h"

namespace fuzzfile {

inline constexpr uint8_t kMendChecksum = 1;

// Removed again when the fuzzer exits.
class Folder {
public:
    Folder() {
        path_ =
            std::filesystem::temp_directory_path() / ("velko_fuzz_" + std::to_string(::getpid()));
        std::filesystem::create_directories(path_ / "replay");
    }
    ~Folder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    std::string path() const { return path_.string(); }

private:
    std::filesystem::path path_;
};

inline const std::string& folder() {
    static Folder made;
    static const std::string dir = made.path();
    return dir;
}

inline void write(const std::string& path, const uint8_t* data, size_t size) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) __builtin_trap();
    if (size > 0 && std::fwrite(data, 1, size, f) != size) __builtin_trap();
    std::fclose(f);
}

// Rewrites the checksum slot at offset 4 under key row `key`, as the game's writers do.
inline void mendChecksum(const std::string& path, int key, size_t size) {
    if (size < 6) return;
    MyFile f;
    if (!f.open(path.c_str(), "rb+")) __builtin_trap();
    f.setKey(key);
    f.seek(4, SEEK_SET);
    f.writeChecksum();
}

// For LLVMFuzzerInitialize of a target whose reader says on stderr what it did with each damaged
// file: the game keeps its line, the fuzzer has libFuzzer send the target's stderr to /dev/null
// (-close_fd_mask=2; its own output and sanitizer reports still show) unless told otherwise.
inline void quietStderr(int* argc, char*** argv) {
    for (int i = 1; i < *argc; ++i) {
        if (std::string_view((*argv)[i]).starts_with("-close_fd_mask=")) return;
    }
    static std::vector<char*> args;
    static char flag[] = "-close_fd_mask=2";
    args.assign(*argv, *argv + *argc);
    args.insert(args.begin() + 1, flag);
    args.push_back(nullptr);
    *argc += 1;
    *argv = args.data();
}

}  // namespace fuzzfile
