/*
 * Reads files out of a zip or folder mounted through PhysicsFS, whole or at an offset. PhysicsFS
 * keeps one state for the whole process, so Archive records what it mounted and whether it started
 * the library, and close undoes just that. Whole-file reads close their handle before returning,
 * while openFile hands its handle over to an ArchiveFile.
 */
#include "qiv/archive.h"

#include <physfs.h>

#include <climits>

namespace qiv {

namespace {

// Closes a PhysicsFS handle on every path out.
struct FileCloser {
    PHYSFS_File* file;
    ~FileCloser() {
        if (file) PHYSFS_close(file);
    }
};

// Archive names are plain names; PhysicsFS rejects "..", absolute and backslash forms itself.
PHYSFS_File* openHandle(const char* name) {
    if (!name || !*name) return nullptr;
    return PHYSFS_openRead(name);
}

}  // namespace

Archive::~Archive() { close(); }

bool Archive::open(const std::string& path) {
    close();
    if (!PHYSFS_isInit()) {
        // If PhysicsFS is already running, initialisedHere stays false and close leaves the
        // library up for whoever started it.
        if (!PHYSFS_init(nullptr)) return false;
        initialisedHere = true;
    }
    // The final 0 puts this archive at the front of the search path, ahead of anything mounted
    // earlier.
    if (!PHYSFS_mount(path.c_str(), nullptr, 0)) {
        // mounted is still false here, so this skips the unmount and just shuts down a library
        // started above.
        close();
        return false;
    }
    mountedPath = path;
    mounted = true;
    return true;
}

void Archive::close() {
    // PhysicsFS refuses to unmount an archive while files from it are open.
    if (mounted) PHYSFS_unmount(mountedPath.c_str());
    mounted = false;
    mountedPath.clear();
    if (initialisedHere) PHYSFS_deinit();
    initialisedHere = false;
}

int64_t Archive::fileSize(const char* name) const {
    if (!mounted) return -1;
    FileCloser f{openHandle(name)};
    if (!f.file) return -1;
    return PHYSFS_fileLength(f.file);
}

int Archive::readInto(void* buffer, int64_t capacity, const char* name) const {
    if (!mounted || !buffer || capacity <= 0) return 0;
    FileCloser f{openHandle(name)};
    if (!f.file) return 0;
    const PHYSFS_sint64 length = PHYSFS_fileLength(f.file);
    // An empty file gives 0 just like a failure; fileSize tells them apart. The INT_MAX limit is
    // there because the length is returned as int.
    if (length <= 0 || length > capacity || length > INT_MAX) return 0;
    const auto size = static_cast<PHYSFS_uint64>(length);
    if (PHYSFS_readBytes(f.file, buffer, size) != length) return 0;
    return static_cast<int>(length);
}

bool Archive::readAll(const char* name, std::vector<uint8_t>& out) const {
    // Emptied first, so that no failure leaves the caller with old contents.
    out.clear();
    if (!mounted) return false;
    FileCloser f{openHandle(name)};
    if (!f.file) return false;
    const PHYSFS_sint64 length = PHYSFS_fileLength(f.file);
    if (length < 0 || length > INT_MAX) return false;
    out.resize(static_cast<size_t>(length));
    // An empty file skips the read and succeeds with an empty vector.
    if (length > 0 && PHYSFS_readBytes(f.file, out.data(), out.size()) != length) {
        out.clear();
        return false;
    }
    return true;
}

std::unique_ptr<ArchiveFile> Archive::openFile(const char* name) const {
    if (!mounted) return nullptr;
    PHYSFS_File* f = openHandle(name);
    if (!f) return nullptr;
    return std::make_unique<ArchiveFile>(f);
}

ArchiveFile::~ArchiveFile() { PHYSFS_close(static_cast<PHYSFS_File*>(handle)); }

int64_t ArchiveFile::size() const { return PHYSFS_fileLength(static_cast<PHYSFS_File*>(handle)); }

bool ArchiveFile::read(uint64_t offset, void* out, uint64_t count) {
    auto* f = static_cast<PHYSFS_File*>(handle);
    // Reads that follow on from each other need no seek. The position is asked of PhysicsFS each
    // time, so a short read cannot leave a stale offset behind.
    if (static_cast<uint64_t>(PHYSFS_tell(f)) != offset && !PHYSFS_seek(f, offset)) return false;
    return count == 0 || PHYSFS_readBytes(f, out, count) == static_cast<PHYSFS_sint64>(count);
}

}  // namespace qiv
