/*
 * Runs the title's ranking, record dialog, replay saving and replay list as coroutine bodies that
 * change texts and alpha, yield, and then look at the input or a menu's state. Ranking, slot list
 * and name line print into the same ten sprites of lineMenu, so a screen that moves a line has to
 * put it back for the next. The dialog calls runSaveReplay; the replay list reaches startReplay
 * directly or, for a story, through askReplayStage. Results travel in PlayState: currentRecord,
 * scoreTables, replayHeaders and replaySlot.
 */
#include "scenes/record_dialog.h"

#include <cstdio>
#include <cstring>
#include <ctime>

#include "core/coroutine.h"
#include "input/input_system.h"
#include "scenes/name_entry.h"
#include "scenes/record_text.h"
#include "scenes/replay_file.h"
#include "scenes/scene.h"
#include "scenes/scene_host.h"
#include "scenes/title_frame.h"

namespace {

constexpr int kSoundMove = 45;
constexpr int kSoundCancel = 47;
// Both line formats put the name at column 6: "01 ST " and " 1st. " are six characters each. A
// change to either format has to keep this.
constexpr int kNameColumn = 6;
constexpr int kNameLength = 8;
const UvRect kArrowCell = UvRect::fromPixels(512, 480, 352, 32, 32);

int64_t wallClock() { return static_cast<int64_t>(std::time(nullptr)); }

void blankName(PlayRecord& r) {
    // Zeroes the whole array first, so that nothing of an earlier name stays behind the eight
    // blanks.
    std::memset(r.name, 0, sizeof r.name);
    std::memset(r.name, ' ', kNameLength);
}

// Where a line of the list stands, and where the typed line stands while the name is entered.
void placeLine(SpriteText* line, int i) {
    line->setPos(Fixed::fromInt(330), Fixed::fromInt(128 + 24 * i));
}
void placeTypedLine(SpriteText* line) { line->setPos(Fixed::fromInt(320), Fixed::fromInt(180)); }

}  // namespace

RecordScreens::RecordScreens(RecordParts parts, std::string dataFolder)
    : clock(&wallClock), p(parts), folder(std::move(dataFolder)) {}

std::string RecordScreens::tempPath() const {
    return folder.empty() ? std::string("temp.dat") : folder + "/temp.dat";
}

void RecordScreens::placeArrows() {
    p.arrows[0]->set(Fixed::fromInt(60), Fixed::fromInt(240), 32, 32, kArrowCell, true);
    p.arrows[1]->set(Fixed::fromInt(580), Fixed::fromInt(240), 32, 32, kArrowCell, false);
}

void RecordScreens::setArrowAlpha(int a) {
    for (Sprite* s : p.arrows) s->setAlpha(a);
}

void RecordScreens::showArrows(bool shown) {
    // Touches just the arrows whose state differs, so the call may be repeated: runSaveReplay and
    // showReplayPage both ask for shown arrows.
    for (Sprite* s : p.arrows) {
        if (shown && !s->isShown()) s->show();
        if (!shown && s->isShown()) s->hide();
    }
}

// --- ranking ---

void RecordScreens::showRankingTable(Corocont& co, int c) {
    // The old text disappears before the lines are reprinted, so the new table fades in from
    // nothing. The ramp takes twenty yields, during which no button is read here.
    p.lineMenu.setAlpha(0);
    p.host.putHint(0, "%sのスコアランキングです。", characterName(c));
    const ScoreTable& table = p.host.playState().scoreTables[static_cast<size_t>(c)];
    char text[128];
    for (int i = 0; i < kLines; ++i) {
        formatRankingLine(text, sizeof text, i, table[static_cast<size_t>(i)]);
        // Goes through "%s" because the line holds a typed name, where a percent sign would
        // otherwise be read as a format.
        p.lineMenu.item(i)->printf("%s", text);
    }
    for (int j = 1; j <= 20; ++j) {
        const int a = j * 255 / 20;
        p.lineMenu.setAlpha(a);
        setArrowAlpha(a);
        // The last step leaves the logo at 255, so a later switch between the tables fades the
        // lines and arrows but not the logo and caption.
        if (p.frame.logoAlpha() < 255) {
            p.frame.setLogoAlpha(a);
            p.frame.setCaptionAlpha(a);
        }
        co.yield();
    }
}

