/*
 * Builds a zip archive in memory. Entries wait in the writer until finish() sorts them, checks
 * their names and packs each one, appending a local header and the data to one buffer and a
 * matching central record to a second. The second buffer then goes behind the first, and an end
 * record closes the archive. Multi-byte fields go out through put16 and put32; 32-bit sizes and
 * offsets pass checked32 first.
 */
#include "zip_writer.h"

#include <zlib.h>

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace {

constexpr uint32_t kLocalSignature = 0x04034b50;
constexpr uint32_t kCentralSignature = 0x02014b50;
constexpr uint32_t kEndSignature = 0x06054b50;
constexpr uint16_t kVersion = 20;       // 2.0: deflate, no zip64
constexpr uint16_t kFlagUtf8 = 0x0800;  // names are UTF-8
constexpr uint16_t kMethodStored = 0;
constexpr uint16_t kMethodDeflate = 8;
constexpr uint16_t kDosTime = 0;             // 00:00:00
// Packed as years since 1980 from bit 9, month from bit 5 and day from bit 0. Month and day count
// from 1, so a plain 0 would be no date.
constexpr uint16_t kDosDate = (1 << 5) | 1;  // 1980-01-01, the earliest zip can say

// Low byte first whatever the host's byte order: 0x04034b50 through put32 comes out as 50 4b 03
// 04. Higher bits are dropped, so callers bound the value beforehand.
void put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v & 0xFF));
    out.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
}

void put32(std::vector<uint8_t>& out, uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

uint32_t checked32(size_t v, const std::string& name) {
    if (v > std::numeric_limits<uint32_t>::max()) {
        throw std::runtime_error("too large for a zip without zip64: " + name);
    }
    return static_cast<uint32_t>(v);
}

std::vector<uint8_t> deflateRaw(const std::vector<uint8_t>& in) {
    z_stream zs{};
    // Window bits of -15 give a bare deflate stream, since a zip entry holds no zlib header or
    // trailer.
    if (deflateInit2(&zs, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        throw std::runtime_error("deflateInit2 failed");
    }
    // deflateBound is the worst case, so a single deflate call with Z_FINISH can end the stream
    // without an output loop.
    std::vector<uint8_t> out(deflateBound(&zs, static_cast<uLong>(in.size())));
    zs.next_in = const_cast<Bytef*>(in.data());
    zs.avail_in = static_cast<uInt>(in.size());
    zs.next_out = out.data();
    zs.avail_out = static_cast<uInt>(out.size());
    const int rc = deflate(&zs, Z_FINISH);
    out.resize(zs.total_out);
    deflateEnd(&zs);
    if (rc != Z_STREAM_END) {
        throw std::runtime_error("deflate failed");
    }
    return out;
}

bool isAscii(const std::string& s) {
    return std::all_of(s.begin(), s.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace

uint32_t zipCrc32(const std::vector<uint8_t>& bytes) {
    uLong crc = crc32(0L, Z_NULL, 0);
    size_t done = 0;
    while (done < bytes.size()) {
        // zlib takes the length as a uInt, so the bytes go in pieces of at most 1 GiB, each
        // carrying on from the last crc. Empty input yields 0.
        const size_t n = std::min<size_t>(bytes.size() - done, 1u << 30);
        crc = crc32(crc, bytes.data() + done, static_cast<uInt>(n));
        done += n;
    }
    return static_cast<uint32_t>(crc);
}

void ZipWriter::add(ZipEntry entry) { entries.push_back(std::move(entry)); }

std::vector<uint8_t> ZipWriter::finish() {
    // Sorting also puts equal names side by side, so the duplicate check below need only look at
    // the previous entry.
    std::sort(entries.begin(), entries.end(),
              [](const ZipEntry& a, const ZipEntry& b) { return a.name < b.name; });
    for (size_t i = 0; i < entries.size(); ++i) {
        const std::string& name = entries[i].name;
        if (name.empty() || name.find('/') != std::string::npos || name.size() > 0xFFFF) {
            throw std::runtime_error("bad name for the archive root: '" + name + "'");
        }
        if (i > 0 && entries[i - 1].name == name) {
            throw std::runtime_error("two files share the name " + name);
        }
    }
    if (entries.size() > 0xFFFF) {
        throw std::runtime_error("too many files for a zip without zip64");
    }

    std::vector<uint8_t> out;
    std::vector<uint8_t> central;
    for (const ZipEntry& e : entries) {
        std::vector<uint8_t> packed;
        uint16_t method = kMethodDeflate;
        if (e.method != ZipMethod::stored) packed = deflateRaw(e.data);
        // A tie goes to stored, and so does an empty file, as deflate needs a few bytes even for
        // nothing. ZipMethod::deflated keeps the packed form even when it is larger.
        if (e.method == ZipMethod::stored ||
            (e.method == ZipMethod::smaller && packed.size() >= e.data.size())) {
            packed = e.data;  // incompressible (PNG, Ogg): stored is smaller and just as standard
            method = kMethodStored;
        }
        const uint32_t crc = zipCrc32(e.data);
        const uint32_t size = checked32(e.data.size(), e.name);
        const uint32_t packedSize = checked32(packed.size(), e.name);
        // Taken before the local header is written, so it points at the header's first byte. A
        // 5-byte name with 10 packed bytes takes 30 + 5 + 10, which puts the next entry at 45.
        const uint32_t offset = checked32(out.size(), e.name);
        const uint16_t flags = isAscii(e.name) ? 0 : kFlagUtf8;

        put32(out, kLocalSignature);
        put16(out, kVersion);
        put16(out, flags);
        put16(out, method);
        put16(out, kDosTime);
        put16(out, kDosDate);
        put32(out, crc);
        put32(out, packedSize);
        put32(out, size);
        put16(out, static_cast<uint32_t>(e.name.size()));
        put16(out, 0);
        out.insert(out.end(), e.name.begin(), e.name.end());
        out.insert(out.end(), packed.begin(), packed.end());

        put32(central, kCentralSignature);
        put16(central, kVersion);  // made by: MS-DOS attributes, version 2.0
        put16(central, kVersion);
        put16(central, flags);
        put16(central, method);
        put16(central, kDosTime);
        put16(central, kDosDate);
        put32(central, crc);
        put32(central, packedSize);
        put32(central, size);
        put16(central, static_cast<uint32_t>(e.name.size()));
        put16(central, 0);  // extra
        put16(central, 0);  // comment
        put16(central, 0);  // disk
        put16(central, 0);  // internal attributes
        put32(central, 0);  // external attributes
        put32(central, offset);
        central.insert(central.end(), e.name.begin(), e.name.end());
    }
    const uint32_t centralOffset = checked32(out.size(), "central directory");
    const uint32_t centralSize = checked32(central.size(), "central directory");
    out.insert(out.end(), central.begin(), central.end());
    // The end record takes 22 bytes without a comment; the total is checked before it is written.
    checked32(out.size() + 22, "archive");

    put32(out, kEndSignature);
    put16(out, 0);
    put16(out, 0);
    put16(out, static_cast<uint32_t>(entries.size()));
    put16(out, static_cast<uint32_t>(entries.size()));
    put32(out, centralSize);
    put32(out, centralOffset);
    put16(out, 0);
    entries.clear();
    return out;
}
