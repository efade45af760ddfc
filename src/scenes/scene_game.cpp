/*
 * Runs one game, story or versus, live or from a replay, on two play fields. An odd phase_ is a
 * fight and an even one a dialogue layout; stepPhase(), roundEnd() and nextRound() move between
 * them. An update() first resumes the running menu coroutine, then plays one frame unless hold_ or
 * skipFrame_ stops it. The play record shared through the host carries stage, scores and
 * continues, so a restart or the next stage means editing the record and posting resetStage().
 * Recorded input must step the play exactly as the live game did, which makes the order of many
 * calls matter.
 */
#include "scenes/scene_game.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "bg/bg_field_access.h"
#include "bg/bg_services.h"
#include "bg/stage_background.h"
#include "core/file_source.h"
#include "core/state_hash.h"
#include "field/magic_circle.h"
#include "field/play_field.h"
#include "gfx/quad_vertex.h"
#include "input/cpu_brain.h"
#include "input/input_system.h"
#include "platform/render/render_device.h"
#include "platform/render/texture.h"
#include "scenes/replay_file.h"
#include "scenes/scene_host.h"

namespace {

constexpr int kSoundTally = 50;
constexpr Rect kFpsCell{0, 384, 16, 20};
constexpr Rect kTallyCell{0, 448, 16, 26};
constexpr Rect kCountdownCell{256, 448, 24, 40};

UvRect uvOf(const Rect& cell, float size) {
    return UvRect(static_cast<float>(cell.left) / size, static_cast<float>(cell.top) / size,
                  static_cast<float>(cell.right) / size, static_cast<float>(cell.bottom) / size);
}

Fixed fx(int v) { return Fixed::fromInt(v); }

}  // namespace

// The archive's files for the fields' script images.
class SceneGame::FieldFiles final : public IFieldFiles {
public:
    explicit FieldFiles(IFileSource& files) : files_(files) {}
    size_t readFile(const char* name, uint8_t* buffer, size_t capacity) override {
        if (!files_.load(name, bytes_) || bytes_.size() > capacity) return 0;
        std::copy(bytes_.begin(), bytes_.end(), buffer);
        return bytes_.size();
    }

private:
    IFileSource& files_;
    std::vector<uint8_t> bytes_;
};

class SceneGame::FieldSounds final : public ISoundSink {
public:
    explicit FieldSounds(SceneHost& host) : host_(host) {}
    void playSound(int index, int pan) override { host_.playSound(index, pan); }

private:
    SceneHost& host_;
};

class SceneGame::FieldLog final : public IFieldLog {
public:
    void writeLine(const char* text) override { std::fprintf(stderr, "%s\n", text); }
};

// One field as its stage background sees it.
class SceneGame::BgAccess final : public BgFieldAccess {
public:
    explicit BgAccess(PlayField& field) : field_(field) {}
    Fixed sharedReg(int i) const override { return field_.sharedReg(i); }
    void setSharedReg(int i, Fixed v) override { field_.setSharedReg(i, v); }
    int playerHitPoints() const override { return field_.player()->hitPoints(); }
    bool playerInvincible() const override { return field_.player()->isInvincible(); }
    Fixed playerX() const override { return field_.player()->x(); }
    Fixed playerY() const override { return field_.player()->y(); }
    void hitPlayer(int damage) override { field_.player()->hit(damage); }
    // clear() keeps the vector's capacity, so the caller's reserve() sets how many shots are
    // copied; a vector never reserved receives none. Each entry carries the bullet's address as
    // the handle for killShot().
    void copyPlayerShots(std::vector<BgShot>& out) const override {
        out.clear();
        const BulletList& shots = field_.list(PlayField::kShots);
        for (Bullet* b = shots.front(); b != nullptr; b = b->listNext) {
            if (out.size() == out.capacity()) break;  // keeps the frame free of allocations
            out.push_back({b, b->x(), b->y()});
        }
    }
    // The handle is a Bullet pointer from copyPlayerShots() and has to be used while that bullet
    // object still exists. The isGone() test keeps a shot that has already ended from being killed
    // again.
    void killShot(void* handle, int type, int size, bool runFinal, bool explode) override {
        auto* b = static_cast<Bullet*>(handle);
        if (!b->isGone()) b->kill(type, size, runFinal, explode);
    }

private:
    PlayField& field_;
};

// What one menu shows and offers, filled by its body and read by runMenuCourse(). Bit i of mask
// enables item i: 3 offers the first two, 6 the last two. first must be one of the enabled items,
// as it also picks the first hint.
struct SceneGame::MenuLook {
    Rect window;
    Rect cell;
    int itemY[3] = {};
    Rect itemCell[3];
    int mask = 0;
    int first = 0;
    // Fixed buffers: a menu body left suspended when the scene goes never unwinds its locals.
    char hints[3][96] = {};
    bool countdown = false;
    const char* screen = "";  // as noted to the host while the menu takes keys
};

