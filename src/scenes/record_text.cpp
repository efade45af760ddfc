/*
 * Turns a PlayRecord into fixed-width text lines and keeps the ten-entry score tables in order.
 * The slot and ranking lines share their column widths and the helpers for name and time, so both
 * fill the same 40 columns. rankingPosition finds the place that insertScore then takes, and both
 * count on a table sorted from high to low.
 */
#include "scenes/record_text.h"

#include <cstdio>
#include <ctime>

namespace {

constexpr const char* kCharacterNames[] = {"黒鳳蝶",   "紋白蝶",   "燕小羽蝶",
                                           "帝揚羽蝶", "烏揚羽蝶", "黒揚羽蝶"};
constexpr const char* kDifficultyNames[] = {"Easy", "Normal", "Hard", "Extra"};
constexpr const char* kRankLabels[] = {" 1st", " 2nd", " 3rd", " 4th", " 5th",
                                       " 6th", " 7th", " 8th", " 9th", "10th"};
constexpr const char* kModeTags[] = {"ST", "VS", "PR"};

// The name as the lists print it: up to eight characters, whatever the record holds.
struct ShownName {
    // Eight characters and the ending zero. The copy is needed because a full name in the record
    // may have no zero behind it for "%s" to stop at.
    char text[9];
    explicit ShownName(const PlayRecord& r) {
        int n = 0;
        while (n < 8 && r.name[n] != '\0') {
            text[n] = r.name[n];
            ++n;
        }
        text[n] = '\0';
    }
};

// "yy/mm/dd HH:MM" in local time; dashes for a time the calendar cannot show.
void formatTime(char* out, size_t size, int64_t when) {
    const std::time_t t = static_cast<std::time_t>(when);
    std::tm local{};
    // The dashes are as wide as a real time, 14 characters, so the columns hold either way.
    if (localtime_r(&t, &local) == nullptr ||
        std::strftime(out, size, "%y/%m/%d %H:%M", &local) == 0) {
        std::snprintf(out, size, "--/--/-- --:--");
    }
}

int continuesAt(const PlayRecord& r) {
    return r.stage >= 0 && r.stage < 8 ? r.continues[r.stage] : 0;
}

}  // namespace

const char* characterName(int character) {
    // 13 leaves 3. A remainder of 6..9 wraps once more, so 17 leaves 7 and then 1; a negative one
    // takes the first name.
    const int k = character % 10;
    return k >= 0 ? kCharacterNames[k % 6] : kCharacterNames[0];
}

const char* difficultyName(int difficulty) {
    return difficulty >= 0 && difficulty < 4 ? kDifficultyNames[difficulty] : "?";
}

void formatReplaySlotLine(char* out, size_t size, int slot, const PlayRecord& r) {
    // Stage 0 marks an empty slot, whatever the other fields hold.
    if (r.stage == 0) {
        std::snprintf(out, size, "%02d -- -------- ---------- --/--/-- --:--", slot + 1);
        return;
    }
    char when[32];
    formatTime(when, sizeof when, r.time);
    std::snprintf(out, size, "%02d %s %-8s %10llu %s", slot + 1, kModeTags[r.mode < 3 ? r.mode : 0],
                  ShownName(r).text, static_cast<unsigned long long>(r.finalScore), when);
}

void describeReplaySlot(char* out, size_t size, const PlayRecord& r) {
    if (r.stage == 0) {
        std::snprintf(out, size, "Empty");
    } else if (r.mode == 1) {
        std::snprintf(out, size, "[%s vs %s][%d - %d][シーン%d]", characterName(r.character[0]),
                      characterName(r.character[1]), r.lives[2], r.lives[3], r.stage);
    } else {
        std::snprintf(out, size,
                      r.mode == 0 ? "[%s][%s][シーン%dまで][コンティニュー%d回]"
                                  : "[%s][%s][シーン%d][コンティニュー%d回]",
                      characterName(r.character[0]), difficultyName(r.difficulty), r.stage,
                      continuesAt(r));
    }
}

void formatRankingLine(char* out, size_t size, int rank, const PlayRecord& r) {
    char when[32];
    formatTime(when, sizeof when, r.time);
    std::snprintf(out, size, "%s. %-8s %10llu %s", kRankLabels[rank >= 0 && rank < 10 ? rank : 9],
                  ShownName(r).text, static_cast<unsigned long long>(r.finalScore), when);
}

int rankingPosition(const ScoreTable& table, int64_t score) {
    // The score must beat the last entry; a tie with it does not rank. The loop then keeps the
    // topmost entry that is lower: 800 against 900, 800, 700 gives position 2, below its equal.
    if (score <= table[9].finalScore) return -1;
    int p = 9;
    for (int j = 8; j >= 0; --j) {
        if (table[static_cast<size_t>(j)].finalScore < score) p = j;
    }
    return p;
}

void insertScore(ScoreTable* table, int position, const PlayRecord& record) {
    if (position < 0 || position > 9) return;
    // Runs from the bottom up, so an entry is copied down before it is overwritten. At position 9
    // nothing moves and the last entry is replaced. The record must not itself be part of the
    // table.
    for (int j = 9; j > position; --j) {
        (*table)[static_cast<size_t>(j)] = (*table)[static_cast<size_t>(j - 1)];
    }
    (*table)[static_cast<size_t>(position)] = record;
}
