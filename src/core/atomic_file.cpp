#include "core/atomic_file.h"

#include <sys/stat.h>

#include <cstdio>

AtomicFile::AtomicFile(std::string finalPath)
    : path(std::move(finalPath)), tempPath(path + ".tmp") {}

AtomicFile::~AtomicFile() {
    temp.close();
    if (!committed) std::remove(tempPath.c_str());
}

bool AtomicFile::open() { return temp.open(tempPath.c_str(), "wb+"); }

bool AtomicFile::commit(const std::function<bool(MyFile&)>& check) {
    if (!temp.isOpen() || !temp.sync()) return false;
    temp.close();
    MyFile readBack;
    if (!readBack.open(tempPath.c_str(), "rb") || !check(readBack)) return false;
    readBack.close();
    if (std::rename(tempPath.c_str(), path.c_str()) != 0) return false;
    committed = true;
    return true;
}

long fileSize(const char* path) {
    struct stat st;
    if (stat(path, &st) != 0) return -1;
    return static_cast<long>(st.st_size);
}
