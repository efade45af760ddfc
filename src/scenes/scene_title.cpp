/*
 * Runs the title's whole flow as one coroutine, which update() resumes once per call. Each screen
 * is a function that yields once per frame, calls the next screen as a nested call and returns
 * when the player backs out, so the call stack is the menu history. The choices go into the host's
 * play state, above all its current record, and startGame() then hands over to the game scene. The
 * constructor builds the sprites and picks the first screen from what that record says about the
 * last game. draw() takes no part in the flow and shows what the coroutine has set.
 */
#include "scenes/scene_title.h"

#include <algorithm>
#include <cstdio>

#include "core/my_file.h"
#include "core/play_record.h"
#include "gfx/ui_cells.h"
#include "input/input_system.h"
#include "platform/render/render_device.h"
#include "scenes/replay_file.h"
#include "scenes/scene_host.h"

namespace {

// The two sheets differ in size, so a cell must go through the helper for its own sheet:
// fontCell() for sprites, sceneCell() for quads. The wrong one would scale the coordinates by two.
constexpr int kFontSheet = 512;
constexpr int kSceneSheet = 1024;
constexpr int kStackBytes = 8192;
constexpr int kSoundMove = 45;
constexpr const char* kRunningRecord = "temp.dat";

// The bars and the backdrop tile the height of the screen: 88 + 304 = 392, where the lower bar
// starts, and 392 + 88 = 480.
constexpr Rect kLetterbox[2] = {Rect(0, 0, 640, 88), Rect(0, 392, 640, 88)};
constexpr Rect kBackdropScreen(0, 88, 640, 304);
constexpr Rect kLogoInMenu(8, 12, 216, 72);
constexpr Rect kLogoInSetup(408, 12, 216, 72);
constexpr Rect kFooterScreen(300, 460, 344, 24);
constexpr Rect kCaptionScreen(8, 16, 320, 56);
constexpr int kCaptionStory = 0;
constexpr int kCaptionPractice = 1;
constexpr int kCaptionVersus = 2;
constexpr int kLabelY = 204;
constexpr int kSecondColours = 10;  // a character chosen by both versus sides, second time
constexpr int kVersusLevel = 5;
constexpr int kStartLives = 5;
constexpr int kStoryLives = 7;
constexpr Color kOpaqueWhite(255, 255, 255, 255);
// The mode items whose screens are still to come: readable, plainly not offered.
constexpr Color kUnofferedColor(200, 88, 88, 88);

// Indexed by the selected mode item, so the order has to match the mode numbers.
constexpr const char* kModeHints[SceneTitle::kModes] = {
    "ストーリーモードを始めます。",
    "しっかり練習モードを始めます。",
    "ドンパチ対戦モードを始めます。←→で相手を指定してください。",
    "過去のプレイデータをリプレイします。",
    "ランクインした記録を見ます。",
    "ゲーム中の音楽を堪能します。",
    "出口はこちら。お疲れさまでした。",
};
constexpr const char* kDifficultyHints[4] = {
    "たぶん楽々です。STG苦手な方はどうぞ。",
    "たぶん普通です。なんとなくな方はどうぞ。",
    "たぶん上級者向けです。自信のある方はどうぞ。",
    "たぶんおまけです。怒らない方はどうぞ。",
};
constexpr const char* kChooseCharacter = "キャラクターを選んでください。";
constexpr const char* kCharacterKeys = "↑↓で変更。";
constexpr const char* kStoryDifficulty = "難易度モードを選んでください。";
constexpr const char* kPracticeDifficulty = "難易度を選んでください。";
constexpr const char* kPracticeStage = "練習する場面を選んでください。";
constexpr const char* kVersusKeys = "↑↓でキャラクター変更。←→で初期ライフを変更。";
constexpr const char* kVersusStage = "撃ち合いの場所を選んでください。";

Fixed px(int v) { return Fixed::fromInt(v); }

UvRect fontCell(const Rect& r) { return UvRect::fromRect(kFontSheet, r); }
UvRect sceneCell(const Rect& r) { return UvRect::fromRect(kSceneSheet, r); }

std::unique_ptr<Sprite> makeSprite(SpriteBatch& batch, int x, int y, int w, int h, const Rect& cell,
                                   bool flip = false) {
    auto s = std::make_unique<Sprite>(&batch);
    s->set(px(x), px(y), w, h, fontCell(cell), flip);
    return s;
}

// A menu item, owned by the menu it is added to.
Sprite* makeItem(SpriteBatch& batch, int x, int y, int w, int h, const Rect& cell) {
    return makeSprite(batch, x, y, w, h, cell).release();
}

// move() is given an offset, so the current position is subtracted from the target. Placing an
// item where it already stands moves it by nothing, which lets the set-up screens call this on
// every entry.
void placeItem(Sprite* item, int x, int y) { item->move(px(x) - item->x(), px(y) - item->y()); }

Quad makeQuad(const Rect& screen, const Rect& cell, Color color) {
    Quad q;
    q.setRect(screen);
    q.setUV(sceneCell(cell), false);
    q.setColor(color);
    return q;
}

// The story unlock gates read 0 or 1; any other stored value offers nothing.
bool unlocked(uint32_t flag) { return flag == 1; }

}  // namespace

