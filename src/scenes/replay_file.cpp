/*
 * Writes and reads replay files: the bytes "RPF1", a two-byte checksum, the encoded header, eight
 * stage offsets and the stage blocks. During a game startRunningRecord and beginStageBlock fill a
 * running record that has the offsets and blocks but no head; saveReplay puts the head in front
 * and shifts the offsets to match. Playback calls openReplay first, then loadReplayStage for the
 * stage wanted. The key is set after the four opening bytes in writer and readers alike, and that
 * order has to stay the same on both sides.
 */
#include "scenes/replay_file.h"

#include <sys/stat.h>

#include <cstdint>
#include <cstdio>

#include "core/atomic_file.h"
#include "core/my_file.h"
#include "input/player_input.h"

namespace {

bool verifyHead(MyFile& f) {
    // On success the callers read the header straight on from here, without a seek.
    if (!f.matchString("RPF1")) return false;
    f.setKey(kReplayKey);
    return f.verifyChecksum();
}

}  // namespace

std::string replayPath(const std::string& folder, int slot) {
    char name[32];
    std::snprintf(name, sizeof name, "replay/%02d.rpy", slot + 1);
    return folder.empty() ? std::string(name) : folder + "/" + name;
}

void readReplayHeaders(const std::string& folder, ReplayHeaders* headers) {
    for (int i = 0; i < kReplaySlots; ++i) {
        PlayRecord& h = (*headers)[static_cast<size_t>(i)];
        // Reset first, so a slot whose file is absent, too short or refused below keeps a default
        // record instead of an earlier header.
        h = PlayRecord{};
        const std::string path = replayPath(folder, i);
        if (fileSize(path.c_str()) < kReplayMinSize) continue;
        MyFile f;
        if (!f.open(path.c_str(), "rb") || !verifyHead(f)) continue;
        uint8_t bytes[PlayRecord::kSize];
        if (f.read(bytes, PlayRecord::kSize) != PlayRecord::kSize) continue;
        const PlayRecord r = PlayRecord::decode(bytes);
        // a checksum only says the bytes are as written, not that a game wrote them
        if (r.isValidHeader()) h = r;
    }
}

bool saveReplay(const std::string& folder, const std::string& tempPath, int slot,
                const PlayRecord& record, ReplayHeaders* headers) {
    if (slot < 0 || slot >= kReplaySlots) return false;
    // a running record shorter than its offsets was never started properly
    const long tempSize = fileSize(tempPath.c_str());
    MyFile in;
    if (tempSize < kRecordOffsets || !in.open(tempPath.c_str(), "rb")) return false;

    const std::string dir = folder.empty() ? std::string("replay") : folder + "/replay";
    mkdir(dir.c_str(), 0755);  // an existing folder is fine

    AtomicFile out(replayPath(folder, slot));
    if (!out.open()) return false;
    MyFile& f = out.file();
    bool ok = f.write("RPF1", 4) == 4;
    f.setKey(kReplayKey);
    uint8_t head[2 + PlayRecord::kSize] = {};  // the checksum slot, then the header
    record.encode(head + 2);
    ok = ok && f.write(head, sizeof head) == static_cast<int>(sizeof head);
    // wraps rather than overflows on a damaged temp.dat; playback refuses such an offset
    uint8_t offsets[kRecordOffsets];
    for (int s = 0; s < 8; ++s) {
        // Offsets in temp.dat count from its own start, so the head now in front is added: a block
        // at 32 moves to kReplayHead + 32, and the 0 of a stage not played becomes kReplayHead.
        // The bytes are stored low one first.
        const uint32_t v = static_cast<uint32_t>(in.readInt()) + uint32_t{kReplayHead};
        for (int b = 0; b < 4; ++b) offsets[4 * s + b] = static_cast<uint8_t>(v >> (8 * b));
    }
    ok = ok && f.write(offsets, kRecordOffsets) == kRecordOffsets;
    uint8_t piece[256];
    // A read that ends early also ends this loop with ok still set; the size comparison at the
    // commit catches it.
    for (int n; ok && (n = in.read(piece, sizeof piece)) > 0;) ok = f.write(piece, n) == n;
    // The checksum goes into the two bytes left zero behind "RPF1", and has to wait until the rest
    // is written.
    if (!ok || !f.seek(4, SEEK_SET)) return false;
    f.writeChecksum();
    // every byte of temp.dat behind the head, checked as it reads back
    const long size = kReplayHead + tempSize;
    // headers changes only after this check has passed, so a failed save leaves the list as it
    // was.
    if (!out.commit([size](MyFile& back) {
            if (!back.seek(0, SEEK_END) || back.tell() != size || !back.seek(0, SEEK_SET)) {
                return false;
            }
            return verifyHead(back);
        })) {
        return false;
    }
    (*headers)[static_cast<size_t>(slot)] = record;
    return true;
}