SceneGame::SceneGame(SceneHost& host, GameQiv& qiv, IGameParts& parts, const GameOptions& options)
    : host_(host), qiv_(qiv), parts_(parts), options_(options), menu_(host) {
    fieldFiles_ = std::make_unique<FieldFiles>(host.files());
    fieldSounds_ = std::make_unique<FieldSounds>(host);
    fieldLog_ = std::make_unique<FieldLog>();
    for (int s = 0; s < 2; ++s) panels_[static_cast<size_t>(s)] = parts_.makePanel(s, &hudBatch_);
    fpsText_ = std::make_unique<SpriteText>(&hudBatch_, 10, kFpsCell, false, -4);
    fpsText_->setPos(fx(320), fx(468));

    FieldServices services;
    services.objectTypes = host.objectTypeTable().data();
    services.files = fieldFiles_.get();
    services.sounds = fieldSounds_.get();
    services.log = fieldLog_.get();
    services.record = &host.playState().currentRecord;
    fields_[0] =
        std::make_unique<PlayField>(0, &fieldBatch_, nullptr, panels_[0].get(), services, parts_);
    fields_[1] = std::make_unique<PlayField>(1, &fieldBatch_, fields_[0].get(), panels_[1].get(),
                                             services, parts_);
    for (int s = 0; s < 2; ++s) {
        bgAccess_[static_cast<size_t>(s)] =
            std::make_unique<BgAccess>(*fields_[static_cast<size_t>(s)]);
    }
    if (options_.withBackground) {
        BgServices bg;
        bg.device = &host.renderDevice();
        bg.files = &host.files();
        bg.scenery = &host.sceneryRandomSource();
        bg.lowEffect = host.settings().LowEffect;
        bg.noFog = host.settings().NoFog;
        bg.playSound = [&host](int index, int pan) { host.playSound(index, pan); };
        background_ = std::make_unique<StageBackground>(bg, bgAccess_[0].get(), bgAccess_[1].get());
    }

    handles_ = DialogueHandles::lookUp(qiv_);
    const PlayRecord& r = record();
    portraits_[0] = std::make_unique<Portrait>(qiv_, false, r.character[0], handles_.chara[0],
                                               handles_.face[0], handles_.text[0]);
    portraits_[1] = std::make_unique<Portrait>(qiv_, true, r.character[1], handles_.chara[1],
                                               handles_.face[1], handles_.text[1]);
    nextModeVar_ = qiv_.getVar("NextMode");

    menu_.init(3, kButtonUp, kButtonDown, 0);
    for (int i = 0; i < 3; ++i) menu_.add(new Sprite(&menuBatch_));
    menu_.createCursor(&menuBatch_);
    countdownText_ = std::make_unique<SpriteText>(&menuBatch_, 3, kCountdownCell, true, -6);
    countdownText_->setPos(fx(320), fx(224));
    for (auto& t : tally_) t = std::make_unique<SpriteText>(&menuBatch_, 10, kTallyCell, true, -4);
    window_.hide();

    PlayState& play = host.playState();
    if (play.replaySlot < 0) {
        play.currentRecord.continues[PlayRecord::kSwitchesEntry] =
            static_cast<int16_t>(options_.switches & 3);
        // A game that cannot be recorded is still played; only its replay is lost.
        recording_ = startRunningRecord(&recordFile_, options_.folder + "/temp.dat");
        play.recordLost = !recording_;
        if (!recording_) {
            std::fprintf(stderr, "temp.dat could not be written: this game is not recorded\n");
        }
    } else {
        const ReplayOpen opened =
            openReplay(&recordFile_, options_.folder, play.replaySlot, &replayHeader_);
        replayOpen_ = opened == ReplayOpen::Ok;
        if (!replayOpen_) {
            std::fprintf(stderr, "replay %02d cannot be played\n", play.replaySlot + 1);
        }
        // the switches it was played with are the file's, whatever the record says
        if (replayOpen_) {
            play.currentRecord.continues[PlayRecord::kSwitchesEntry] =
                replayHeader_.continues[PlayRecord::kSwitchesEntry];
        }
    }
    bgStage_ = 0;
    modeIndex_ = 2;
    resetStage();
}

SceneGame::~SceneGame() {
    for (int p = 0; p < 2; ++p) host_.input().player(p).reset(PlayerInput::kLive);
    // their brains looked at this scene's fields
    host_.input().player(0).setCpu(nullptr);
    host_.input().player(1).setCpu(nullptr);
    for (auto& m : magic_) m.reset();
    menu_.hide();
    countdownText_->hide();
    for (auto& t : tally_) t->hide();
    fpsText_->hide();
    menuBatch_.clearLists();
    hudBatch_.clearLists();
    fieldBatch_.clearLists();
}

bool SceneGame::replaying() const { return host_.playState().replaySlot >= 0; }
PlayRecord& SceneGame::record() const { return host_.playState().currentRecord; }

