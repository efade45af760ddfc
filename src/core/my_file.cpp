/*
 * Wraps a stdio stream whose bytes are XORed with a 256-byte key row chosen by setKey. The key
 * byte depends on the absolute file position, so reading may start anywhere, provided the row is
 * the one used for writing. The integer helpers go through read and write and store the low byte
 * first. A 16-bit checksum covers everything behind its own two-byte slot, and sync pushes the
 * result to storage.
 */
#include "core/my_file.h"

#include <unistd.h>

#include <array>

namespace {

// Rows 1 and 2 are the game's own fixed bytes: every build must read the same files, so they
// come from a fixed generator, pinned by a test.
constexpr std::array<std::array<uint8_t, 256>, MyFile::kKeyRows> makeKeys() {
    std::array<std::array<uint8_t, 256>, MyFile::kKeyRows> rows{};
    uint32_t s = 0x5EB1A2C3u;
    for (int r = 1; r < MyFile::kKeyRows; ++r) {
        for (auto& b : rows[static_cast<size_t>(r)]) {
            // The state runs on from one row into the next, so a change to the seed, the shifts or
            // the row order changes the bytes and makes existing keyed files unreadable.
            s ^= s << 13;
            s ^= s >> 17;
            s ^= s << 5;
            b = static_cast<uint8_t>(s >> 11);
        }
    }
    return rows;
}

constexpr auto kKeys = makeKeys();

// 0x1023 << 8: the checksum register's feedback.
constexpr int32_t kFeedback = 0x1023 << 8;

}  // namespace

const uint8_t* MyFile::keyRow(int row) {
    // An unknown row falls back to row 0, which read and write treat as no key.
    if (row < 0 || row >= kKeyRows) row = 0;
    return kKeys[static_cast<size_t>(row)].data();
}

MyFile::~MyFile() { close(); }

bool MyFile::open(const char* name, const char* mode) {
    close();
    // Each open goes back to row 0, so setKey must be called after it.
    key = keyRow(0);
    stream = std::fopen(name, mode);
    return stream != nullptr;
}

void MyFile::close() {
    if (stream) {
        std::fclose(stream);
        stream = nullptr;
    }
}

// Turns true only once a read has run into the end, not on reaching the last byte; a closed file
// counts as ended.
bool MyFile::eof() const { return stream == nullptr || std::feof(stream) != 0; }

bool MyFile::seek(long offset, int origin) {
    return stream != nullptr && std::fseek(stream, offset, origin) == 0;
}

long MyFile::tell() const { return stream ? std::ftell(stream) : -1; }

void MyFile::setKey(int row) { key = keyRow(row); }

int MyFile::read(void* buffer, int n) {
    if (!stream || n <= 0) return 0;
    auto* bytes = static_cast<uint8_t*>(buffer);
    const int got = static_cast<int>(std::fread(bytes, 1, static_cast<size_t>(n), stream));
    if (key != keyRow(0) && got > 0) {
        // The start is found from the position after the read, which also holds for a short one: 4
        // bytes from offset 254 end at 258 and use key bytes 254, 255, 0 and 1.
        const long end = std::ftell(stream);
        for (int i = 0; i < got; ++i) {
            bytes[i] ^= key[static_cast<size_t>((end - got + i) & 255)];
        }
    }
    return got;
}

int MyFile::write(const void* buffer, int n) {
    if (!stream || n <= 0) return 0;
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    if (key == keyRow(0)) {
        return static_cast<int>(std::fwrite(bytes, 1, static_cast<size_t>(n), stream));
    }
    long pos = std::ftell(stream);
    int written = 0;
    for (int i = 0; i < n; ++i, ++pos) {
        // Encoded byte by byte so that the caller's buffer stays unchanged; the count stops at the
        // first byte that fails.
        const int c = bytes[i] ^ key[static_cast<size_t>(pos & 255)];
        if (std::fputc(c, stream) == EOF) break;
        ++written;
    }
    return written;
}

int MyFile::readByte() {
    if (!stream) return -1;
    const long p = std::ftell(stream);
    return std::fgetc(stream) ^ key[static_cast<size_t>(p & 255)];
}

int MyFile::readShort() {
    // Bytes a short read does not deliver count as 0. The result is 0 to 65535, never negative.
    uint8_t b[2] = {0, 0};
    read(b, 2);
    return b[0] | (b[1] << 8);
}

int MyFile::readInt() {
    uint8_t b[4] = {0, 0, 0, 0};
    read(b, 4);
    return static_cast<int>(uint32_t{b[0]} | (uint32_t{b[1]} << 8) | (uint32_t{b[2]} << 16) |
                            (uint32_t{b[3]} << 24));
}

void MyFile::writeByte(int v) {
    const uint8_t b = static_cast<uint8_t>(v);
    write(&b, 1);
}

void MyFile::writeShort(int v) {
    const uint8_t b[2] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
    write(b, 2);
}

void MyFile::writeInt(int v) {
    const auto u = static_cast<uint32_t>(v);
    const uint8_t b[4] = {static_cast<uint8_t>(u), static_cast<uint8_t>(u >> 8),
                          static_cast<uint8_t>(u >> 16), static_cast<uint8_t>(u >> 24)};
    write(b, 4);
}

// The text is written as it is, whatever key is set.
void MyFile::writeLine(const char* text) {
    if (!stream) return;
    std::fputs(text, stream);
    std::fputc('\n', stream);
}

bool MyFile::matchString(const char* magic) {
    for (const char* c = magic; *c; ++c) {
        // At the end of the file readByte gives a negative number, which equals no byte value, so
        // a file that is too short fails here.
        if (readByte() != static_cast<uint8_t>(*c)) return false;
    }
    return true;
}

// Folds only the file's bytes: the end-of-file marker would wipe out everything read before it.
int MyFile::checksum() {
    int32_t r = 0;
    if (!stream) return 0;
    // one position query, not one per byte: each is a system call
    for (long p = std::ftell(stream);; ++p) {
        const int c = std::fgetc(stream);
        if (c == EOF) break;
        // The low 8 bits are empty at this point, as the eight shifts of the previous byte cleared
        // them, so the OR simply loads the next byte.
        r |= c ^ key[static_cast<size_t>(p & 255)];
        for (int bit = 0; bit < 8; ++bit) {
            r = static_cast<int32_t>(static_cast<uint32_t>(r) << 1);
            if (r & (1 << 24)) {
                r &= 0xFFFFFF;
                r ^= kFeedback;
            }
        }
    }
    // The register stays within 24 bits, so the result fits the two bytes that writeShort stores.
    return r >> 8;
}

void MyFile::writeChecksum() {
    if (!stream) return;
    const long slot = std::ftell(stream);
    // Needs a stream open for reading and writing, with the data already in place. With the slot
    // at 16, bytes from 18 to the end are folded and the value goes into 16 and 17; the position
    // is then 18, not the end.
    seek(slot + 2, SEEK_SET);
    const int value = checksum();
    seek(slot, SEEK_SET);
    writeShort(value);
}

bool MyFile::verifyChecksum() {
    if (!stream) return false;
    const int stored = readShort();
    const long after = std::ftell(stream);
    const int value = checksum();
    // Back to the first byte behind the slot, so the caller can go on reading the data just
    // checked.
    seek(after, SEEK_SET);
    return stored == value;
}

bool MyFile::sync() {
    if (!stream) return false;
    // The flush must come first: fsync only reaches what stdio has already passed to the system.
    if (std::fflush(stream) != 0) return false;
    return fsync(fileno(stream)) == 0;
}
