/*
 * Collects members in memory and builds the archive only when it is written, leaving the list as
 * it was, so more can be added and the whole written again.
 */
#include "support/zip_file.h"

#include <cstdio>

namespace testsupport {

void ZipFile::add(const std::string& name, const std::vector<uint8_t>& data, bool deflated) {
    entries.push_back({name, data, deflated ? ZipMethod::deflated : ZipMethod::stored});
}

void ZipFile::add(const std::string& name, const std::string& text, bool deflated) {
    add(name, std::vector<uint8_t>(text.begin(), text.end()), deflated);
}

bool ZipFile::write(const std::string& path) const {
    ZipWriter writer;
    for (const ZipEntry& e : entries) writer.add(e);
    const std::vector<uint8_t> out = writer.finish();
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
    // The close runs even after a short write, and its result counts because buffered bytes may
    // fail only then.
    return std::fclose(f) == 0 && ok;
}

}  // namespace testsupport