// Builds the stage named by the record, both at construction and as the load task of
// postResetStage(). What differs between a restart and the next stage comes from the record. hold_
// and leaving_, set by whoever posted the reset, are cleared here.
void SceneGame::resetStage() {
    qiv_.change("reset");
    fieldBatch_.clearLists();
    hudBatch_.clearLists();
    menuBatch_.clearLists();
    if (host_.settings().ViewFps) fpsText_->show();
    bombArmed_ = false;
    hold_ = false;
    leaving_ = false;
    // -1 counts as odd, and with subPhase_ at -1 too, the story's stepPhase() call below raises it
    // to 0 and opens the stage's first dialogue.
    phase_ = -1;
    subPhase_ = -1;

    PlayRecord& r = record();
    InputSystem& in = host_.input();
    PlayerInput& p0 = in.player(0);
    PlayerInput& p1 = in.player(1);
    const int stage = std::clamp<int>(r.stage, 1, 5);
    if (!replayOpen_ && replaying()) {
        // F8: nothing of a damaged replay is played; the first update goes back to the title.
        leaving_ = true;
        hold_ = true;
    }
    // Modes 0 and 2 both take the story form; they part in runStageClear(), where 2 leaves for the
    // title after its one stage.
    if ((r.mode & 1) == 0) {
        modeIndex_ = 0;
        panels_[0]->setShown(true);
        panels_[1]->setShown(false);
        // On stages 1 to 4 the opponent is the character with the stage's number. On stage 5 it is
        // 0, or 5 when the player already is 0.
        r.character[1] = static_cast<int8_t>(stage <= 4 ? stage : (r.character[0] == 0 ? 5 : 0));
        r.level = 20;
        // Continues and score are running totals: a stage begins with the value kept one entry
        // earlier, stage 1 with entry 0. Stage 3 thus starts from continues[2] and stageScore[2].
        r.continues[stage] = r.continues[stage - 1];
        gameScore_ = r.stageScore[stage - 1];
        if (!replaying()) {
            startSideZero(p0);
        } else {
            p0.reset(PlayerInput::kReplayed);
            if (replayOpen_) loadReplayStage(&recordFile_, stage, &p0, nullptr);
        }
        p1.reset(PlayerInput::kLive);
        in.unacquireInputDevices();
        fields_[0]->start(1, r.character[0]);
        fields_[1]->start(0, r.character[1]);
        fields_[0]->player()->setUnhittable((r.switches() & PlayRecord::kSwitchUnhittable) != 0);
        stepPhase();
    } else {
        modeIndex_ = 1;
        panels_[0]->setShown(true);
        panels_[1]->setShown(true);
        if (!replaying()) {
            startSideZero(p0);
            if (host_.playState().versusCpu != 0 && options_.makeBrain) {
                // The computer's buttons are recorded like a player's, so a replay needs no brain.
                p1.setCpu(options_.makeBrain(*fields_[1]).release());
                p1.reset(PlayerInput::kComputer);
                p1.setCpuActive(true);
            } else {
                p1.reset(PlayerInput::kRecorded);
            }
        } else {
            p0.reset(PlayerInput::kReplayed);
            p1.reset(PlayerInput::kReplayed);
            if (replayOpen_) loadReplayStage(&recordFile_, stage, &p0, &p1);
        }
        fields_[0]->start(2, r.character[0]);
        fields_[1]->start(2, r.character[1]);
        fields_[0]->player()->setUnhittable((r.switches() & PlayRecord::kSwitchUnhittable) != 0);
        qiv_.setInt(nextModeVar_, (stage * 16) | (r.continues[0] + r.continues[1] + 1));
        qiv_.change("vsIn");
        phase_ = 0;
    }
    // In the story the opponent's circle is loaded only when the stage changes, since a restart of
    // the same stage meets the same opponent. Field 0's circle is loaded by onResetDevice().
    if (stage != bgStage_) {
        if (modeIndex_ == 0 && options_.withBackground) {
            magic_[1].reset();
            char name[32];
            std::snprintf(name, sizeof name, "magic%02d.png", (r.character[1] % 10 + 10) % 10);
            host_.loadTexture(name, magic_[1]);
        }
        bgStage_ = stage;
        if (background_ != nullptr) background_->setUpStage(stage);
    } else if (background_ != nullptr) {
        background_->setUpStage(stage);  // the same stage only restarts
    }
    const int characters[2] = {r.character[0], r.character[1]};
    Portrait* portraits[2] = {portraits_[0].get(), portraits_[1].get()};
    resetDialogue(qiv_, handles_, portraits, characters);  // F14
    window_.hide();
    task_.markDone();
    // The end-of-record test in update() compares against this position. With an empty record
    // nothing moves, so the first update() already opens the replay menu.
    lastReadPos_ = p0.position();
}

void SceneGame::startSideZero(PlayerInput& p0) {
    if (options_.cpuPlayer && options_.makeBrain) {
        p0.setCpu(options_.makeBrain(*fields_[0]).release());
        p0.reset(PlayerInput::kComputer);
        p0.setCpuActive(true);
    } else {
        p0.reset(PlayerInput::kRecorded);
    }
}

// Moves the story one step on. With character 0 on stage 1, "st01_00" plays at phase 0; its end
// gives phase 1 and, for NextMode 0, the script "Phase00"; the opponent's defeat gives phase 2 and
// "st01_01". phase_ / 2 thus numbers a dialogue and the fight after it alike.
void SceneGame::stepPhase() {
    PlayRecord& r = record();
    char name[32];
    if (phase_ % 2 != 0) {  // odd, -1 included
        if (subPhase_ == -1) {
            ++phase_;
            std::snprintf(name, sizeof name, "st%d%d_%02d", r.character[0] % 10, r.stage,
                          phase_ / 2);
            qiv_.change(name);
        } else {
            // The fight of NextMode 1 is a chain, "Phase00_00", "Phase00_01" and so on, one per
            // call, with phase_ staying odd. When startPhase() refuses a name, subPhase_ returns
            // to -1 and the next call opens the dialogue.
            std::snprintf(name, sizeof name, "Phase%02d_%02d", phase_ / 2, subPhase_);
            if (fields_[1]->startPhase(name, true)) {
                ++subPhase_;
            } else {
                subPhase_ = -1;
                panels_[1]->setShown(false);
            }
        }
        return;
    }
    ++phase_;
    // The layout that just ended answers through NextMode: 0 starts a single script, 1 a chain of
    // numbered ones, 2 the stage's tally. For 1 nothing is started here; the next stepPhase()
    // begins with number 00.
    switch (qiv_.getInt(nextModeVar_)) {
        case 0:
            subPhase_ = -1;
            std::snprintf(name, sizeof name, "Phase%02d", phase_ / 2);
            fields_[1]->startPhase(name, false);
            panels_[1]->setShown(false);
            break;
        case 1:
            subPhase_ = 0;
            panels_[1]->setShown(true);
            break;
        case 2:
            runTask(&SceneGame::runStageClear);
            break;
        default:
            break;
    }
}

bool SceneGame::update() {
    fpsText_->printf("%3.3ffps", host_.frameRate());
    if (leaving_ && replaying() && !replayOpen_) {
        leaving_ = false;
        leaveTo(1);
        return true;
    }
    const PlayerInput& first = host_.input().player(0);
    // The task runs before the play, so a body that ends here and clears hold_ lets the play step
    // in this same update, unless it also set skipFrame_.
    if (!task_.isDone()) {
        host_.updateHintTexts();
        task_.resume();
    } else if (first.playbackFinished() && first.position() == lastReadPos_ && !leaving_) {
        // The record is done once a frame found nothing left: the frame that read the last
        // byte still plays.
        runTask(&SceneGame::runReplaySceneMenu);
    }
    lastReadPos_ = first.position();
    if (skipFrame_) {
        skipFrame_ = false;
    } else if (!hold_) {
        ++playSteps_;
        if (modeIndex_ == 0) {
            frameStory();
        } else if (modeIndex_ == 1) {
            frameVersus();
        }
    }
    return true;
}

