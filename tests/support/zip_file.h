// Small zip archives for the tests, written by the content pipeline's own zip writer: stored
// or deflated members, names at the root.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "zip_writer.h"

namespace testsupport {

class ZipFile {
public:
    void add(const std::string& name, const std::vector<uint8_t>& data, bool deflated = false);
    void add(const std::string& name, const std::string& text, bool deflated = false);
    // The archive at path; false when it cannot be written.
    bool write(const std::string& path) const;

private:
    std::vector<ZipEntry> entries;
};

}  // namespace testsupport