int RecordScreens::runRanking(Corocont& co, int c) {
    c = c == 5 ? 5 : 0;
    p.frame.showCaption(kRankingCaption);
    p.lineMenu.show();
    // -1 leaves no line selected, as the ranking is only read. A screen that needs a cursor has to
    // select a line again.
    p.lineMenu.select(-1, true);
    p.lineMenu.setColors(colorWhite, colorWhite);
    placeArrows();
    showArrows(true);
    showRankingTable(co, c);
    for (;;) {
        co.yield();
        p.host.noteScreen("ranking", c);
        InputSystem& in = p.host.input();
        if (in.anyPlayerButton(kButtonBomb, InputState::Pressed)) {
            p.host.playSound(kSoundCancel, 0);
            for (int k = 1; k <= 10; ++k) {
                const int a = (10 - k) * 255 / 10;
                setArrowAlpha(a);
                p.frame.setLogoAlpha(a);
                p.frame.setCaptionAlpha(a);
                p.lineMenu.setAlpha(a);
                p.host.setHintAlpha(0, a);
                co.yield();
            }
            // The text is emptied while invisible, then the alpha returns to 255: the other
            // screens here print their hints without raising the alpha first.
            p.host.putHint(0, "%s", "");
            p.host.setHintAlpha(0, 255);
            p.frame.hideCaption();
            p.lineMenu.hide();
            showArrows(false);
            return c;
        }
        if (in.anyPlayerButton(kButtonLeft, InputState::Pressed) ||
            in.anyPlayerButton(kButtonRight, InputState::Pressed)) {
            // From 0 the switch reaches 5 only when heroUnlocked is set; from 5 it returns to 0.
            // With two tables LEFT and RIGHT do the same. While 5 is locked, table 0 just fades in
            // anew.
            c = c == 0 && p.host.playState().progress.heroUnlocked != 0 ? 5 : 0;
            p.host.playSound(kSoundMove, 0);
            showRankingTable(co, c);
        }
    }
}

// --- the record dialog ---

void RecordScreens::fadeInYesNo(Corocont& co, bool update) {
    for (int j = 1; j <= 20; ++j) {
        if (update) p.yesNoMenu.update(false);
        p.yesNoMenu.setAlpha(j * 255 / 20);
        co.yield();
    }
}

