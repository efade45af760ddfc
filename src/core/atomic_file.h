// Writes a file beside its final name and moves it into place only once it is complete and
// checked, so a crash or a full disk never leaves a half-written save or replay behind.
#pragma once

#include <functional>
#include <string>

#include "core/my_file.h"

class AtomicFile {
public:
    explicit AtomicFile(std::string finalPath);
    ~AtomicFile();  // an uncommitted temporary is removed

    bool open();  // "wb+" on the temporary
    MyFile& file() { return temp; }
    // Syncs, checks the written bytes with `check` (given the temporary reopened "rb"), then
    // renames over the final path. False leaves the old file untouched.
    bool commit(const std::function<bool(MyFile&)>& check);

private:
    std::string path;
    std::string tempPath;
    MyFile temp;
    bool committed = false;
};

long fileSize(const char* path);  // -1 when it cannot be read