ReplayOpen openReplay(MyFile* f, const std::string& folder, int slot, PlayRecord* header) {
    // Whatever f held is closed first, and f stays open only for Ok. header may already be
    // overwritten when the result is BadHeader or Damaged.
    f->close();
    if (slot < 0 || slot >= kReplaySlots) return ReplayOpen::Missing;
    const std::string path = replayPath(folder, slot);
    const long size = fileSize(path.c_str());
    if (size < 0 || !f->open(path.c_str(), "rb")) return ReplayOpen::Missing;
    ReplayOpen result = ReplayOpen::Ok;
    uint8_t bytes[PlayRecord::kSize];
    if (size < kReplayMinSize || !verifyHead(*f) ||
        f->read(bytes, PlayRecord::kSize) != PlayRecord::kSize) {
        result = ReplayOpen::Damaged;
    } else {
        *header = PlayRecord::decode(bytes);
        if (!header->isValidHeader()) result = ReplayOpen::BadHeader;
        for (int s = 0; s < 8 && result == ReplayOpen::Ok; ++s) {
            const long offset = f->readInt();
            // kReplayHead marks a stage without a block
            if (offset != kReplayHead && (offset < kReplayMinSize || offset + 4 > size)) {
                result = ReplayOpen::Damaged;
            }
        }
    }
    if (result != ReplayOpen::Ok) f->close();
    return result;
}

bool seekReplayStage(MyFile* f, int stage) {
    if (stage < 1 || stage > 8 || !f->isOpen()) return false;
    f->seek(0, SEEK_END);
    const long size = f->tell();
    // The table starts at kReplayHead with stage 1, so stage 3 is read 8 bytes further on.
    f->seek(kReplayHead - 4 + 4 * stage, SEEK_SET);
    const long offset = f->readInt();
    if (offset < kReplayMinSize || offset + 4 > size) return false;
    return f->seek(offset, SEEK_SET);
}

bool loadReplayStage(MyFile* f, int stage, PlayerInput* first, PlayerInput* second) {
    bool ok = seekReplayStage(f, stage) && first->load(*f);
    // The second player's block follows the first's directly, so this order is fixed. second may
    // be null.
    if (ok && second) ok = second->load(*f);
    if (!ok) {
        // half a stage would replay one side against the other's silence: both stay empty
        first->reset(first->currentMode());
        if (second) second->reset(second->currentMode());
    }
    return ok;
}

bool startRunningRecord(MyFile* f, const std::string& path) {
    if (!f->open(path.c_str(), "wb+")) {
        // An earlier game's record left in place would be saved under this game's header.
        if (std::remove(path.c_str()) != 0 && fileSize(path.c_str()) >= 0) {
            std::fprintf(stderr, "%s could not be removed: its replay is not this game's\n",
                         path.c_str());
        }
        return false;
    }
    // Reserves the offset table, 32 bytes; a 0 that stays marks a stage without a block.
    for (int s = 0; s < 8; ++s) f->writeInt(0);
    return true;
}

void beginStageBlock(MyFile* f, int stage) {
    if (stage < 1 || stage > 8 || !f->isOpen()) return;
    f->seek(0, SEEK_END);
    // The file's end is where the new block will start. Right after startRunningRecord it is 32,
    // which stage 1 stores at position 0. The last seek returns to the end, or the recording would
    // overwrite the table. A stage begun twice points to its later block.
    const long end = f->tell();
    f->seek(4L * (stage - 1), SEEK_SET);
    f->writeInt(static_cast<int>(end));
    f->seek(0, SEEK_END);
}
