// Fuzzes the engine layer's readers: the bytes as an archive (zip), its declarations and a
// layout read from it, and the bytes themselves as declarations and as a layout.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "qiv/archive.h"
#include "qiv/layout_parser.h"

namespace {

void parseBoth(std::string_view text) {
    qiv::EntryTable table;
    std::string font, error;
    qiv::parseDeclarations(text, table, font, error);
    qiv::Layout layout;
    qiv::parseLayout(text, table, layout, error);
    for (const qiv::Step& s : layout.steps) {
        if (s.hasText) qiv::expandText(s.text, table);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    parseBoth(std::string_view(reinterpret_cast<const char*>(data), size));

    static const std::string path = "/tmp/qiv_fuzz_" + std::to_string(::getpid()) + ".zip";
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    qiv::Archive archive;
    if (archive.open(path)) {
        std::vector<uint8_t> bytes;
        if (archive.readAll("global.lay", bytes)) {
            parseBoth(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        }
        uint8_t small[64];
        archive.readInto(small, sizeof small, "a.lay");
        archive.fileSize("a.lay");
    }
    archive.close();
    std::remove(path.c_str());
    return 0;
}
