#include "core/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

FileMoves::~FileMoves() = default;

bool FileMoves::rename(const std::string& from, const std::string& to) {
    return std::rename(from.c_str(), to.c_str()) == 0;
}

bool FileMoves::syncFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool synced = fsync(fd) == 0;
    close(fd);
    return synced;
}

FileMoves& FileMoves::system() {
    static FileMoves moves;
    return moves;
}

AtomicFile::AtomicFile(std::string finalPath, FileMoves& fileMoves)
    : path(std::move(finalPath)), tempPath(path + ".tmp"), moves(fileMoves) {}

AtomicFile::~AtomicFile() {
    temp.close();
    if (!committed) std::remove(tempPath.c_str());
}

bool AtomicFile::open() {
    // A temporary a crash left behind, or a link put in its place, is replaced, never written
    // through: the new one is made afresh ("x", exclusive creation).
    std::remove(tempPath.c_str());
    return temp.open(tempPath.c_str(), "wb+x");
}

bool AtomicFile::commit(const std::function<bool(MyFile&)>& check) {
    if (!temp.isOpen() || !temp.sync()) return false;
    temp.close();
    MyFile readBack;
    if (!readBack.open(tempPath.c_str(), "rb") || !check(readBack)) return false;
    readBack.close();
    // The new file takes the old one's permissions (a save made private stays so); the
    // set-id bits are not carried over.
    struct stat old;
    if (stat(path.c_str(), &old) == 0 && chmod(tempPath.c_str(), old.st_mode & 0777) != 0) {
        return false;
    }
    if (!moves.rename(tempPath, path)) return false;
    committed = true;
    // The rename is only in the folder's cached entries until the folder itself is synced.
    if (!moves.syncFolder(folderOf(path))) {
        std::fprintf(stderr, "%s: its folder could not be synced\n", path.c_str());
    }
    return true;
}

std::string folderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

long fileSize(const char* path) {
    struct stat st;
    if (stat(path, &st) != 0) return -1;
    return static_cast<long>(st.st_size);
}
