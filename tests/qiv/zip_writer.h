// Writes small zip archives for the tests: stored or deflated members, names at the root.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace qivtest {

// Builds a zip archive in memory and writes it to disk in one go. add computes the checksum and,
// if asked, compresses the data at once; write then lays out the members in the order they were
// added, followed by the central directory and the end record. A single header function serves
// both kinds of entry, as the central one is the local one with extra fields. Sizes and offsets
// are 32-bit and counts 16-bit, so this suits small archives without zip64.
class ZipWriter {
public:
    void add(const std::string& name, const std::vector<uint8_t>& data, bool deflated = false) {
        Member m;
        m.name = name;
        // Checksum and size describe the data before compression, as the zip format requires; the
        // compressed size is taken later from bytes.
        m.crc = static_cast<uint32_t>(crc32(0, data.data(), static_cast<uInt>(data.size())));
        m.size = static_cast<uint32_t>(data.size());
        m.method = deflated ? 8 : 0;
        m.bytes = deflated ? deflateRaw(data) : data;
        members.push_back(std::move(m));
    }
    void add(const std::string& name, const std::string& text, bool deflated = false) {
        add(name, std::vector<uint8_t>(text.begin(), text.end()), deflated);
    }

    bool write(const std::string& path) const {
        std::vector<uint8_t> out;
        std::vector<uint8_t> central;
        for (const Member& m : members) {
            // Taken before the local header is appended, so the directory entry points at that
            // header and not at the data behind it.
            const auto offset = static_cast<uint32_t>(out.size());
            header(out, 0x04034b50, m, false, 0);
            out.insert(out.end(), m.bytes.begin(), m.bytes.end());
            header(central, 0x02014b50, m, true, offset);
        }
        // For one stored member named "a" with 3 bytes, the local part is 30 + 1 + 3 = 34 bytes,
        // so the directory starts at 34. It takes 46 + 1 = 47 bytes and the end record 22, 103 in
        // total.
        const auto centralAt = static_cast<uint32_t>(out.size());
        out.insert(out.end(), central.begin(), central.end());
        put32(out, 0x06054b50);
        put16(out, 0);
        put16(out, 0);
        // The count goes in twice: entries on this disk, then entries in the whole archive, which
        // are equal for a single file.
        put16(out, static_cast<uint16_t>(members.size()));
        put16(out, static_cast<uint16_t>(members.size()));
        put32(out, static_cast<uint32_t>(central.size()));
        put32(out, centralAt);
        put16(out, 0);
        FILE* f = std::fopen(path.c_str(), "wb");
        if (!f) return false;
        const bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
        // fclose comes first in the condition so that the file is closed even after a short write,
        // and an error while flushing also counts as failure.
        return std::fclose(f) == 0 && ok;
    }

private:
    struct Member {
        std::string name;
        std::vector<uint8_t> bytes;
        uint32_t crc = 0, size = 0;
        uint16_t method = 0;
    };

    // Zip numbers are little-endian whatever the host: 0x0800 is written as 00 08.
    static void put16(std::vector<uint8_t>& v, uint16_t x) {
        v.push_back(static_cast<uint8_t>(x));
        v.push_back(static_cast<uint8_t>(x >> 8));
    }
    static void put32(std::vector<uint8_t>& v, uint32_t x) {
        put16(v, static_cast<uint16_t>(x));
        put16(v, static_cast<uint16_t>(x >> 16));
    }
    // The field order is fixed by the format. The central form adds the version made by after the
    // signature, and the comment, disk, attribute and offset fields before the name; offset is
    // ignored for a local header.
    static void header(std::vector<uint8_t>& v, uint32_t sig, const Member& m, bool central,
                       uint32_t offset) {
        put32(v, sig);
        if (central) put16(v, 20);  // made by
        put16(v, 20);               // needed to extract
        put16(v, 0x0800);           // names are UTF-8
        put16(v, m.method);
        put16(v, 0);     // time
        put16(v, 0x21);  // date 1980-01-01
        put32(v, m.crc);
        put32(v, static_cast<uint32_t>(m.bytes.size()));
        put32(v, m.size);
        put16(v, static_cast<uint16_t>(m.name.size()));
        put16(v, 0);  // extra
        if (central) {
            put16(v, 0);  // comment
            put16(v, 0);  // disk
            put16(v, 0);  // internal attributes
            put32(v, 0);  // external attributes
            put32(v, offset);
        }
        v.insert(v.end(), m.name.begin(), m.name.end());
    }
    static std::vector<uint8_t> deflateRaw(const std::vector<uint8_t>& in) {
        z_stream z{};
        // Negative window bits select raw deflate without the zlib header and trailer, which is
        // what zip method 8 holds.
        deflateInit2(&z, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
        // deflateBound gives the worst-case size, so the single deflate call with Z_FINISH has
        // room to complete; the buffer is then cut to total_out.
        std::vector<uint8_t> out(deflateBound(&z, static_cast<uLong>(in.size())));
        z.next_in = const_cast<Bytef*>(in.data());
        z.avail_in = static_cast<uInt>(in.size());
        z.next_out = out.data();
        z.avail_out = static_cast<uInt>(out.size());
        deflate(&z, Z_FINISH);
        out.resize(z.total_out);
        deflateEnd(&z);
        return out;
    }

    std::vector<Member> members;
};

}  // namespace qivtest