// Builds the quads, sprites and menus once; the run functions later show, place, recolour and hide
// them. Without an engine there is no sound room: its mode bit is cleared and soundRoom_ stays
// null.
SceneTitle::SceneTitle(SceneHost& sceneHost, SceneEngine* engine)
    : host(sceneHost),
      spriteBatch(3200, 9600),
      modeMenu_(sceneHost),
      difficultyMenu_(sceneHost),
      yesNoMenu_(sceneHost),
      lineMenu_(sceneHost),
      stageMenu_(sceneHost),
      characterMenus_(sceneHost),
      coroutine(kStackBytes) {
    for (int i = 0; i < 2; ++i) {
        letterbox_[i].setRect(kLetterbox[i]);
        letterbox_[i].setColor(Color(255, 0, 0, 0));
    }
    backdrop_ = makeQuad(kBackdropScreen, ui::titleScene::kBackdrop, Color(255, 0, 0, 0));
    logo_ = makeQuad(kLogoInSetup, ui::titleScene::kLogo, kOpaqueWhite);
    logo_.hide();
    footer_ = makeQuad(kFooterScreen, ui::titleScene::kFooter, Color(255, 0, 0, 0));
    caption_ = makeQuad(kCaptionScreen, ui::titleScene::caption(0), kOpaqueWhite);
    caption_.hide();

    for (int i = 0; i < kModes; ++i) {
        modeMenu_.add(
            makeItem(spriteBatch, 160 + 4 * i, 128 + 38 * i, 240, 36, ui::title::modeItem(i)));
    }
    // Bit i stands for mode item i. The bit has to be cleared before the loop below, which picks
    // the items to grey out from this mask.
    if (engine == nullptr) modesOffered_ &= ~(1 << kSoundRoom);
    for (int i = 0; i < kModes; ++i) {
        if ((modesOffered_ & (1 << i)) == 0) modeMenu_.item(i)->setColor(kUnofferedColor);
    }
    modeMenu_.createCursor(&spriteBatch);
    modeMenu_.init(3, kButtonUp, kButtonDown, 0);
    modeMenu_.select(kStory, true);

    for (int i = 0; i < 4; ++i) {
        difficultyMenu_.add(
            makeItem(spriteBatch, 400, 174 + 44 * i, 128, 36, ui::title::difficultyItem(i)));
    }
    difficultyMenu_.createCursor(&spriteBatch);
    difficultyMenu_.init(1, kButtonUp, kButtonDown, 0);
    difficultyMenu_.select(1, true);

    for (int i = 0; i < 2; ++i) {
        yesNoMenu_.add(makeItem(spriteBatch, 280 + 80 * i, 240, 64, 36, ui::title::yesNoItem(i)));
    }
    yesNoMenu_.createCursor(&spriteBatch);
    yesNoMenu_.init(3, kButtonLeft, kButtonRight, 0);

    for (int i = 0; i < kListLines; ++i) {
        auto* line = new SpriteText(&spriteBatch, 40, glyphCellSmall, false, -5);
        line->setPos(px(320), px(128 + 24 * i));
        lineMenu_.add(line);
    }
    lineMenu_.createCursor(&spriteBatch);
    lineMenu_.init(3, kButtonUp, kButtonDown, 0);
    lineMenu_.select(0, true);
    lineMenu_.setAlpha(0);

    for (int i = 0; i < kStageItems; ++i) {
        stageMenu_.add(makeItem(spriteBatch, 320, 119 + 48 * i, 160, 56, ui::title::stageItem(i)));
    }
    stageMenu_.createCursor(&spriteBatch);
    stageMenu_.init(3, kButtonUp, kButtonDown, 0);

    for (int i = 0; i < kCharacters; ++i) {
        characterMenus_.add(
            makeItem(spriteBatch, 320, 140 + 36 * i, 104, 32, ui::title::characterItem(i)));
    }
    characterMenus_.createCursor(&spriteBatch);

    nameEntry_ = std::make_unique<NameEntry>(host, &spriteBatch);
    nameEntry_->hide();
    // One arrow cell serves both directions, with the first sprite mirrored.
    for (int i = 0; i < 2; ++i) {
        arrows_[i] = makeSprite(spriteBatch, 0, kLabelY, 16, 16, ui::title::kArrow, i == 0);
    }
    for (int s = 0; s < 2; ++s) {
        const Point p = ui::title::lifePanelCentre(s);
        lifePanels_[s] = makeSprite(spriteBatch, p.x, p.y, 160, 48, ui::title::kLifePanel);
        lifePanels_[s]->setLayer(1);
        for (int j = 0; j < kLifeIcons; ++j) {
            const Point q = ui::title::lifeIconCentre(s, j);
            lifeIcons_[s][j] = makeSprite(spriteBatch, q.x, q.y, 18, 18, ui::title::lifeIcon(j));
        }
        pictures_[s].setRect(ui::titleScene::kPictureScreen0.offset(Point{424 * s, 0}));
        pictures_[s].setColor(Color(0, 255, 255, 255));
        pictures_[s].hide();
        portraits_[s] = std::make_unique<Portrait>(noObjects, s != 0, s, 0, 0, 0);
        portraits_[s]->setPos(110 + 420 * s, 240);
        portraits_[s]->setColor(kOpaqueWhite);
        portraits_[s]->hide();
    }
    TitleFrame& frame = *this;
    if (engine != nullptr) {
        soundRoom_ =
            std::make_unique<SoundRoom>(host, *engine, frame, &spriteBatch, host.userFolder());
    }
    // The record screens work with this scene's own menus, arrows and name entry. They get raw
    // arrow pointers and a dereferenced nameEntry_, so those objects must exist by now and must
    // not be replaced while records_ is alive.
    records_ = std::make_unique<RecordScreens>(RecordParts{host,
                                                           frame,
                                                           lineMenu_,
                                                           yesNoMenu_,
                                                           {arrows_[0].get(), arrows_[1].get()},
                                                           *nameEntry_,
                                                           stageMenu_},
                                               host.userFolder());
    // This is the label's place beside the versus item: item 2 is built at x 160 + 8 = 168 and y
    // 128 + 76 = 204, and placeVersusLabel() adds 86 to that x, giving 254.
    versusLabel_ = makeSprite(spriteBatch, 254, kLabelY, 64, 32, ui::title::versusLabel(0));

    host.changeLayout("reset");
    host.loadBgm("bgm00.ogg");
    for (int line = 0; line < 2; ++line) {
        host.putHintText(line, "");
        host.setHintVisible(line, true);
        host.setHintAlpha(line, 255);
    }

    // A record with stage 0 describes no game, so the scene opens with the intro. Games started
    // from this scene have a stage of 1 or more and replay slot -1, which leads to the record
    // dialog. A slot from 0 up to kReplaySlots - 1 means a replay was watched, and a larger one
    // falls back to the intro.
    const PlayState& play = host.playState();
    if (play.currentRecord.stage == 0) {
        coroutine.setTask([this](Corocont& co) { return runIntro(co); });
    } else if (play.replaySlot < 0) {
        coroutine.setTask([this](Corocont& co) { return runRecordDialog(co); });
    } else if (play.replaySlot < kReplaySlots) {
        coroutine.setTask([this](Corocont& co) { return runAfterReplay(co); });
    } else {
        coroutine.setTask([this](Corocont& co) { return runIntro(co); });
    }
}