// Collisions come before fieldsAndPanels() moves the fields, so hits are judged on the positions
// the previous frame left. Clearing bombArmed_ makes a bomb button still held when the dialogue
// begins count for nothing until it has been seen up.
void SceneGame::fightingTail() {
    if (background_ != nullptr) background_->collideFields();
    fields_[0]->collide();
    fields_[1]->collide();
    fields_[0]->player()->setHoldFire(false);
    fields_[1]->player()->setHoldFire(false);
    bombArmed_ = false;
}

// Words 0 and 2 carry shot and bomb to the engine. The bomb counts only once bombArmed_ is set,
// while the skip switch holds word 2 at 1 whatever is pressed. Versus accepts either player's
// buttons, the story only the first's.
QivInput SceneGame::dialogueInput(bool eitherPlayer) const {
    const InputSystem& in = host_.input();
    QivInput q;
    const int players = eitherPlayer ? 2 : 1;
    bool shot = false, bomb = false;
    for (int p = 0; p < players; ++p) {
        shot = shot || in.player(p).isDown(kButtonShot);
        bomb = bomb || in.player(p).isDown(kButtonBomb);
    }
    q.words[0] = shot ? 1 : 0;
    q.words[2] = (bomb && bombArmed_) ? 1 : 0;
    if ((record().switches() & PlayRecord::kSwitchSkipDialogue) != 0) q.words[2] = 1;
    return q;
}

// Runs after dialogueInput() took its answer, so a bomb armed here counts from the next frame. The
// fire ban is renewed in each dialogue frame and lifted by fightingTail() in the first fight
// frame.
void SceneGame::afterDialogueFrame() {
    portraits_[0]->update();
    portraits_[1]->update();
    fields_[0]->player()->setHoldFire(true);
    fields_[1]->player()->setHoldFire(true);
    if (host_.input().player(0).isState(kButtonBomb, InputState::Up)) bombArmed_ = true;
}

// Each side takes its input, then steps, then its panel follows; panel 0 therefore sees side 1
// where it stood before this frame's step. The order is part of the play: a replay repeats the
// game only if it matches the order used while recording.
void SceneGame::fieldsAndPanels() {
    const PlayerCore* a = fields_[0]->player();
    const PlayerCore* b = fields_[1]->player();
    for (int s = 0; s < 2; ++s) {
        PlayField& f = *fields_[static_cast<size_t>(s)];
        parts_.feedInput(f.player(), host_.input().player(s));
        f.update();
        panels_[static_cast<size_t>(s)]->update(a->x().toInt(), a->y().toInt(), b->x().toInt(),
                                                b->y().toInt());
    }
    if (background_ != nullptr) background_->update();
}

// While a task runs, the pause and continue tests are skipped. That matters during the wait that
// opens runContinueMenu(): hold_ is still false, the fields go on, and the empty life must not
// start the menu again.
void SceneGame::frameStory() {
    if (task_.isDone()) {
        if (host_.input().player(0).pauseKeyDown()) {
            // The frame still plays: its input byte is in the record, and a replay, which
            // does not pause, steps with it too. With no life left that byte opens the
            // continue menu, which reads nothing: it opens on the frame the pause ends.
            pauseFramePlayed_ = fields_[0]->player()->hitPoints() > 0;
            if (pauseFramePlayed_) {
                frameStoryPlay();
            } else {
                --playSteps_;  // nothing stepped
            }
            // The frame just played may have started the tally through stepPhase(); the pause is
            // then dropped, as runTask() would replace that body.
            if (task_.isDone()) runTask(&SceneGame::runPauseMenu);
            return;
        }
        if (fields_[0]->player()->hitPoints() <= 0) {
            runTask(&SceneGame::runContinueMenu);
            return;
        }
    }
    frameStoryPlay();
}

void SceneGame::frameStoryPlay() {
    if (phase_ % 2 != 0) {
        if (fields_[1]->isPlayerDown()) stepPhase();
        fightingTail();
    } else {
        const QivInput q = dialogueInput(false);
        if (!qiv_.update(&q)) stepPhase();
        afterDialogueFrame();
    }
    fieldsAndPanels();
}

void SceneGame::frameVersus() {
    InputSystem& in = host_.input();
    if (task_.isDone() && (in.player(0).pauseKeyDown() || in.player(1).pauseKeyDown())) {
        pauseFramePlayed_ = true;
        frameVersusPlay();
        if (task_.isDone()) runTask(&SceneGame::runPauseMenu);
        return;
    }
    frameVersusPlay();
}

void SceneGame::frameVersusPlay() {
    if (phase_ % 2 != 0) {
        // The sides are asked in order and the loop ends at the first hit, so when both fall in
        // one frame side 0 is the loser.
        for (int s = 0; s < 2; ++s) {
            if (fields_[static_cast<size_t>(s)]->player()->hitPoints() <= 0) {
                roundEnd(s);
                break;
            }
        }
        fightingTail();
    } else {
        const QivInput q = dialogueInput(true);
        if (!qiv_.update(&q)) {
            if (qiv_.getInt(nextModeVar_) == 1) {
                if (task_.isDone()) runTask(&SceneGame::runVersusEnd);
            } else {
                nextRound();
            }
        }
        afterDialogueFrame();
    }
    fieldsAndPanels();
}

void SceneGame::nextRound() {
    for (auto& f : fields_)
        f->spawnScripted(fx(660), fx(240), 0, Fixed{}, Fixed{}, "VS_Stage", nullptr, 0);
    ++phase_;
}

