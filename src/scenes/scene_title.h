// The title: the mode menu over a backdrop that grows with the protagonists' story clears, and
// every set-up that comes before a game (story, practice, versus). One body runs at a time on the
// scene's coroutine; a set-up that starts a game fills the play record and asks for the game
// scene behind the wipe.
//
// Bodies hold no owning locals: a body that started a game is dropped where it waits when the
// scene is deleted.
#pragma once

#include <memory>

#include "core/coroutine.h"
#include "gfx/quad.h"
#include "gfx/sprite.h"
#include "gfx/sprite_batch.h"
#include "gfx/sprite_text.h"
#include "scenes/menu.h"
#include "scenes/name_entry.h"
#include "scenes/portrait.h"
#include "scenes/record_dialog.h"
#include "scenes/scene.h"
#include "scenes/sound_room.h"
#include "scenes/title_frame.h"

class PlayerInput;
class SceneEngine;
class SceneHost;
struct PlayRecord;

class SceneTitle : public Scene, private TitleFrame {
public:
    // The mode menu's entries.
    enum Mode : int {
        kStory = 0,
        kPractice = 1,
        kVersus = 2,
        kReplay = 3,
        kRanking = 4,
        kSoundRoom = 5,
        kExit = 6,
        kModes = 7,
    };
    static constexpr int kCharacters = 6;
    static constexpr int kStageItems = 6;  // stages 1..5, then random
    static constexpr int kRandomStage = 5;
    static constexpr int kLifeIcons = 7;
    static constexpr int kListLines = 10;
    static constexpr int kModesOffered = (1 << kModes) - 1;

    // Built on the worker during the scene change; the change then calls onResetDevice. The
    // sound room plays its layout on engine; without one its entry is shown but not offered.
    explicit SceneTitle(SceneHost& host, SceneEngine* engine = nullptr);
    SceneTitle(SceneHost& sceneHost, SceneEngine& engine) : SceneTitle(sceneHost, &engine) {}
    ~SceneTitle() override;

    bool update() override;
    void draw() override;
    void onLostDevice() override {}
    void onResetDevice() override;
    void hashState(StateHash& hash) const override;

    // Character c (10..15: the palette variant) on a side: its picture, its portrait and the
    // side's cursor.
    void showCharacter(int side, int c);

    // What tests and screenshots look at.
    const Quad& backdrop() const { return backdrop_; }
    const Quad& footer() const { return footer_; }
    const Quad& logo() const { return logo_; }
    const Quad& caption() const { return caption_; }
    const Quad& picture(int side) const { return pictures_[side]; }
    const Portrait& portrait(int side) const { return *portraits_[side]; }
    const Menu<Sprite>& modeMenu() const { return modeMenu_; }
    const Menu<Sprite>& difficultyMenu() const { return difficultyMenu_; }
    const Menu<Sprite>& stageMenu() const { return stageMenu_; }
    const MenuPair& characterMenus() const { return characterMenus_; }
    const Sprite& versusLabel() const { return *versusLabel_; }
    const Sprite& arrow(int i) const { return *arrows_[i]; }
    const Sprite& lifePanel(int side) const { return *lifePanels_[side]; }
    const Sprite& lifeIcon(int side, int j) const { return *lifeIcons_[side][j]; }
    // 0..4: the backdrop picture onResetDevice loaded.
    int backdropIndex() const { return backdropIndex_; }
    // The entries the mode menu offers.
    int modesOffered() const { return modesOffered_; }
    RecordScreens& records() { return *records_; }

private:
    // The bodies; each returns when the user backs out of it, or never once a game starts.
    int runIntro(Corocont& co);
    int runAfterReplay(Corocont& co);
    // After a live game: the record dialog, then the music and back to the mode menu.
    int runRecordDialog(Corocont& co);
    int runModeMenu(Corocont& co);
    int runStorySetup(Corocont& co) { return runProtagonistSetup(co, false); }
    int runPracticeSetup(Corocont& co) { return runProtagonistSetup(co, true); }
    int runVersusSetup(Corocont& co);

    // Story and practice: the character step; the difficulty and stage steps return when
    // backed out of.
    int runProtagonistSetup(Corocont& co, bool practice);
    void runDifficultyStep(Corocont& co, bool practice);
    void runPracticeStageStep(Corocont& co);
    void putDifficultyHints(bool practice);
    // A fresh record for story (stage 1) or practice (the chosen stage).
    void beginStoryOrPractice(Corocont& co, bool practice, int stage);

    // Versus: the character step of both sides, until both decided (true) or an undecided side
    // backed out. steer holds the input that steers each side, or null.
    bool runVersusCharacterStep(Corocont& co, PlayerInput* steer[2]);
    // The stage choice; returns when backed out of, both sides undecided again.
    void runVersusStageStep(Corocont& co, int unlockedStages, PlayerInput* steer[2]);
    void leaveVersusSetup(Corocont& co);
    void showLives(int side, int alpha);

    // Asks for the game scene and waits while the scene is replaced.
    void startGame(Corocont& co);

    void setGrey(Quad& quad, int g);
    void setModeMenuAlpha(int a);
    void placeVersusLabel();
    void showModeMenu();

    // What the sub-screens fade and show of the title.
    void showCaption(int cell) override;
    void hideCaption() override { caption_.hide(); }
    void setCaptionAlpha(int alpha) override { caption_.setAlpha(alpha); }
    void setLogoAlpha(int alpha) override { logo_.setAlpha(alpha); }
    int logoAlpha() const override { return logo_.vertexAlpha(0); }
    void setBackdropGrey(int v) override;
    void showPicture(int character) override;
    void setPictureAlpha(int alpha) override { pictures_[0].setAlpha(alpha); }
    void hidePicture() override { pictures_[0].hide(); }
    void selectModeEntry(int entry) override { modeMenu_.select(entry, true); }

    SceneHost& host;
    SpriteBatch spriteBatch;
    Quad letterbox_[2];
    Quad backdrop_;
    Quad logo_;
    Quad footer_;
    Quad caption_;
    Menu<Sprite> modeMenu_;
    Menu<Sprite> difficultyMenu_;
    Menu<Sprite> yesNoMenu_;
    Menu<SpriteText> lineMenu_;
    Menu<Sprite> stageMenu_;
    MenuPair characterMenus_;
    std::unique_ptr<NameEntry> nameEntry_;
    std::unique_ptr<Sprite> arrows_[2];
    std::unique_ptr<Sprite> lifePanels_[2];
    std::unique_ptr<Sprite> lifeIcons_[2][kLifeIcons];
    Quad pictures_[2];
    // The title's portraits follow no engine object.
    class NoDialogueObjects final : public DialogueObjects {
    public:
        int getVar(const char*) override { return 0; }
        int getPosX(int) override { return 0; }
        int getPosY(int) override { return 0; }
        void setPos(int, int, int) override {}
        bool getVisible(int) override { return false; }
        uint32_t getColor(int) override { return 0; }
        int getInt(int) override { return 0; }
        bool isWritingText(int) override { return false; }
    } noObjects;
    std::unique_ptr<Portrait> portraits_[2];
    std::unique_ptr<SoundRoom> soundRoom_;  // null without a scene engine
    std::unique_ptr<RecordScreens> records_;
    std::unique_ptr<Sprite> versusLabel_;
    bool sideDecided_[2] = {};
    int backdropIndex_ = 0;
    int modesOffered_ = kModesOffered;
    int rankingCharacter_ = 0;
    int frames_ = 0;
    Coroutine coroutine;
};