SceneTitle::~SceneTitle() {
    // The hint lines belong to the host, which outlives this scene, so what the constructor
    // switched on is switched off here.
    host.setHintVisible(0, false);
    host.setHintVisible(1, false);
    // the sprites leave their batch unlinked before they go
    spriteBatch.clearLists();
}

bool SceneTitle::update() {
    host.updateQivWithoutInput();
    ++frames_;
    // Runs the flow up to its next yield. A loop with 20 yields is thus a fade of 20 updates, and
    // a loop without a yield would hold up the whole frame.
    coroutine.resume();
    return true;
}

// Later draws cover earlier ones: bars, backdrop and captions, character pictures, portraits, then
// the sprite batch on top. Each group needs its own sheet set first, and the bars are drawn with
// no texture at all.
void SceneTitle::draw() {
    RenderDevice& device = host.renderDevice();
    device.setVertexFormat(kFvfXyzRhwDiffuseTex1);
    device.setTexture(nullptr);
    letterbox_[0].draw(device);
    letterbox_[1].draw(device);
    device.setTexture(host.sharedTexture(kSceneTexture));
    backdrop_.draw(device);
    logo_.draw(device);
    caption_.draw(device);
    footer_.draw(device);
    pictures_[0].draw(device);
    pictures_[1].draw(device);
    device.setTexture(host.sharedTexture(kPortraitTexture));
    portraits_[0]->draw(device);
    portraits_[1]->draw(device);
    host.drawQiv();
    // the engine draws with states of its own
    device.setVertexFormat(kFvfXyzRhwDiffuseTex1);
    device.setTexture(host.sharedTexture(kFontTexture));
    spriteBatch.draw(device);
}

void SceneTitle::onResetDevice() {
    // The index is read from the progress again on each reset, so the backdrop matches the
    // progress at that moment. An index of 3 loads backTitle03.png.
    backdropIndex_ = host.playState().progress.backdropIndex();
    Texture* font = host.sharedTexture(kFontTexture);
    Texture* scene = host.sharedTexture(kSceneTexture);
    host.loadImageInto(font, ui::title::kBand, "logoTitle.png");
    char name[32];
    std::snprintf(name, sizeof name, "backTitle%02d.png", backdropIndex_);
    host.loadImageInto(scene, ui::titleScene::kBackdrop, name);
    host.loadImageInto(scene, ui::titleScene::kCharaBand, "backChara.png");
    host.loadImageInto(scene, ui::titleScene::kTitle09Band, "backTitle09.png");
}

void SceneTitle::hashState(StateHash& hash) const {
    const PlayState& play = host.playState();
    hash.addInt(frames_);
    hash.addInt(modeMenu_.selected());
    hash.addInt(difficultyMenu_.selected());
    hash.addInt(stageMenu_.selected());
    hash.addInt(characterMenus_.selected(0));
    hash.addInt(characterMenus_.selected(1));
    hash.addInt(play.versusCpu);
    hash.addInt(play.replaySlot);
    uint8_t record[PlayRecord::kSize];
    // The time is cleared in a copy, so hashing leaves the real record as it is.
    PlayRecord stamped = play.currentRecord;
    stamped.time = 0;  // the wall clock's, not the play's: runs of the same input hash alike
    stamped.encode(record);
    for (uint8_t b : record) hash.addInt(b);
}

// Shows a character on one side and moves that side's cursor to it. The number may carry the
// second-colours offset: 13 gives 13 % 10 = 3 for the picture and the cursor, while the portrait
// receives the full 13. The clamp keeps other values inside the character list, so -1 becomes 0.
void SceneTitle::showCharacter(int side, int c) {
    const int k = std::clamp(c % kSecondColours, 0, kCharacters - 1);
    pictures_[side].setUV(sceneCell(ui::titleScene::picture(k)), side != 0);
    portraits_[side]->setCharacter(c, 1, side != 0);
    portraits_[side]->setMouthFrame(3);
    characterMenus_.select(side, k);
}

// Replaces the whole colour with alpha 255, so it also makes a faded quad opaque again. A grey of
// 128 shows the image at about half brightness.
void SceneTitle::setGrey(Quad& quad, int g) { quad.setColor(Color(255, g, g, g)); }

void SceneTitle::showCaption(int cell) {
    caption_.setUV(sceneCell(ui::titleScene::caption(cell)), false);
    caption_.show();
}

void SceneTitle::setBackdropGrey(int v) {
    setGrey(backdrop_, v);
    setGrey(footer_, v);
}