// Opens the winner's talk about the loser: with winner 2 and loser 4, NextMode is 4 and the layout
// "vs02". ++phase_ makes the phase even, so the next frame takes the dialogue branch and the same
// defeat is not counted again.
void SceneGame::roundEnd(int loser) {
    const int winner = 1 - loser;
    fields_[0]->killAll();
    fields_[1]->killAll();
    // A computer on side 0 stands for the player, who presses through the win talk.
    if (!options_.cpuPlayer) host_.input().player(0).setCpuActive(false);
    host_.input().player(1).setCpuActive(false);
    const PlayRecord& r = record();
    qiv_.setInt(nextModeVar_, r.character[loser] % 10);
    char name[16];
    std::snprintf(name, sizeof name, "vs%02d", r.character[winner] % 10);
    qiv_.change(name);
    const int characters[2] = {r.character[0], r.character[1]};
    Portrait* portraits[2] = {portraits_[0].get(), portraits_[1].get()};
    bindVersusWinDialogue(qiv_, handles_, portraits, characters, winner);
    ++phase_;
}

// The body starts at once and runs to its first yield within the caller's frame; update() resumes
// it afterwards. Setting a new body replaces the old one, so none may be running at the time.
void SceneGame::runTask(Body body) {
    task_.setTask([this, body](Corocont& co) { return (this->*body)(co); });
    task_.resume();
}

// The number shown rounds up: 61 frames give (61 + 59) / 60 = 2, a single frame still gives 1 and
// only 0 gives 0. The text starts 9 pixels further right below 100 seconds and again below 10, so
// 540 frames show 9 at x 338.
void SceneGame::setTimer(int frames) {
    timer_ = std::max(frames, 0);
    const int s = timer_ / 60;
    int x = 320;
    if (s < 100) x += 9;
    if (s < 10) x += 9;
    countdownText_->setPos(fx(x), fx(224));
    countdownText_->printf("%d", (timer_ + 59) / 60);
}

// The record's stage picks the offset, so this must run before the stage number moves on. Side 0's
// inputs precede side 1's, the order in which loadReplayStage() hands them out. When the story is
// begun again, stage 1's new block goes to the end of the file and its offset then points there.
void SceneGame::saveStageInputs() {
    if (!recording_) return;
    beginStageBlock(&recordFile_, std::clamp<int>(record().stage, 1, 8));
    host_.input().player(0).save(recordFile_);
    if (modeIndex_ == 1) host_.input().player(1).save(recordFile_);
    recordFile_.seek(0, SEEK_END);
}

// The caller edits the record first, as resetStage() builds the stage from it. hold_ stops the
// fields and leaving_ the end-of-record test until resetStage() clears both.
void SceneGame::postResetStage() {
    hold_ = true;
    leaving_ = true;
    host_.setLoadTask([this] { resetStage(); }, true);
}

// The id is a SceneId value: 1 the title, 4 the ending. With both flags set the play stands still
// and no replay menu opens while the change is pending.
void SceneGame::leaveTo(int sceneId) {
    hold_ = true;
    leaving_ = true;
    host_.changeScene(sceneId, true);
}

void SceneGame::placeWindow(const Rect& rect, const Rect& cell) {
    window_.setRect(rect);
    window_.setUV(uvOf(cell, 1024.0f), false);
    window_.setColor(Color{255, 255, 255, 0});
    window_.setAlpha(0);
    window_.show();
}

void SceneGame::setMenuAlpha(int a, bool withCountdown) {
    window_.setAlpha(a);
    menu_.setAlpha(a);
    host_.setHintAlpha(1, a);
    if (withCountdown) countdownText_->setAlpha(a);
}

// Runs one whole menu on the caller's coroutine, fade in, choice and fade out, and returns the
// chosen item's index. forced is asked once per frame of the choice and may end it with an item of
// its own, -1 meaning none. look is read across yields and so must stay alive in the caller's body
// until this returns.
int SceneGame::runMenuCourse(Corocont& co, const MenuLook& look, int (SceneGame::*forced)()) {
    menu_.select(-1, false);
    menu_.setEnabledMask(look.mask, false);
    for (int i = 0; i < 3; ++i) {
        const Rect& c = look.itemCell[i];
        menu_.item(i)->set(fx(320), fx(look.itemY[i]), c.width(), c.height(), uvOf(c, 512.0f),
                           false);
    }
    menu_.select(look.first, true);
    placeWindow(look.window, look.cell);
    host_.setHintVisible(1, true);
    host_.putHintText(1, look.hints[look.first]);
    menu_.show();
    for (int k = 0; k <= 20; ++k) {
        setMenuAlpha(k * 255 / 20, look.countdown);
        menu_.update(false);
        co.yield();
    }
    int choice = -1;
    for (;;) {
        // Asked before the keys are read, so a countdown that has run out wins over a decision in
        // the same frame.
        const int f = (this->*forced)();
        if (f >= 0) {
            menu_.select(f, false);
            choice = f;
            break;
        }
        host_.noteScreen(look.screen, menu_.selected());
        menu_.update(true);
        if (menu_.state() == Menu<Sprite>::kMoved && menu_.selected() >= 0 &&
            menu_.selected() < 3) {
            host_.putHintText(1, look.hints[menu_.selected()]);
        } else if (menu_.state() == Menu<Sprite>::kDecided) {
            choice = menu_.selected();
            break;
        }
        co.yield();
    }
    co.yield();
    for (int k = 0; k <= 20; ++k) {
        setMenuAlpha((20 - k) * 255 / 20, look.countdown);
        co.yield();
    }
    menu_.hide();
    host_.setHintVisible(0, false);
    host_.setHintVisible(1, false);
    window_.hide();
    return choice;
}

int SceneGame::pauseForced() {
    const InputSystem& in = host_.input();
    return (in.player(0).pauseKeyDown() || in.player(1).pauseKeyDown()) ? 0 : -1;
}

int SceneGame::noneForced() { return -1; }

// Takes one frame off the countdown per call. runMenuCourse() calls it only in its choosing loop,
// so the fade-in costs no time. At 0 it picks item 1, giving up.
int SceneGame::continueForced() {
    if (timer_ <= 0) return 1;
    setTimer(timer_ - 1);
    return -1;
}