int RecordScreens::runRecordDialog(Corocont& co) {
    PlayState& play = p.host.playState();
    PlayRecord& r = play.currentRecord;
    // A story's final score is the one stored for its stage: stage 3 takes stageScore[3]. This has
    // to come before rankingPosition and the printed lines read it. Other modes, or a stage
    // outside 0..6, keep their finalScore.
    if (r.mode == 0 && r.stage >= 0 && r.stage < 7) r.finalScore = r.stageScore[r.stage];
    blankName(r);
    r.time = clock();
    p.frame.setBackdropGrey(128);
    p.frame.setLogoAlpha(255);

    // a game played with a test switch (invincible, dialogue skipped) is no record to rank;
    // its replay may still be kept, and plays back with the switches
    if (r.mode == 0 && r.switches() == 0) {
        // The tens are dropped, so 13 uses table 3. A negative remainder or one of 6..9 uses table
        // 0, which keeps the index in 0..5.
        int c = r.character[0] % 10;
        if (c < 0 || c > 5) c = 0;
        ScoreTable& table = play.scoreTables[static_cast<size_t>(c)];
        const int pos = rankingPosition(table, r.finalScore);
        if (pos >= 0) {
            char text[128];
            p.lineMenu.show();
            // The list is filled but stays at alpha 0. Just the ranked line is raised to 255 and
            // moved, showing the new record at its future rank while the table still holds the old
            // entry.
            p.lineMenu.setAlpha(0);
            for (int i = 0; i < kLines; ++i) {
                formatRankingLine(text, sizeof text, i, table[static_cast<size_t>(i)]);
                p.lineMenu.item(i)->printf("%s", text);
            }
            p.lineMenu.select(pos, false);
            SpriteText* line = p.lineMenu.item(pos);
            line->setAlpha(255);
            placeTypedLine(line);
            formatRankingLine(text, sizeof text, pos, r);
            line->printf("%s", text);
            p.host.putHint(0, "すごい記録たちの仲間入りをしました！！");
            p.host.putHint(1, "キャンセルボタンで1文字戻ります。");
            // Has to finish before insertScore, which copies the record together with its name.
            // The result is not read, so the score enters the table however the entry ends.
            p.nameEntry.run(co, r.name, line, kNameColumn, kNameLength, false);
            // Back to its row, or the next list would show this line at the typing position.
            placeLine(line, pos);
            insertScore(&table, pos, r);
            line->setAlpha(0);
            p.lineMenu.hide();
            p.nameEntry.hide();
            // kept at once: a crash later loses no entry
            if (!p.host.saveNow()) std::fprintf(stderr, "Velko.datの書き込みに失敗しました。\n");
        }
    }

    p.host.putHint(0, "プレイデータを記録しますか？");
    p.host.putHint(1, "%s", "");
    p.yesNoMenu.show();
    p.yesNoMenu.setAlpha(0);
    p.yesNoMenu.select(0, true);
    fadeInYesNo(co, true);
    for (;;) {
        co.yield();
        p.host.noteScreen("record.keep", p.yesNoMenu.selected());
        p.yesNoMenu.update(true);
        const int state = p.yesNoMenu.state();
        if (state == Menu<Sprite>::kCancelled) {
            // Cancelling does not leave the dialog; it moves the cursor to no, where the player
            // still has to decide.
            p.yesNoMenu.select(1, false);
        } else if (state == Menu<Sprite>::kDecided && p.yesNoMenu.selected() == 1) {
            break;
        } else if (state == Menu<Sprite>::kDecided) {
            for (int k = 1; k <= 10; ++k) {
                p.yesNoMenu.setAlpha((10 - k) * 255 / 10);
                co.yield();
            }
            p.yesNoMenu.hide();
            // 1 settles the question. On 0 it is asked again, with both hints printed anew because
            // runSaveReplay emptied them on the way out.
            if (runSaveReplay(co) == 1) {
                p.lineMenu.hide();
                break;
            }
            p.host.putHint(0, "プレイデータを記録しますか？");
            p.host.putHint(1, "%s", "");
            p.yesNoMenu.show();
            fadeInYesNo(co, false);
        }
    }

    for (int k = 1; k <= 10; ++k) {
        const int a = (10 - k) * 255 / 10;
        p.lineMenu.setAlpha(a);
        p.frame.setLogoAlpha(a);
        p.yesNoMenu.setAlpha(a);
        co.yield();
    }
    p.yesNoMenu.hide();
    p.lineMenu.hide();
    return 0;
}

// --- replay saving ---

void RecordScreens::printReplayPage(int page) {
    const ReplayHeaders& headers = p.host.playState().replayHeaders;
    char text[128];
    for (int i = 0; i < kLines; ++i) {
        const int slot = kLines * page + i;
        formatReplaySlotLine(text, sizeof text, slot, headers[static_cast<size_t>(slot)]);
        p.lineMenu.item(i)->printf("%s", text);
    }
}

void RecordScreens::describeSelected(int page) {
    const int line = p.lineMenu.selected();
    const int slot = kLines * page + (line >= 0 && line < kLines ? line : 0);
    char text[256];
    describeReplaySlot(text, sizeof text,
                       p.host.playState().replayHeaders[static_cast<size_t>(slot)]);
    p.host.putHint(1, "%s", text);
}

void RecordScreens::showReplayPage(Corocont& co, int page, bool withLogo) {
    printReplayPage(page);
    describeSelected(page);
    p.lineMenu.setAlpha(0);
    showArrows(true);
    for (int j = 1; j <= 20; ++j) {
        const int a = j * 255 / 20;
        p.lineMenu.update(false);
        p.lineMenu.setAlpha(a);
        setArrowAlpha(a);
        if (withLogo && p.frame.logoAlpha() < 255) {
            p.frame.setLogoAlpha(a);
            p.frame.setCaptionAlpha(a);
        }
        co.yield();
    }
}

bool RecordScreens::turnPage(int& page) {
    InputSystem& in = p.host.input();
    int step = 0;
    if (in.anyPlayerButton(kButtonLeft, InputState::Pressed)) {
        // One page back is four forward modulo 5, which avoids a negative remainder: page 0 goes
        // to (0 + 4) % 5 = 4. LEFT wins when both are pressed.
        step = kPages - 1;
    } else if (in.anyPlayerButton(kButtonRight, InputState::Pressed)) {
        step = 1;
    }
    if (step == 0) return false;
    page = (page + step) % kPages;
    p.host.playSound(kSoundMove, 0);
    return true;
}