void SceneTitle::showPicture(int character) {
    // The picture starts transparent, so the caller has to fade it in.
    pictures_[0].setColor(Color(0, 255, 255, 255));
    pictures_[0].show();
    showCharacter(0, character);
}

// ---------------------------------------------------------------------------------------------
// Intro, after a replay, the mode menu

int SceneTitle::runIntro(Corocont& co) {
    // Sixty steps bring the backdrop up from black: the first gives 4, the last exactly 255. The
    // logo is then shown at alpha 0, because runModeMenu() fades it in together with the menu.
    for (int i = 1; i <= 60; ++i) {
        const int g = i * 255 / 60;
        setGrey(backdrop_, g);
        setGrey(footer_, g);
        co.yield();
    }
    host.playBgm();
    logo_.setAlpha(0);
    logo_.show();
    return runModeMenu(co);
}

int SceneTitle::runAfterReplay(Corocont& co) {
    setGrey(backdrop_, 128);
    setGrey(footer_, 128);
    logo_.setAlpha(255);
    logo_.show();
    co.wait(60);
    host.playBgm();
    // a versus replay goes back to the replay list first
    if (host.playState().currentRecord.mode == 1) records_->runReplaySelect(co);
    for (int i = 1; i <= 10; ++i) {
        // Climbs from the half grey used behind the set-up screens to full brightness: step 1
        // gives 12 + 128 = 140, step 10 gives 127 + 128 = 255.
        setGrey(backdrop_, i * 127 / 10 + 128);
        co.yield();
    }
    return runModeMenu(co);
}

int SceneTitle::runRecordDialog(Corocont& co) {
    logo_.show();
    records_->runRecordDialog(co);
    host.playBgm();
    // a versus match goes straight into the next set-up; backing out continues here
    if (host.playState().currentRecord.mode == 1) runVersusSetup(co);
    for (int k = 1; k <= 10; ++k) {
        setGrey(backdrop_, k * 127 / 10 + 128);
        co.yield();
    }
    return runModeMenu(co);
}

// The logo, the arrows and the versus label are not items of the menu, so they are faded along
// with it here. Leaving one out would keep it on screen after the menu has gone.
void SceneTitle::setModeMenuAlpha(int a) {
    logo_.setAlpha(a);
    modeMenu_.setAlpha(a);
    arrows_[0]->setAlpha(a);
    arrows_[1]->setAlpha(a);
    versusLabel_->setAlpha(a);
}

// Takes the position from the versus item itself, so the label and arrows follow when the item
// moves. With the item at x 168 the label goes to 254 and the arrows to 218 and 290.
void SceneTitle::placeVersusLabel() {
    const Fixed x = modeMenu_.item(kVersus)->x() + 86;
    versusLabel_->setPos(x, px(kLabelY));
    versusLabel_->updateVertices();
    for (int i = 0; i < 2; ++i) {
        arrows_[i]->setPos(x - 36 + 72 * i, px(kLabelY));
        arrows_[i]->updateVertices();
    }
}

void SceneTitle::showModeMenu() {
    // Brought down to 0 or 1 because it picks the label cell.
    const int cpu = host.playState().versusCpu != 0 ? 1 : 0;
    modeMenu_.show();
    // the entries still to come stand in the list without being offered
    for (int i = 0; i < kModes; ++i) {
        if ((modesOffered_ & (1 << i)) == 0) modeMenu_.item(i)->show();
    }
    versusLabel_->setUV(fontCell(ui::title::versusLabel(cpu)), false);
    versusLabel_->show();
    placeVersusLabel();
    arrows_[0]->show();
    arrows_[1]->show();
    logo_.setRect(kLogoInMenu);
    host.putHintText(1, kModeHints[modeMenu_.selected()]);
}

