/*
 * Keeps the running input record and turns it into replay files. startRunningRecord() reserves a
 * table of eight offsets, and beginStageBlock() fills an entry as a stage's block is about to be
 * appended. saveReplay() puts a checksummed head before that data and moves the offsets by the
 * head's length. For playback, openReplay() selects the key and seekReplayStage() follows the
 * table to a block.
 */
#include "scenes/replay_file.h"

#include <cstdint>
#include <cstdio>

#include <sys/stat.h>

#include "core/atomic_file.h"
#include "core/my_file.h"

namespace {

// The magic is stored without the key, so it is matched before the key is set.
bool verifyHead(MyFile& f) {
    if (!f.matchString("RPF1")) return false;
    f.setKey(kReplayKey);
    return f.verifyChecksum();
}

}  // namespace

std::string replayPath(const std::string& folder, int slot) {
    char name[32];
    // Slots count from 0, file names from 01: slot 0 is "replay/01.rpy".
    std::snprintf(name, sizeof name, "replay/%02d.rpy", slot + 1);
    return folder.empty() ? std::string(name) : folder + "/" + name;
}

void readReplayHeaders(const std::string& folder, ReplayHeaders* headers) {
    for (int i = 0; i < kReplaySlots; ++i) {
        PlayRecord& h = (*headers)[static_cast<size_t>(i)];
        // Cleared first, so a file skipped below leaves an empty header and not the previous one.
        h = PlayRecord{};
        const std::string path = replayPath(folder, i);
        if (fileSize(path.c_str()) < kReplayMinSize) continue;
        MyFile f;
        if (!f.open(path.c_str(), "rb") || !verifyHead(f)) continue;
        uint8_t bytes[PlayRecord::kSize];
        if (f.read(bytes, PlayRecord::kSize) == PlayRecord::kSize) h = PlayRecord::decode(bytes);
    }
}

bool saveReplay(const std::string& folder, const std::string& tempPath, int slot,
                const PlayRecord& record, ReplayHeaders* headers) {
    if (slot < 0 || slot >= kReplaySlots) return false;
    MyFile in;
    if (!in.open(tempPath.c_str(), "rb")) return false;

    const std::string dir = folder.empty() ? std::string("replay") : folder + "/replay";
    mkdir(dir.c_str(), 0755);  // an existing folder is fine

    AtomicFile out(replayPath(folder, slot));
    if (!out.open()) return false;
    MyFile& f = out.file();
    f.write("RPF1", 4);
    f.setKey(kReplayKey);
    // Holds the checksum's place at offset 4 until the rest is written.
    f.writeShort(0);
    uint8_t head[PlayRecord::kSize];
    record.encode(head);
    f.write(head, PlayRecord::kSize);
    // wraps rather than overflows on a damaged temp.dat; playback refuses such an offset
    for (int s = 0; s < 8; ++s) {
        // A block at 32 in temp.dat lands at 182. An unused 0 becomes 150, below kReplayMinSize,
        // so seekReplayStage() refuses it.
        f.writeInt(static_cast<int>(static_cast<uint32_t>(in.readInt()) + uint32_t{kReplayHead}));
    }
    uint8_t piece[256];
    for (int n; (n = in.read(piece, sizeof piece)) > 0;) {
        // A short write leaves before commit() and before the header in memory changes.
        if (f.write(piece, n) != n) return false;
    }
    f.seek(4, SEEK_SET);
    f.writeChecksum();
    if (!out.commit([](MyFile& back) { return verifyHead(back); })) return false;
    (*headers)[static_cast<size_t>(slot)] = record;
    return true;
}

bool openReplay(MyFile* f, const std::string& folder, int slot) {
    if (slot < 0 || slot >= kReplaySlots) return false;
    if (!f->open(replayPath(folder, slot).c_str(), "rb")) return false;
    f->setKey(kReplayKey);
    return true;
}

bool seekReplayStage(MyFile* f, int stage) {
    if (stage < 1 || stage > 8 || !f->isOpen()) return false;
    f->seek(0, SEEK_END);
    const long size = f->tell();
    // The table follows the head: stage 1's entry is at 150, stage 8's at 178.
    f->seek(kReplayHead - 4 + 4 * stage, SEEK_SET);
    const long offset = f->readInt();
    // The block must start behind the table and have at least four bytes in the file.
    if (offset < kReplayMinSize || offset + 4 > size) return false;
    return f->seek(offset, SEEK_SET);
}

bool startRunningRecord(MyFile* f, const std::string& path) {
    if (!f->open(path.c_str(), "wb+")) return false;
    for (int s = 0; s < 8; ++s) f->writeInt(0);
    return true;
}

void beginStageBlock(MyFile* f, int stage) {
    if (stage < 1 || stage > 8 || !f->isOpen()) return;
    f->seek(0, SEEK_END);
    const long end = f->tell();
    // Stage 3's entry is at byte 8. Writing it moves the position, so the end is sought again
    // afterwards.
    f->seek(4L * (stage - 1), SEEK_SET);
    f->writeInt(static_cast<int>(end));
    f->seek(0, SEEK_END);
}
