// velko_mapgen: writes the stage-3 chip map.
//   velko_mapgen <map03.fmf>
#include <cstdio>
#include <vector>

#include "bg_maps.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: velko_mapgen <map03.fmf>\n");
        return 2;
    }
    // Built before the file is opened, so an exception here leaves an existing map untouched.
    const std::vector<uint8_t> bytes = bgart::chipMapFile();
    std::FILE* f = std::fopen(argv[1], "wb");
    if (f == nullptr) {
        std::fprintf(stderr, "velko_mapgen: cannot write %s\n", argv[1]);
        return 1;
    }
    // The file is closed even after a short write, and both must succeed.
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return (std::fclose(f) == 0 && ok) ? 0 : 1;
}
