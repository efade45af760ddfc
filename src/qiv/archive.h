// Read-only access to the data archive: a zip, or a folder of loose files standing in for it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/file_source.h"

namespace qiv {

// One file of the archive kept open for reads at any offset (a stored zip entry or a loose file
// reads in place; a deflated one is inflated again from its start for every step back).
class ArchiveFile {
public:
    explicit ArchiveFile(void* physfsFile) : handle(physfsFile) {}
    ~ArchiveFile();
    ArchiveFile(const ArchiveFile&) = delete;
    ArchiveFile& operator=(const ArchiveFile&) = delete;

    int64_t size() const;
    // count bytes from offset into out; false unless every one of them was read
    bool read(uint64_t offset, void* out, uint64_t count);

private:
    void* handle;  // PHYSFS_File
};

class Archive final : public IFileSource {
public:
    Archive() = default;
    ~Archive();
    Archive(const Archive&) = delete;
    Archive& operator=(const Archive&) = delete;

    // Mounts the archive at path (zip file or folder). False when it cannot be read.
    bool open(const std::string& path);
    void close();
    bool isOpen() const { return mounted; }

    // Size in bytes, or -1 for a missing file.
    int64_t fileSize(const char* name) const;
    // Copies the whole file into buffer. 0 for a missing file, a read error or a file larger
    // than capacity: nothing is ever written past capacity, and nothing is cut silently.
    int readInto(void* buffer, int64_t capacity, const char* name) const;
    // The whole file; false when it is missing or cannot be read.
    bool readAll(const char* name, std::vector<uint8_t>& out) const;
    bool load(const char* name, std::vector<uint8_t>& out) override { return readAll(name, out); }
    // The file opened for reads in place; null when it is missing. It must be closed before
    // the archive is.
    std::unique_ptr<ArchiveFile> openFile(const char* name) const;

private:
    std::string mountedPath;
    bool mounted = false;
    bool initialisedHere = false;
};

}  // namespace qiv