int SceneGame::runPauseMenu(Corocont& co) {
    hold_ = true;
    host_.input().suspendPlayerInputs(true);
    MenuLook look;
    look.window = Rect(220, 150, 200, 184);
    look.cell = Rect(360, 0, 200, 184);
    for (int i = 0; i < 3; ++i) {
        look.itemY[i] = 232 + 32 * i;
        look.itemCell[i] = Rect(320, 40 * i, 120, 40);
    }
    look.mask = 7;
    look.first = 0;
    look.screen = "game.pause";
    if (replaying()) {
        std::snprintf(look.hints[0], sizeof look.hints[0], "%s", "リプレイに戻ります。");
        std::snprintf(look.hints[1], sizeof look.hints[1], "%s", "シーン最初に戻ります。");
    } else {
        std::snprintf(look.hints[0], sizeof look.hints[0], "%s", "ゲームに戻ります。");
        std::snprintf(look.hints[1], sizeof look.hints[1], "%s", "最初からやりなおします。");
    }
    std::snprintf(look.hints[2], sizeof look.hints[2], "%s", "タイトルへ戻ります。");
    const int choice = runMenuCourse(co, look, &SceneGame::pauseForced);
    host_.input().suspendPlayerInputs(false);
    hold_ = false;
    // This frame's input was read while suspended and is in no record: the play waits for
    // the next frame, as a replay of the game, which never paused, does. When the pause took
    // the continue menu's frame, this frame opens it in its place.
    skipFrame_ = pauseFramePlayed_;
    PlayRecord& r = record();
    if (choice == 1) {
        if (replaying()) {
            // The header describes the whole recorded game, so the number of the scene being
            // watched has to be kept across the copy.
            const int8_t stage = r.stage;
            r = replayHeader_;
            r.stage = stage;
        } else {
            // resetStage() starts from entry stage - 1, so clearing entry 0 and going to stage 1
            // begins the story without used continues or score. In versus the two zero counts make
            // it pass 0 + 0 + 1 = 1 to the opening layout.
            if (r.mode == 0) {
                r.stage = 1;
                r.continues[0] = 0;
            } else if (r.mode == 1) {
                r.continues[0] = 0;
                r.continues[1] = 0;
            } else {
                r.continues[0] = 0;
            }
            std::fill(std::begin(r.stageScore), std::end(r.stageScore), 0);
            r.finalScore = 0;
        }
        postResetStage();
    } else if (choice == 2) {
        if (!replaying()) {
            saveStageInputs();
            // Broken off before the tally, the stage is noted with the panel's score on top of
            // gameScore_, the total so far. Versus notes a pair chosen by continues[0]: 0 fills
            // entries 1 and 2, 1 fills 3 and 4, 2 fills 5 and 6.
            if (modeIndex_ == 0) {
                r.stageScore[std::clamp<int>(r.stage, 1, 6)] =
                    panels_[0]->targetScore() + gameScore_;
            } else {
                const int k = std::clamp<int>(r.continues[0], 0, 2);
                r.stageScore[2 * k + 1] = panels_[0]->targetScore();
                r.stageScore[2 * k + 2] = panels_[1]->targetScore();
            }
        }
        leaveTo(1);
    }
    return 0;
}

int SceneGame::runContinueMenu(Corocont& co) {
    co.wait(30);
    PlayRecord& r = record();
    const int stage = std::clamp<int>(r.stage, 1, 7);
    // The count is carried from stage to stage by resetStage(), so the limit holds for the whole
    // story and not per stage.
    const bool left = r.continues[stage] < kMaxContinues;
    MenuLook look;
    look.window = Rect(184, 152, 272, 176);
    look.cell = Rect(272, 272, 272, 176);
    look.itemCell[0] = Rect(320, 120, 160, 40);
    look.itemCell[1] = Rect(320, 80, 160, 40);
    look.itemCell[2] = Rect(320, 80, 160, 40);
    char text[96];
    std::snprintf(text, sizeof text, "まだまだ頑張ります(あと%d回)",
                  kMaxContinues - r.continues[stage]);
    std::snprintf(look.hints[0], sizeof look.hints[0], "%s", text);
    std::snprintf(look.hints[1], sizeof look.hints[1], "%s", "もうやめます。");
    if (left) {
        look.itemY[0] = 260;
        look.itemY[1] = 292;
        look.mask = 3;
        look.first = 0;
    } else {
        look.itemY[1] = 276;
        look.mask = 2;
        look.first = 1;
    }
    look.countdown = true;
    look.screen = "game.continue";
    setTimer(kContinueFrames);
    countdownText_->setAlpha(0);
    countdownText_->show();
    hold_ = true;
    menu_.init(1, kButtonUp, kButtonDown, 0);  // F10: the first player's menu alone
    const int choice = runMenuCourse(co, look, &SceneGame::continueForced);
    menu_.init(3, kButtonUp, kButtonDown, 0);
    countdownText_->hide();
    hold_ = false;
    // The stage is not restarted: the play goes on where it stood with 7 hit points and the
    // starting mates, but both the panel's score and the total from earlier stages are lost.
    if (choice == 0) {
        ++r.continues[stage];
        fields_[0]->player()->setHitPoints(7);
        parts_.giveStartMates(fields_[0]->player());
        panels_[0]->setScore(0);
        gameScore_ = 0;
        return 0;
    }
    // Called directly on this coroutine; runTask() here would replace the body that is running.
    if (replaying()) return runReplaySceneMenu(co);
    saveStageInputs();
    r.stageScore[stage] = panels_[0]->targetScore() + gameScore_;
    leaveTo(1);
    return 0;
}

