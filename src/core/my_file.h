// The program's one binary file: little-endian fields, a plain magic, a 16-bit checksum slot
// over the rest of the file, and optional scrambling by a key row.
//
// + A scrambled byte depends on its file position (position & 255), not on the call order.
// + The checksum covers the plain bytes from the current position to the end of the file.
// - One object serves one thread at a time; nothing is locked.
#pragma once

#include <cstdint>
#include <cstdio>

class MyFile {
public:
    static constexpr int kKeyRows = 3;  // 0 plain, 1 replays, 2 the save file

    MyFile() = default;
    virtual ~MyFile();
    MyFile(const MyFile&) = delete;
    MyFile& operator=(const MyFile&) = delete;

    // Closes any open file and selects key row 0.
    bool open(const char* name, const char* mode);
    void close();
    bool isOpen() const { return stream != nullptr; }
    // The stream's end-of-file indicator; true when no file is open.
    bool eof() const;
    bool seek(long offset, int origin);
    long tell() const;
    void setKey(int row);

    int read(void* buffer, int n);
    // The count actually written, also with a key row.
    int write(const void* buffer, int n);
    // The byte at the current position, or -1 at the end, XOR the key byte of that position.
    int readByte();
    int readShort();
    int readInt();
    void writeByte(int v);
    void writeShort(int v);
    void writeInt(int v);
    void writeLine(const char* text);
    // Compares byte by byte; the bytes read up to the first difference are consumed.
    bool matchString(const char* magic);

    int checksum();
    void writeChecksum();
    bool verifyChecksum();
    // Pushes written data to the disk before a rename puts the file in place.
    bool sync();

    static const uint8_t* keyRow(int row);

private:
    FILE* stream = nullptr;
    const uint8_t* key = keyRow(0);
};