int RecordScreens::runSaveReplay(Corocont& co) {
    PlayState& play = p.host.playState();
    p.host.putHint(0, "記録するスロットを選択してください。");
    p.lineMenu.show();
    // the list keeps its line, but a line it must have: the ranking parks the cursor
    if (p.lineMenu.selected() < 0 || p.lineMenu.selected() >= kLines) p.lineMenu.select(0, true);
    placeArrows();
    showArrows(true);
    int page = 0;
    showReplayPage(co, page, false);
    for (;;) {
        co.yield();
        p.host.noteScreen("record.slot", kLines * page + p.lineMenu.selected() + 1);
        // A page turn skips the menu's update for this pass, so that a decision pressed together
        // with it cannot pick a slot of a page not yet shown.
        if (turnPage(page)) {
            showReplayPage(co, page, false);
            continue;
        }
        p.lineMenu.update(true);
        const int state = p.lineMenu.state();
        if (state == Menu<SpriteText>::kMoved) {
            describeSelected(page);
        } else if (state == Menu<SpriteText>::kCancelled) {
            for (int k = 1; k <= 10; ++k) {
                const int a = (10 - k) * 255 / 10;
                p.lineMenu.setAlpha(a);
                setArrowAlpha(a);
                p.host.setHintAlpha(0, a);
                p.host.setHintAlpha(1, a);
                co.yield();
            }
            for (int line = 0; line < 2; ++line) {
                p.host.putHint(line, "%s", "");
                p.host.setHintAlpha(line, 255);
            }
            p.lineMenu.hide();
            showArrows(false);
            return 0;
        } else if (state == Menu<SpriteText>::kDecided) {
            const int i = p.lineMenu.selected();
            const int slot = kLines * page + i;
            // an occupied slot is overwritten without a question: its line was on show
            p.lineMenu.setAlpha(0);
            showArrows(false);
            SpriteText* line = p.lineMenu.item(i);
            placeTypedLine(line);
            // Wipes a name typed for the ranking too: the replay gets its own, while the score
            // table keeps its copy.
            blankName(play.currentRecord);
            char text[128];
            formatReplaySlotLine(text, sizeof text, slot, play.currentRecord);
            line->printf("%s", text);
            p.host.putHint(0, "お名前を教えてください");
            p.host.putHint(1, "ボムボタンで1文字戻ります。");
            const int result =
                p.nameEntry.run(co, play.currentRecord.name, line, kNameColumn, kNameLength, true);
            placeLine(line, i);
            // Tested from left to right: a name backed out of, or a record marked recordLost, does
            // not reach saveReplay, so no file is touched. On success saveReplay has also updated
            // replayHeaders.
            if (result == NameEntry::kConfirmed && !play.recordLost &&
                saveReplay(folder, tempPath(), slot, play.currentRecord, &play.replayHeaders)) {
                p.lineMenu.hide();
                return 1;
            }
            // backed out of the name, or the file could not be written: the list again
            showArrows(true);
            p.host.putHint(0, "記録するスロットを選択してください。");
            showReplayPage(co, page, false);
            // Has to follow showReplayPage, which writes the slot's description to this line. The
            // message stays until the cursor or the page moves.
            if (result == NameEntry::kConfirmed) p.host.putHint(1, "%s", kSaveFailed);
        }
    }
}

// --- replay selection ---

void RecordScreens::startReplay(Corocont& co, int slot, int stage) {
    PlayState& play = p.host.playState();
    play.replaySlot = slot;
    play.currentRecord = play.replayHeaders[static_cast<size_t>(slot)];
    // Changes the copy in currentRecord; the stored header keeps its own stage. Slot and record
    // have to be set before the scene change is asked for.
    if (stage > 0) play.currentRecord.stage = static_cast<int8_t>(stage);
    p.host.changeScene(static_cast<int>(SceneId::Game), true);
    co.wait(10000);  // the change replaces the title, and this body with it
}