int SceneGame::runStageClear(Corocont& co) {
    hold_ = true;
    host_.input().suspendPlayerInputs(true);
    placeWindow(Rect(140, 100, 360, 270), Rect(0, 0, 360, 270));
    PlayRecord& r = record();
    const int stage = std::clamp<int>(r.stage, 1, 6);
    const int difficulty = std::clamp<int>(r.difficulty, 0, 3);
    const int character = std::clamp(r.character[0] % 10, 0, 5);
    // Difficulty 2 on stage 3 earns (2 + 3 + 1) * 50000 = 300,000; 4 lives add 80,000 and a chain
    // of 25 adds 50,000.
    const int stageBonus = (r.difficulty + r.stage + 1) * 50000;
    const int panelScore = panels_[0]->targetScore();
    const int lives = panels_[0]->lifeCount();
    const int livesBonus = lives * 20000;
    const int chain = panels_[0]->maxChain();
    const int chainBonus = chain * 2000;
    gameScore_ += stageBonus;
    gameScore_ += panelScore;
    gameScore_ += livesBonus;
    gameScore_ += chainBonus;
    // The entry holds the running total, not this stage's share: the next resetStage() takes
    // gameScore_ from it.
    r.stageScore[stage] = gameScore_;
    const long long best =
        host_.playState().scoreTables[static_cast<size_t>(character)][0].finalScore;

    static constexpr int kCentre[8][2] = {{400, 186}, {400, 210}, {400, 248}, {336, 248},
                                          {400, 272}, {336, 272}, {400, 310}, {400, 334}};
    tally_[0]->printf("%10d", stageBonus);
    tally_[1]->printf("%10d", panelScore);
    tally_[2]->printf("%10d", livesBonus);
    tally_[3]->printf("%3d", lives);
    tally_[4]->printf("%10d", chainBonus);
    tally_[5]->printf("%3d", chain);
    tally_[6]->printf("%10lld", static_cast<long long>(gameScore_));
    tally_[7]->printf("%10lld", best);
    for (int i = 0; i < 8; ++i) {
        tally_[static_cast<size_t>(i)]->setPos(fx(kCentre[i][0]), fx(kCentre[i][1]));
        tally_[static_cast<size_t>(i)]->setAlpha(0);
        tally_[static_cast<size_t>(i)]->show();
    }
    host_.playSound(kSoundTally, 0);
    for (int k = 1; k <= 30; ++k) {
        const int a = k * 255 / 30;
        window_.setAlpha(a);
        tally_[3]->setAlpha(a);
        tally_[5]->setAlpha(a);
        co.yield();
    }
    static constexpr int kOrder[6] = {0, 1, 2, 4, 6, 7};
    // Six amounts appear one after another, ten frames each: at k = 25 the third, tally 2, stands
    // at 6 * 255 / 10 = 153.
    for (int k = 0; k < 60; ++k) {
        tally_[static_cast<size_t>(kOrder[k / 10])]->setAlpha(((k % 10) + 1) * 255 / 10);
        co.yield();
    }
    for (;;) {
        host_.noteScreen("game.tally", -1);
        if (host_.input().player(0).isState(kButtonShot, InputState::Pressed)) break;
        co.yield();
    }
    for (int k = 1; k <= 30; ++k) {
        const int a = (30 - k) * 255 / 30;
        window_.setAlpha(a);
        for (auto& t : tally_) t->setAlpha(a);
        co.yield();
    }
    window_.hide();
    if (replaying()) {
        for (auto& t : tally_) t->hide();
        return runReplaySceneMenu(co);
    }
    saveStageInputs();
    if (r.mode == 2) {
        r.finalScore = gameScore_;
        leaveTo(1);
        return 0;
    }
    int32_t& bestStage = host_.playState().progress.bestStage[character][difficulty];
    bestStage = std::max<int32_t>(bestStage, r.stage);
    // Lives and mates are filed under the stage just cleared, so the number moves on last;
    // resetStage() then finds the new stage in the record. Stage 5 is the last and leads to the
    // ending.
    if (r.stage < 5) {
        r.lives[r.stage] = static_cast<int8_t>(fields_[0]->player()->hitPoints());
        for (int j = 0; j < 4; ++j) {
            r.mates[r.stage][j] =
                static_cast<int8_t>(parts_.activeMateType(fields_[0]->player(), j));
        }
        ++r.stage;
        postResetStage();
    } else {
        leaveTo(4);
    }
    return 0;
}

int SceneGame::runVersusEnd(Corocont& co) {
    hold_ = true;
    host_.input().suspendPlayerInputs(true);
    if (replaying()) return runReplaySceneMenu(co);
    PlayRecord& r = record();
    saveStageInputs();
    r.lives[2] = static_cast<int8_t>(panels_[0]->lifeCount());
    r.lives[3] = static_cast<int8_t>(panels_[1]->lifeCount());
    // One score is widened before the addition, so the sum is formed in 64 bits and cannot
    // overflow an int.
    r.finalScore = static_cast<int64_t>(panels_[0]->targetScore()) + panels_[1]->targetScore();
    leaveTo(1);
    return 0;
}

int SceneGame::runReplaySceneMenu(Corocont& co) {
    hold_ = true;
    host_.input().suspendPlayerInputs(true);
    PlayRecord& r = record();
    // The header's stage is the last one recorded: a story replay up to stage 4 offers the next
    // scene after 1 to 3. After 4, or in versus, only repeating and the title are left.
    const bool further = modeIndex_ == 0 && r.stage < replayHeader_.stage;
    MenuLook look;
    look.window = Rect(184, 152, 272, 176);
    look.cell = Rect(0, 272, 272, 176);
    look.itemCell[0] = Rect(320, 120, 160, 40);
    look.itemCell[1] = Rect(320, 40, 160, 40);
    look.itemCell[2] = Rect(320, 80, 160, 40);
    std::snprintf(look.hints[0], sizeof look.hints[0], "%s", "次のシーンをリプレイします。");
    std::snprintf(look.hints[1], sizeof look.hints[1], "%s", "もう一度リプレイします。");
    std::snprintf(look.hints[2], sizeof look.hints[2], "%s", "タイトルに戻ります。");
    look.screen = "game.replay-end";
    if (further) {
        look.itemY[0] = 228;
        look.itemY[1] = 260;
        look.itemY[2] = 292;
        look.mask = 7;
        look.first = 0;
    } else {
        look.itemY[1] = 244;
        look.itemY[2] = 276;
        look.mask = 6;
        look.first = 1;
    }
    const int choice = runMenuCourse(co, look, &SceneGame::noneForced);
    if (choice == 0) {
        const int8_t stage = r.stage;
        r = replayHeader_;
        r.stage = static_cast<int8_t>(stage + 1);
        postResetStage();
    } else if (choice == 1) {
        postResetStage();
    } else {
        leaveTo(1);
    }
    return 0;
}