// The root of the flow. Its loop has no way out: a set-up screen that returns means the player
// backed out, and the menu is faded in again. The fades call update(false) and ignore the result;
// the main loop passes true and acts on the state.
int SceneTitle::runModeMenu(Corocont& co) {
    PlayState& play = host.playState();
    modeMenu_.setEnabledMask(modesOffered_, true);
    rankingCharacter_ = 0;
    setModeMenuAlpha(0);
    caption_.hide();
    host.putHintText(0, "");
    showModeMenu();
    for (int j = 1; j <= 20; ++j) {
        modeMenu_.update(false);
        setModeMenuAlpha(j * 255 / 20);
        co.yield();
    }

    for (;;) {
        co.yield();
        host.noteScreen("title.mode", modeMenu_.selected());
        const InputSystem& input = host.input();
        // Left and right switch the opponent only while the versus item is selected. The choice is
        // kept in the play state, where runVersusSetup() reads it.
        if (modeMenu_.selected() == kVersus &&
            (input.anyPlayerButton(kButtonLeft, InputState::Pressed) ||
             input.anyPlayerButton(kButtonRight, InputState::Pressed))) {
            play.versusCpu = play.versusCpu != 0 ? 0 : 1;
            versusLabel_->setUV(fontCell(ui::title::versusLabel(play.versusCpu)), false);
            host.playSound(kSoundMove, 0);
        }
        placeVersusLabel();
        // The menu's state is read only after update() has returned true; on other frames there is
        // nothing to act on.
        if (!modeMenu_.update(true)) continue;

        const int state = modeMenu_.state();
        if (state == Menu<Sprite>::kMoved) {
            host.putHintText(1, kModeHints[modeMenu_.selected()]);
        } else if (state == Menu<Sprite>::kCancelled) {
            // Cancelling does not leave the title. It moves the cursor to the exit item, which
            // then has to be confirmed.
            modeMenu_.select(kExit, false);
            host.putHintText(1, kModeHints[kExit]);
        } else if (state == Menu<Sprite>::kDecided) {
            for (int k = 1; k <= 10; ++k) {
                const int a = (10 - k) * 255 / 10;
                setModeMenuAlpha(a);
                footer_.setAlpha(a);
                host.setHintAlpha(1, a);
                setGrey(backdrop_, (10 - k) * 127 / 10 + 128);
                co.yield();
            }
            modeMenu_.hide();
            versusLabel_->hide();
            arrows_[0]->hide();
            arrows_[1]->hide();
            logo_.setRect(kLogoInSetup);
            // The text is emptied before its alpha goes back to 255, otherwise the faded hint
            // would flash up again. The set-up screens rely on finding the alpha at full when they
            // put their own text.
            host.putHintText(1, "");
            host.setHintAlpha(1, 255);
            switch (modeMenu_.selected()) {
                case kStory:
                    runStorySetup(co);
                    break;
                case kPractice:
                    runPracticeSetup(co);
                    break;
                case kVersus:
                    runVersusSetup(co);
                    break;
                case kReplay:
                    records_->runReplaySelect(co);
                    break;
                case kRanking:
                    // The returned character is kept, so another visit to the ranking opens where
                    // the last one ended. It goes back to 0 when runModeMenu() starts.
                    rankingCharacter_ = records_->runRanking(co, rankingCharacter_);
                    break;
                case kSoundRoom:
                    if (soundRoom_ != nullptr) soundRoom_->run(co);
                    break;
                case kExit:
                    host.quit();
                    break;
                default:
                    break;
            }
            showModeMenu();
            for (int j = 1; j <= 20; ++j) {
                modeMenu_.update(false);
                const int a = j * 255 / 20;
                setModeMenuAlpha(a);
                footer_.setAlpha(a);
                setGrey(backdrop_, j * 127 / 20 + 128);
                co.yield();
            }
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Story and practice

int SceneTitle::runProtagonistSetup(Corocont& co, bool practice) {
    const ProgressRecord& progress = host.playState().progress;
    caption_.setUV(sceneCell(ui::titleScene::caption(practice ? kCaptionPractice : kCaptionStory)),
                   false);
    // Both sides give their items back home first: a versus set-up left side 1's highlight on
    // one of them.
    characterMenus_.select(0, -1);
    characterMenus_.select(1, -1);
    // These screens can offer just items 0 and 5, so the two are set close together. The versus
    // set-up spreads the items over the full list, which leaves item 5 at y 140 + 180 = 320, so
    // both are placed again on every entry.
    placeItem(characterMenus_.item(0), 320, 194);
    placeItem(characterMenus_.item(5), 320, 266);
    characterMenus_.init(1, 0, true, false);
    // Bit 0 is always offered, and bit 5 is added when its unlock flag is exactly 1, giving a mask
    // of 33.
    characterMenus_.setEnabledMask(1 | (unlocked(progress.heroUnlocked) ? 1 << 5 : 0));
    characterMenus_.select(0, 0);
    characterMenus_.setAlpha(0);
    characterMenus_.show();

    // The value 7 offers items 0 to 2; the fourth adds bit 3, for a mask of 15.
    difficultyMenu_.setEnabledMask(7 | (unlocked(progress.extraUnlocked) ? 1 << 3 : 0), true);
    // a versus set-up may have left the picture dimmed
    pictures_[0].setColor(Color(0, 255, 255, 255));
    pictures_[0].show();
    showCharacter(0, 0);
    host.putHintText(0, kChooseCharacter);
    host.putHintText(1, kCharacterKeys);
    caption_.show();
    for (int j = 1; j <= 20; ++j) {
        const int a = j * 255 / 20;
        logo_.setAlpha(a);
        caption_.setAlpha(a);
        characterMenus_.setAlpha(a);
        pictures_[0].setAlpha(a);
        characterMenus_.update(0, false);
        characterMenus_.update(1, false);
        co.yield();
    }

    for (;;) {
        co.yield();
        host.noteScreen(practice ? "practice.character" : "story.character",
                        characterMenus_.selected(0));
        if (!characterMenus_.update(0, true)) continue;
        const int state = characterMenus_.state(0);
        if (state == Menu<Sprite>::kMoved) {
            showCharacter(0, characterMenus_.selected(0));
        } else if (state == Menu<Sprite>::kCancelled) {
            for (int k = 1; k <= 10; ++k) {
                // from about half: as the screen has always faded here
                const int a = (10 - k) * 255 / 20;
                logo_.setAlpha(a);
                caption_.setAlpha(a);
                characterMenus_.setAlpha(a);
                pictures_[0].setAlpha(a);
                host.setHintAlpha(0, a);
                host.setHintAlpha(1, a);
                co.yield();
            }
            for (int line = 0; line < 2; ++line) {
                host.putHintText(line, "");
                host.setHintAlpha(line, 255);
            }
            characterMenus_.hide();
            pictures_[0].hide();
            return 0;
        } else if (state == Menu<Sprite>::kDecided) {
            // Returns when the player cancels the difficulty; the loop then carries on with the
            // character menu, which that step has faded back in.
            runDifficultyStep(co, practice);
        }
    }
}

void SceneTitle::putDifficultyHints(bool practice) {
    host.putHintText(0, practice ? kPracticeDifficulty : kStoryDifficulty);
    // There are four hints, so the selection is clamped before it is used as an index; -1 would
    // give the first one.
    host.putHintText(1, kDifficultyHints[std::clamp(difficultyMenu_.selected(), 0, 3)]);
}

// Cross-fades from the character menu to the difficulty menu, with the chosen picture dimmed
// behind its portrait. The hidden character menu keeps its selection, which beginStoryOrPractice()
// and the stage step read later. Leaving the loop means a cancel, and the code after it undoes the
// dimming and brings the characters back.
void SceneTitle::runDifficultyStep(Corocont& co, bool practice) {
    difficultyMenu_.setAlpha(0);
    difficultyMenu_.show();
    setGrey(pictures_[0], 128);
    portraits_[0]->setColor(kOpaqueWhite);
    portraits_[0]->show();
    putDifficultyHints(practice);
    for (int j = 1; j <= 20; ++j) {
        difficultyMenu_.update(false);
        const int a = j * 255 / 20;
        difficultyMenu_.setAlpha(a);
        characterMenus_.setAlpha(255 - a);
        co.yield();
    }
    characterMenus_.hide();

    for (;;) {
        co.yield();
        host.noteScreen(practice ? "practice.difficulty" : "story.difficulty",
                        difficultyMenu_.selected());
        if (!difficultyMenu_.update(true)) continue;
        const int state = difficultyMenu_.state();
        if (state == Menu<Sprite>::kMoved) {
            host.putHintText(1, kDifficultyHints[difficultyMenu_.selected()]);
        } else if (state == Menu<Sprite>::kDecided) {
            if (practice) {
                runPracticeStageStep(co);
                // The stage step replaced both hint lines with its own, so they are written again
                // after it returns.
                putDifficultyHints(practice);
            } else {
                // Does not come back, since startGame() never returns.
                beginStoryOrPractice(co, false, 1);
            }
        } else if (state == Menu<Sprite>::kCancelled) {
            break;
        }
    }

    difficultyMenu_.hide();
    characterMenus_.show();
    pictures_[0].setColor(kOpaqueWhite);
    portraits_[0]->hide();
    host.putHintText(0, kChooseCharacter);
    host.putHintText(1, kCharacterKeys);
    for (int k = 1; k <= 10; ++k) {
        characterMenus_.setAlpha(k * 255 / 10);
        co.yield();
    }
    caption_.hide();
}

void SceneTitle::runPracticeStageStep(Corocont& co) {
    const ProgressRecord& progress = host.playState().progress;
    host.putHintText(0, kPracticeStage);
    host.putHintText(1, "");
    const int c = characterMenus_.selected(0) == 5 ? 5 : 0;
    const int d = std::clamp(difficultyMenu_.selected(), 0, 3);
    // Offers the stages up to one past the best reached, from 1 to 5. A best of 0 gives n = 1 and
    // mask 1; a best of 2 gives n = 3 and mask 7; a best of 5 is held at n = 5 and mask 31. The
    // row is 5 for character 5 and 0 otherwise.
    const int n = std::clamp(progress.bestStage[c][d] + 1, 1, 5);
    stageMenu_.setEnabledMask((1 << n) - 1, true);
    stageMenu_.select(0, true);
    stageMenu_.setAlpha(0);
    stageMenu_.show();
    for (int j = 1; j <= 20; ++j) {
        stageMenu_.update(false);
        const int a = j * 255 / 20;
        difficultyMenu_.setAlpha(255 - a);
        stageMenu_.setAlpha(a);
        co.yield();
    }

    for (;;) {
        co.yield();
        host.noteScreen("practice.stage", stageMenu_.selected());
        if (!stageMenu_.update(true)) continue;
        const int state = stageMenu_.state();
        if (state == Menu<Sprite>::kDecided) {
            beginStoryOrPractice(co, true, stageMenu_.selected() + 1);
        } else if (state == Menu<Sprite>::kCancelled) {
            break;
        }
    }

    difficultyMenu_.setAlpha(0);
    difficultyMenu_.show();
    for (int k = 1; k <= 10; ++k) {
        difficultyMenu_.update(false);
        const int a = (10 - k) * 255 / 10;
        stageMenu_.setAlpha(a);
        difficultyMenu_.setAlpha(255 - a);
        co.yield();
    }
    stageMenu_.hide();
}

// Writes a complete new record from the menus and starts the game. The stage is 1-based, while the
// arrays below are 0-based, and the replay slot of -1 marks the game as played live.
void SceneTitle::beginStoryOrPractice(Corocont& co, bool practice, int stage) {
    PlayState& play = host.playState();
    play.replaySlot = -1;
    PlayRecord& r = play.currentRecord;
    // Clears the whole record, so nothing from the previous game is carried over. The fields below
    // must be set after this.
    r = PlayRecord{};
    r.mode = practice ? 2 : 0;
    r.character[0] = static_cast<int8_t>(characterMenus_.selected(0));
    r.character[1] = 1;
    r.difficulty = static_cast<int8_t>(difficultyMenu_.selected());
    r.stage = static_cast<int8_t>(stage);
    const int s = stage - 1;
    // Here lives and mates are indexed by stage: stage 3 fills entry 2. The versus set-up indexes
    // the same arrays by side.
    r.lives[s] = kStoryLives;
    // The first two places get a random number from 0 to 3, and the other two are filled with -1.
    r.mates[s][0] = static_cast<int8_t>(host.standardRand() % 4);
    r.mates[s][1] = static_cast<int8_t>(host.standardRand() % 4);
    r.mates[s][2] = -1;
    r.mates[s][3] = -1;
    startGame(co);
}

// ---------------------------------------------------------------------------------------------
// Versus

void SceneTitle::showLives(int side, int alpha) {
    const int lives = host.playState().currentRecord.lives[side];
    // Icons past the current number of lives get alpha 0. With 5 lives, icons 0 to 4 take the
    // given alpha and the rest stay invisible though shown.
    for (int j = 0; j < kLifeIcons; ++j) lifeIcons_[side][j]->setAlpha(j < lives ? alpha : 0);
}

// Prepares both sides, then alternates between the character and stage steps until the player
// backs out or a game starts. Unlike story and practice it does not clear the record: the fields
// are written one by one here and in the two steps, so a value that must not survive from the last
// game has to be reset explicitly.
int SceneTitle::runVersusSetup(Corocont& co) {
    PlayState& play = host.playState();
    PlayRecord& r = play.currentRecord;
    caption_.setUV(sceneCell(ui::titleScene::caption(kCaptionVersus)), false);
    characterMenus_.select(0, -1);
    characterMenus_.select(1, -1);
    for (int i = 0; i < kCharacters; ++i) placeItem(characterMenus_.item(i), 320, 140 + 36 * i);
    int best = 0;
    for (int d = 0; d < 4; ++d) best = std::max(best, play.progress.bestStage[0][d]);
    // The best stage over the four difficulties, held between 2 and 5, unlocks both lists. With n
    // = 2, stages 1 and 2 and the random item are offered, and the character mask is 7, items 0 to
    // 2. With n = 4 the character mask is 31. The lower bound keeps characters 0 and 1, the two
    // starting choices, available.
    const int n = std::clamp(best, 2, 5);
    stageMenu_.setEnabledMask(((1 << n) - 1) | (1 << kRandomStage), true);
    stageMenu_.select(0, true);
    characterMenus_.setEnabledMask((1 << (n + 1)) - 1);

    // Says whose input changes each side's lives; a null entry means the side is not being steered
    // and is skipped. The array lives here because both steps change it. It must always agree with
    // the arguments of characterMenus_.init(), which are changed at the same places.
    PlayerInput* steer[2] = {&host.input().player(0), nullptr};
    if (play.versusCpu == 0) {
        steer[1] = &host.input().player(1);
        characterMenus_.init(1, 2, true, true);
    } else {
        characterMenus_.init(1, 0, true, true);
    }
    for (int side = 0; side < 2; ++side) {
        sideDecided_[side] = false;
        pictures_[side].setColor(Color(0, 255, 255, 255));
        pictures_[side].show();
        showCharacter(side, side);
        r.lives[side] = kStartLives;
        lifePanels_[side]->setAlpha(0);
        lifePanels_[side]->show();
        for (auto& icon : lifeIcons_[side]) {
            icon->setAlpha(0);
            icon->show();
        }
    }
    r.level = kVersusLevel;
    r.difficulty = kVersusLevel;  // also side 1's level
    caption_.show();
    characterMenus_.setAlpha(0);
    characterMenus_.show();
    host.putHintText(0, kChooseCharacter);
    host.putHintText(1, kVersusKeys);
    for (int j = 1; j <= 20; ++j) {
        const int a = j * 255 / 20;
        logo_.setAlpha(a);
        caption_.setAlpha(a);
        characterMenus_.setAlpha(a);
        for (int side = 0; side < 2; ++side) {
            pictures_[side].setColor(Color(a, 255, 255, 255));
            lifePanels_[side]->setAlpha(a);
            showLives(side, a);
        }
        co.yield();
    }

    for (;;) {
        if (!runVersusCharacterStep(co, steer)) {
            leaveVersusSetup(co);
            return 0;
        }
        runVersusStageStep(co, n, steer);
    }
}

// Returns true once both sides have decided, and false when a side that has not decided cancels,
// which leaves the set-up. A cancel from a decided side takes back just that side's choice.
bool SceneTitle::runVersusCharacterStep(Corocont& co, PlayerInput* steer[2]) {
    PlayState& play = host.playState();
    PlayRecord& r = play.currentRecord;
    for (;;) {
        co.yield();
        host.noteScreen("versus.character", characterMenus_.selected(0));
        for (int side = 0; side < 2; ++side) {
            PlayerInput* in = steer[side];
            if (in == nullptr) continue;
            if (in->isState(kButtonLeft, InputState::Pressed)) {
                // Lives stay between 1 and 7. The cast is needed because the arithmetic is done in
                // int.
                r.lives[side] = static_cast<int8_t>(std::max(1, r.lives[side] - 1));
                showLives(side, 255);
                host.playSound(kSoundMove, 0);
            } else if (in->isState(kButtonRight, InputState::Pressed)) {
                r.lives[side] = static_cast<int8_t>(std::min(7, r.lives[side] + 1));
                showLives(side, 255);
                host.playSound(kSoundMove, 0);
            }

            if (!characterMenus_.update(side, true)) continue;
            const int state = characterMenus_.state(side);
            if (state == Menu<Sprite>::kMoved) {
                showCharacter(side, characterMenus_.selected(side));
            } else if (state == Menu<Sprite>::kCancelled) {
                if (!sideDecided_[side]) return false;
                pictures_[side].setColor(kOpaqueWhite);
                portraits_[side]->hide();
                sideDecided_[side] = false;
            } else if (state == Menu<Sprite>::kDecided) {
                r.character[side] = static_cast<int8_t>(characterMenus_.selected(side));
                sideDecided_[side] = true;
                setGrey(pictures_[side], 128);
                showCharacter(side, r.character[side]);
                portraits_[side]->setColor(kOpaqueWhite);
                portraits_[side]->show();
                const int other = 1 - side;
                if (characterMenus_.state(other) != Menu<Sprite>::kDecided) {
                    if (play.versusCpu != 0) {
                        // the first player now chooses the computer's character
                        steer[0] = nullptr;
                        steer[1] = &host.input().player(0);
                        characterMenus_.init(0, 1, true, true);
                        // The loop goes on to side 1, which the same player now steers. Waiting a
                        // frame keeps the press that decided side 0 from being read again for side
                        // 1.
                        co.yield();
                    }
                } else {
                    if (r.character[0] == r.character[1]) {
                        // When both sides pick the same character, the one deciding last gets the
                        // second colours: 3 becomes 13. The menu cursor still stands on 3, because
                        // showCharacter() takes the offset off again.
                        r.character[side] = static_cast<int8_t>(r.character[side] + kSecondColours);
                        showCharacter(side, r.character[side]);
                    }
                    return true;
                }
            }
        }
    }
}

void SceneTitle::runVersusStageStep(Corocont& co, int unlockedStages, PlayerInput* steer[2]) {
    PlayState& play = host.playState();
    PlayRecord& r = play.currentRecord;
    host.putHintText(0, kVersusStage);
    host.putHintText(1, "");
    stageMenu_.setAlpha(0);
    stageMenu_.show();
    for (int j = 1; j <= 20; ++j) {
        stageMenu_.update(false);
        const int a = j * 255 / 20;
        characterMenus_.setAlpha(255 - a);
        stageMenu_.setAlpha(a);
        co.yield();
    }

    for (;;) {
        co.yield();
        host.noteScreen("versus.stage", stageMenu_.selected());
        if (!stageMenu_.update(true)) continue;
        const int state = stageMenu_.state();
        if (state == Menu<Sprite>::kDecided) {
            const int item = stageMenu_.selected();
            // The random item draws from the unlocked stages alone: with 3 unlocked, the remainder
            // is below 3 and adding 1 gives a stage up to 3. A normal item is its index plus one.
            r.stage = static_cast<int8_t>(
                item == kRandomStage ? host.standardRand() % unlockedStages + 1 : item + 1);
            play.replaySlot = -1;
            r.mode = 1;
            // The rows are the two sides here, each with two random entries and two set to -1.
            for (int row = 0; row < 2; ++row) {
                r.mates[row][0] = static_cast<int8_t>(host.standardRand() % 4);
                r.mates[row][1] = static_cast<int8_t>(host.standardRand() % 4);
                r.mates[row][2] = -1;
                r.mates[row][3] = -1;
            }
            // The record was not cleared on entry, so scores and continues left from an earlier
            // game are reset before the new one starts.
            std::fill(std::begin(r.stageScore), std::end(r.stageScore), 0);
            r.finalScore = 0;
            r.continues[0] = 0;
            r.continues[1] = 0;
            startGame(co);
        } else if (state == Menu<Sprite>::kCancelled) {
            break;
        }
    }

    characterMenus_.setAlpha(0);
    characterMenus_.show();
    // Against the computer the character step ended with the first player steering side 1. Control
    // goes back to side 0, so that the choosing starts over in the same order.
    if (play.versusCpu != 0) {
        steer[0] = &host.input().player(0);
        steer[1] = nullptr;
        characterMenus_.init(1, 0, true, true);
    }
    for (int side = 0; side < 2; ++side) {
        // Both decisions are dropped, so each side has to choose again. The lives are kept as they
        // were set.
        sideDecided_[side] = false;
        pictures_[side].setColor(kOpaqueWhite);
        portraits_[side]->hide();
    }
    host.putHintText(0, kChooseCharacter);
    host.putHintText(1, kVersusKeys);
    for (int k = 1; k <= 10; ++k) {
        characterMenus_.update(0, false);
        characterMenus_.update(1, false);
        const int a = (10 - k) * 255 / 10;
        stageMenu_.setAlpha(a);
        characterMenus_.setAlpha(255 - a);
        co.yield();
    }
    stageMenu_.hide();
}

void SceneTitle::leaveVersusSetup(Corocont& co) {
    const PlayRecord& r = host.playState().currentRecord;
    for (int k = 1; k <= 10; ++k) {
        const int a = (10 - k) * 255 / 10;
        logo_.setAlpha(a);
        caption_.setAlpha(a);
        characterMenus_.setAlpha(a);
        for (int side = 0; side < 2; ++side) {
            // There are two hint lines and two sides, so the side number also serves as the line
            // number.
            host.setHintAlpha(side, a);
            pictures_[side].setAlpha(a);
            portraits_[side]->setColor(Color(a, 255, 255, 255));
            lifePanels_[side]->setAlpha(a);
            // Fades just the icons that stand for a life. The others are already at alpha 0, and
            // giving them this alpha would make them appear during the fade.
            for (int j = 0; j < r.lives[side] && j < kLifeIcons; ++j) {
                lifeIcons_[side][j]->setAlpha(a);
            }
        }
        co.yield();
    }
    caption_.hide();
    characterMenus_.hide();
    for (int side = 0; side < 2; ++side) {
        host.putHintText(side, "");
        host.setHintAlpha(side, 255);
        pictures_[side].hide();
        portraits_[side]->hide();
        lifePanels_[side]->hide();
        for (auto& icon : lifeIcons_[side]) icon->hide();
    }
    // The set-up can also be entered from runRecordDialog(), when the mode cursor still stands on
    // story from the constructor, so it is moved to versus for the menu that follows.
    modeMenu_.select(kVersus, true);
}

// ---------------------------------------------------------------------------------------------

namespace {

// The running input record starts empty for every live game, so that no earlier game's input
// can be kept under this game's record.
void restartRunningRecord(const std::string& folder) {
    MyFile f;
    // The file is closed only if it could be started. A failure is not reported, and the game
    // begins all the same.
    if (startRunningRecord(&f, folder + "/" + kRunningRecord)) f.close();
}

}  // namespace

// The last step of every set-up screen. The running record is restarted before the scene change is
// requested, so it is ready when the game scene takes over.
void SceneTitle::startGame(Corocont& co) {
    restartRunningRecord(host.userFolder());
    host.changeScene(static_cast<int>(SceneId::Game), true);
    // the scene is replaced long before this ends
    for (;;) co.wait(10000);
}
