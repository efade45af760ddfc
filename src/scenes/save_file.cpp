/*
 * Reads and writes the player's progress and score tables as one fixed-size block behind a magic
 * and a checksum. readSaveFile() fills the result with defaults first and decodes over them only
 * when size, magic, checksum and read all pass; otherwise it tries to rename the file aside.
 * writeSaveFile() builds the same layout through AtomicFile, and both directions share
 * verifyHead(), so a written file is judged by the test that will later load it.
 */
#include "scenes/save_file.h"

#include <cstdio>
#include <cstring>
#include <ctime>

#include "core/atomic_file.h"
#include "core/my_file.h"

namespace {

constexpr int kSaveKey = 2;
constexpr int kBodySize = ProgressRecord::kSize + 60 * PlayRecord::kSize;

// The magic is plain, so the key may be selected only after it has been matched; the checksum is
// then checked under the key.
bool verifyHead(MyFile& f) {
    if (!f.matchString("REC1")) return false;
    f.setKey(kSaveKey);
    return f.verifyChecksum();
}

int64_t defaultStamp() {
    std::tm t{};
    t.tm_year = 2009 - 1900;
    t.tm_mon = 1;
    t.tm_mday = 15;
    t.tm_hour = 11;
    t.tm_isdst = -1;
    return static_cast<int64_t>(std::mktime(&t));
}

// The first of "<path>.bad", ".bad2" .. ".bad9" that is free; the last when all are taken.
std::string badName(const std::string& path) {
    std::string name = path + ".bad";
    // A free ".bad" ends the loop at once; with ".bad" and ".bad2" taken it stops at ".bad3".
    // ".bad9" is returned unchecked, so the caller has to ask whether it exists.
    for (int n = 2; n <= 9 && fileSize(name.c_str()) >= 0; ++n) {
        name = path + ".bad" + std::to_string(n);
    }
    return name;
}

}  // namespace

SaveData defaultSaveData() {
    SaveData d;
    const int64_t stamp = defaultStamp();
    for (auto& table : d.scoreTables) {
        for (int rank = 0; rank < 10; ++rank) {
            PlayRecord& e = table[static_cast<size_t>(rank)];
            e = PlayRecord{};
            // Nine bytes: eight dashes and the terminator.
            std::memcpy(e.name, "--------", 9);
            e.time = stamp;
            e.finalScore = (10 - rank) * 100000LL;
        }
    }
    return d;
}

SaveRead readSaveFile(const std::string& path, SaveData* out, std::string* keptAs) {
    *out = defaultSaveData();
    const long size = fileSize(path.c_str());
    if (size < 0) return SaveRead::Missing;

    MyFile f;
    bool sound = size == kSaveFileSize && f.open(path.c_str(), "rb") && verifyHead(f);
    if (sound) {
        uint8_t body[kBodySize];
        sound = f.read(body, kBodySize) == kBodySize;
        if (sound) {
            out->progress = ProgressRecord::decode(body);
            out->progress.clampCounts();
            const uint8_t* p = body + ProgressRecord::kSize;
            for (auto& table : out->scoreTables) {
                for (auto& e : table) {
                    e = PlayRecord::decode(p);
                    e.clampScoreEntry();
                    p += PlayRecord::kSize;
                }
            }
            return SaveRead::Loaded;
        }
    }
    f.close();
    const std::string bad = badName(path);
    // Asked before the rename, since after a successful one the name exists either way.
    const bool replacing = fileSize(bad.c_str()) >= 0;
    if (std::rename(path.c_str(), bad.c_str()) == 0) {
        std::fprintf(stderr, "%sの読み込みに失敗しました。%sに残しました。%s\n", path.c_str(),
                     bad.c_str(), replacing ? "(古い控えを置き換えました)" : "");
        if (keptAs) *keptAs = bad;
    } else {
        std::fprintf(stderr, "%sの読み込みに失敗しました。控えを作れませんでした。\n",
                     path.c_str());
        if (keptAs) keptAs->clear();
    }
    return SaveRead::Damaged;
}

bool writeSaveFile(const std::string& path, const SaveData& data) {
    uint8_t body[kBodySize];
    data.progress.encode(body);
    uint8_t* p = body + ProgressRecord::kSize;
    for (const auto& table : data.scoreTables) {
        for (const auto& e : table) {
            e.encode(p);
            p += PlayRecord::kSize;
        }
    }

    AtomicFile out(path);
    if (!out.open()) return false;
    MyFile& f = out.file();
    f.write("REC1", 4);
    f.setKey(kSaveKey);
    // Two bytes held for the checksum, which is written over them at offset 4 once the body is
    // complete.
    f.writeShort(0);
    if (f.write(body, kBodySize) != kBodySize) return false;
    f.seek(4, SEEK_SET);
    f.writeChecksum();
    return out.commit([](MyFile& back) {
        back.seek(0, SEEK_END);
        const bool whole = back.tell() == kSaveFileSize;
        back.seek(0, SEEK_SET);
        return whole && verifyHead(back);
    });
}