// Layers go from back to front, and each batch is drawn with the texture and blend states set
// before it. Moving one call changes both what covers what and the states the next one meets.
void SceneGame::draw() {
    RenderDevice& device = host_.renderDevice();
    device.setVertexFormat(kFvfXyzRhwDiffuseTex1);
    if (background_ != nullptr) {
        // The additive sprites and the circles (r x r x 1.5 each) dim the background.
        int load = fieldBatch_.additiveArea();
        for (const auto& f : fields_) {
            // The cast gives null for a field without a circle, which then adds nothing; a radius
            // of 40 adds 40 * 40 * 15 / 10 = 2400.
            if (const auto* c = dynamic_cast<const MagicCircle*>(f->circle())) {
                const int r = c->radius().toInt();
                load += r * r * 15 / 10;
            }
        }
        background_->draw(load);
        // a 3-D background leaves its own vertex format: the 2-D parts need theirs back
        device.setVertexFormat(kFvfXyzRhwDiffuseTex1);
    }
    device.setRenderState(RenderState::destBlend, kBlendOne);
    for (int s = 0; s < 2; ++s) {
        IMagicCircle* c = fields_[static_cast<size_t>(s)]->circle();
        if (c != nullptr && !c->isFinished()) {
            device.setTexture(magic_[static_cast<size_t>(s)].get());
            c->draw();
        }
    }
    device.setRenderState(RenderState::destBlend, kBlendInvSrcAlpha);
    device.setTexture(host_.sharedTexture(kSpriteTexture));
    fieldBatch_.draw(device);
    if (background_ != nullptr) {
        background_->drawOverlay();
        device.setVertexFormat(kFvfXyzRhwDiffuseTex1);
    }
    device.setTexture(host_.sharedTexture(kFontTexture));
    hudBatch_.draw(device);
    if (modeIndex_ == 1) {
        device.setTexture(nullptr);
        // With these factors a white source turns the colour below into its inverse, so the
        // divider is light over dark and dark over light. Lines at x 320 and 319 make it two
        // pixels wide. The usual factors must be restored afterwards for the portraits and menus.
        device.setRenderState(RenderState::srcBlend, kBlendInvDestColor);
        device.setRenderState(RenderState::destBlend, kBlendInvSrcColor);
        const Color white = Color::fromArgb(0x60FFFFFFu);
        QuadVertex lines[4];
        const float xs[4] = {320, 320, 319, 319};
        for (int i = 0; i < 4; ++i) {
            lines[i].x = xs[i];
            lines[i].y = (i % 2) * 480.0f;
            lines[i].color = white;
        }
        device.drawPrimitiveUp(PrimitiveType::lineList, 2, lines, sizeof(QuadVertex));
        device.setRenderState(RenderState::srcBlend, kBlendSrcAlpha);
        device.setRenderState(RenderState::destBlend, kBlendInvSrcAlpha);
    }
    if (phase_ % 2 == 0) {
        device.setTexture(host_.sharedTexture(kPortraitTexture));
        portraits_[0]->draw(device);
        portraits_[1]->draw(device);
    }
    qiv_.draw();
    if (!task_.isDone()) {
        device.setTexture(host_.sharedTexture(kSceneTexture));
        window_.draw(device);
        device.setTexture(host_.sharedTexture(kFontTexture));
        menuBatch_.draw(device);
    }
}

// The null pointers left here are what tells onResetDevice() to load the circles again.
void SceneGame::onLostDevice() {
    if (background_ != nullptr) background_->onLostDevice();
    for (auto& m : magic_) m.reset();
}

// A circle already loaded by resetStage() is kept; field 0's, and both in versus, are loaded here.
void SceneGame::onResetDevice() {
    host_.loadImageInto(host_.sharedTexture(kFontTexture), Rect(0, 0, 512, 384), "logoGame.png");
    host_.loadImageInto(host_.sharedTexture(kSceneTexture), Rect(0, 0, 560, 640), "backGame.png");
    if (background_ != nullptr) background_->onResetDevice();
    if (!options_.withBackground) return;
    const PlayRecord& r = record();
    for (int s = 0; s < 2; ++s) {
        if (magic_[static_cast<size_t>(s)] == nullptr) {
            char name[32];
            std::snprintf(name, sizeof name, "magic%02d.png", (r.character[s] % 10 + 10) % 10);
            host_.loadTexture(name, magic_[static_cast<size_t>(s)]);
        }
    }
}

// The digests of a game and its replay agree only if the same values are added in the same order.
// The score goes in as two 32-bit halves, low half first.
void SceneGame::hashState(StateHash& h) const {
    h.addInt(modeIndex_);
    h.addInt(phase_);
    h.addInt(subPhase_);
    // What the menus show (hold, tasks) is left out: a replay's viewer pauses and chooses
    // differently from the player without changing the play.
    h.addBool(bombArmed_);
    h.addInt(static_cast<int32_t>(gameScore_));
    h.addInt(static_cast<int32_t>(gameScore_ >> 32));
    h.addInt(timer_);
    fields_[0]->hashState(h);
    fields_[1]->hashState(h);
    panels_[0]->hashState(h);
    panels_[1]->hashState(h);
    if (background_ != nullptr) background_->hashState(h);
}
