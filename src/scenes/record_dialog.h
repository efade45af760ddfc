// The title's screens of kept plays: the ranking (mode-menu entry 4), the record dialog after
// every live game (a story score that ranks gets a name, then the question whether to keep the
// play as a replay) and the replay saving it leads to (slot, name, file).
//
// SceneTitle owns the parts and one RecordScreens over them, then runs on its coroutine
//     records.runReplaySelect(co);                                   // entry 3
//     rankingCharacter = records.runRanking(co, rankingCharacter);   // entry 4
//     records.runRecordDialog(co);   // the entry body after a live game, then: the music,
//                                    // the versus set-up for a versus record, the backdrop
//                                    // back up and the mode menu
// The bodies hold nothing across a yield that needs destroying: a scene change may drop them.
#pragma once

#include <cstdint>
#include <string>

#include "gfx/sprite.h"
#include "gfx/sprite_text.h"
#include "scenes/menu.h"

class Corocont;
class NameEntry;
class SceneHost;
class TitleFrame;
struct PlayRecord;

// What the screens use of the title; all of it belongs to SceneTitle.
struct RecordParts {
    SceneHost& host;
    TitleFrame& frame;
    Menu<SpriteText>& lineMenu;  // ten text lines of 40 glyphs
    Menu<Sprite>& yesNoMenu;     // item 0 yes, 1 no
    Sprite* arrows[2];           // the page arrows, left and right
    NameEntry& nameEntry;
    Menu<Sprite>& stageMenu;  // stages 1..5 (and the random item, never offered here)
};

class RecordScreens {
public:
    static constexpr int kReplayCaption = 3;
    static constexpr int kRankingCaption = 4;
    static constexpr int kReplayEntry = 3;  // of the mode menu
    static constexpr int kLines = 10;
    static constexpr int kPages = 5;
    static constexpr const char* kSaveFailed = "リプレイの保存に失敗しました。";

    // folder holds temp.dat and the replay folder.
    explicit RecordScreens(RecordParts parts, std::string folder = ".");

    // The replay list: a slot chosen (and for a story its stage) starts the game scene as a
    // replay of it and waits to be replaced; backing out returns 0 with the cursor kept in
    // replaySlot and the mode menu on its replay entry.
    int runReplaySelect(Corocont& co);
    // Shows character c's table (0 the first time); LEFT or RIGHT switch between the two
    // protagonists' tables, BOMB leaves. The character shown last.
    int runRanking(Corocont& co, int character);
    // Stamps the record just played, enters a ranking story score under a typed name, asks
    // whether to keep the play and saves it; ends faded out, the title's music not yet started.
    int runRecordDialog(Corocont& co);
    // The slot list and the name: 1 once the replay is written, 0 when the player backed out.
    // A save that fails is said on hint line 1 and the list stays open, the slot unchanged.
    int runSaveReplay(Corocont& co);

    // The ten lines of page p with the slots' headers (a new header shows at once).
    void printReplayPage(int page);
    // Seconds since 1970 for the record's stamp; tests pin it.
    int64_t (*clock)() = nullptr;

private:
    void placeArrows();
    void setArrowAlpha(int a);
    void showArrows(bool shown);
    void showRankingTable(Corocont& co, int character);
    // withLogo: the logo and the caption fade in too while the logo is not yet opaque.
    void showReplayPage(Corocont& co, int page, bool withLogo);
    // Plays slot's replay from its header, from stage (0: the header's own).
    void startReplay(Corocont& co, int slot, int stage);
    // The story record's stage question; false when it was backed out of.
    bool askReplayStage(Corocont& co, int slot);
    // Either player's LEFT or RIGHT: the page turns with wrap-around; true when it did.
    bool turnPage(int& page);
    void describeSelected(int page);
    void fadeInYesNo(Corocont& co, bool update);
    std::string tempPath() const;

    RecordParts p;
    std::string folder;
};
