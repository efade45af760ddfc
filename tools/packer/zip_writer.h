// Writes a plain zip archive that PhysicsFS reads: no timestamps, no extra fields, names sorted
// byte-wise, so the same inputs always give the same bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// smaller: deflated unless that does not make it smaller (the pack's choice)
enum class ZipMethod { smaller, stored, deflated };

struct ZipEntry {
    std::string name;           // stored name, at the archive's root
    std::vector<uint8_t> data;  // uncompressed bytes
    ZipMethod method = ZipMethod::smaller;
};

class ZipWriter {
public:
    // Entries are written sorted by name; a duplicate name is an error (the caller would
    // otherwise lose a file silently).
    void add(ZipEntry entry);

    // The whole archive. Throws std::runtime_error on duplicate names or sizes zip cannot hold.
    std::vector<uint8_t> finish();

private:
    std::vector<ZipEntry> entries;
};

// zlib's CRC-32 of the bytes.
uint32_t zipCrc32(const std::vector<uint8_t>& bytes);
