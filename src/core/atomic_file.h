// Writes a file beside its final name and moves it into place only once it is complete and
// checked, so a crash or a full disk never leaves a half-written save or replay behind.
#pragma once

#include <functional>
#include <string>

#include "core/my_file.h"

// The two file-system steps that put a checked file in place; tests watch or fail them.
class FileMoves {
public:
    virtual ~FileMoves();
    // Replaces `to` by `from` in one step.
    virtual bool rename(const std::string& from, const std::string& to);
    // Makes the folder's entries (a rename into it) survive a crash.
    virtual bool syncFolder(const std::string& folder);

    static FileMoves& system();
};

class AtomicFile {
public:
    explicit AtomicFile(std::string finalPath, FileMoves& moves = FileMoves::system());
    ~AtomicFile();  // an uncommitted temporary is removed

    bool open();  // "wb+" on a temporary made afresh (any left in its place is removed)
    MyFile& file() { return temp; }
    // Syncs, checks the written bytes with `check` (given the temporary reopened "rb"), gives
    // it the old file's permissions, renames over the final path and syncs the folder, so that
    // the new name outlives a crash. False leaves the old file untouched. Once renamed the file
    // is in place and true is returned, even when the folder could not be synced (then only a
    // crash may still lose the name).
    bool commit(const std::function<bool(MyFile&)>& check);

private:
    std::string path;
    std::string tempPath;
    FileMoves& moves;
    MyFile temp;
    bool committed = false;
};

// The folder a path's file is in: "." for a bare name.
std::string folderOf(const std::string& path);

long fileSize(const char* path);  // -1 when it cannot be read