bool RecordScreens::askReplayStage(Corocont& co, int slot) {
    const PlayRecord& r = p.host.playState().replayHeaders[static_cast<size_t>(slot)];
    // Offers the stages up to the one in the header: stage 3 gives the mask (1 << 3) - 1 = 7,
    // items 0, 1 and 2. A stage outside 1..5 offers just the first.
    const int stages = r.stage >= 1 && r.stage <= 5 ? r.stage : 1;
    p.stageMenu.setEnabledMask((1 << stages) - 1, true);
    p.stageMenu.select(0, true);
    p.stageMenu.show();
    p.stageMenu.setAlpha(0);
    p.frame.showPicture(r.character[0]);
    p.host.putHint(0, "リプレイするステージを選んでください。");
    for (int j = 1; j <= 20; ++j) {
        const int a = j * 255 / 20;
        p.stageMenu.update(false);
        p.stageMenu.setAlpha(a);
        p.frame.setPictureAlpha(a);
        p.lineMenu.setAlpha((20 - j) * 255 / 20);
        setArrowAlpha((20 - j) * 255 / 20);
        co.yield();
    }
    p.lineMenu.hide();
    showArrows(false);
    for (;;) {
        co.yield();
        p.host.noteScreen("replay.stage", p.stageMenu.selected());
        p.stageMenu.update(true);
        if (p.stageMenu.state() == Menu<Sprite>::kDecided) {
            // Item 0 is stage 1, so the stage passed is above 0 and replaces the header's.
            startReplay(co, slot, p.stageMenu.selected() + 1);
        } else if (p.stageMenu.state() == Menu<Sprite>::kCancelled) {
            break;
        }
    }
    // Backing out runs the cross-fade in reverse. The list's cursor and the caller's page were not
    // changed, so the caller's loop simply goes on.
    p.lineMenu.show();
    p.lineMenu.setAlpha(0);
    showArrows(true);
    p.host.putHint(0, "リプレイする記録を選んでください。");
    for (int j = 1; j <= 20; ++j) {
        const int a = j * 255 / 20;
        p.lineMenu.setAlpha(a);
        setArrowAlpha(a);
        p.stageMenu.setAlpha(255 - a);
        p.frame.setPictureAlpha(255 - a);
        co.yield();
    }
    p.stageMenu.hide();
    p.frame.hidePicture();
    return false;
}

int RecordScreens::runReplaySelect(Corocont& co) {
    PlayState& play = p.host.playState();
    p.host.putHint(0, "リプレイする記録を選んでください。");
    p.frame.showCaption(kReplayCaption);
    if (p.lineMenu.selected() < 0) p.lineMenu.select(0, true);
    p.lineMenu.show();
    p.lineMenu.setColors(colorShade, colorWhite);
    placeArrows();
    // the list opens where it was left or last replayed
    if (play.replaySlot < 0 || play.replaySlot >= kReplaySlots) play.replaySlot = 0;
    int page = play.replaySlot / kLines;
    p.lineMenu.select(play.replaySlot % kLines, true);
    showReplayPage(co, page, true);
    for (;;) {
        co.yield();
        p.host.noteScreen("replay.list", kLines * page + p.lineMenu.selected() + 1);
        if (turnPage(page)) {
            showReplayPage(co, page, true);
            continue;
        }
        p.lineMenu.update(true);
        const int state = p.lineMenu.state();
        const int slot = kLines * page + p.lineMenu.selected();
        if (state == Menu<SpriteText>::kMoved) {
            describeSelected(page);
        } else if (state == Menu<SpriteText>::kCancelled) {
            for (int k = 1; k <= 10; ++k) {
                const int a = (10 - k) * 255 / 10;
                p.frame.setLogoAlpha(a);
                p.frame.setCaptionAlpha(a);
                p.lineMenu.setAlpha(a);
                setArrowAlpha(a);
                p.host.setHintAlpha(0, a);
                p.host.setHintAlpha(1, a);
                co.yield();
            }
            p.frame.hideCaption();
            p.lineMenu.hide();
            showArrows(false);
            for (int line = 0; line < 2; ++line) {
                p.host.putHint(line, "%s", "");
                p.host.setHintAlpha(line, 255);
            }
            play.replaySlot = slot;
            p.frame.selectModeEntry(kReplayEntry);
            return 0;
        } else if (state == Menu<SpriteText>::kDecided) {
            const PlayRecord& r = play.replayHeaders[static_cast<size_t>(slot)];
            if (r.stage == 0) continue;  // an empty slot
            // Only a story asks for a stage; the other modes pass 0 and start at the stage in
            // their header.
            if (r.mode != 0) {
                startReplay(co, slot, 0);
            } else {
                askReplayStage(co, slot);
            }
        }
    }
}
