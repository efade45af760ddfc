// Scene 2: one game in any mode (story, practice, versus, and the replay of any of them). It
// owns both play fields, the stage background, both panels and portraits, three sprite batches,
// the in-game menu with its window, the tally texts, the continue countdown and the file that
// records or replays the players' input. Each frame steps these parts in a fixed order.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/coroutine.h"
#include "core/my_file.h"
#include "core/play_record.h"
#include "field/field_services.h"
#include "gfx/quad.h"
#include "gfx/sprite.h"
#include "gfx/sprite_batch.h"
#include "gfx/sprite_text.h"
#include "scenes/game_parts.h"
#include "scenes/game_qiv.h"
#include "scenes/menu.h"
#include "scenes/portrait.h"
#include "scenes/scene.h"

class ICpuBrain;
class PlayField;
class PlayerInput;
class SceneHost;
class StageBackground;
class Texture;

struct GameOptions {
    // Where "temp.dat" and the folder "replay" live.
    std::string folder = ".";
    // The stage backgrounds need the pack's textures; headless tests go without.
    bool withBackground = true;
    // The computer brain of a versus against the computer, for the side-1 field; without one
    // the second player plays that side.
    std::function<std::unique_ptr<ICpuBrain>(PlayField& field)> makeBrain;
    // PlayRecord::kSwitch... bits for live games (a replay plays with those it recorded).
    int switches = 0;
    // A test run's: makeBrain plays side 0 of every live game too, recorded as a player's input.
    bool cpuPlayer = false;
};

class SceneGame final : public Scene {
public:
    static constexpr int kContinueFrames = 1200;
    static constexpr int kMaxContinues = 3;

    // Builds the first stage (worker thread). parts and qiv outlive the scene.
    SceneGame(SceneHost& host, GameQiv& qiv, IGameParts& parts, const GameOptions& options = {});
    ~SceneGame() override;
    SceneGame(const SceneGame&) = delete;
    SceneGame& operator=(const SceneGame&) = delete;

    bool update() override;
    void draw() override;
    void onLostDevice() override;
    void onResetDevice() override;
    void hashState(StateHash& hash) const override;

    // The stage set-up: at construction and as the loading task of each further stage.
    void resetStage();

    // For tests and the replay check.
    int phase() const { return phase_; }
    int subPhase() const { return subPhase_; }
    bool held() const { return hold_; }
    bool taskRunning() const { return !task_.isDone(); }
    int64_t gameScore() const { return gameScore_; }
    int countdown() const { return timer_; }
    // Frames in which the frame function ran (the held and paused ones do not count).
    long playSteps() const { return playSteps_; }
    bool recording() const { return recording_; }
    const Menu<Sprite>& menu() const { return menu_; }
    const SpriteText& tallyText(int i) const { return *tally_[static_cast<size_t>(i)]; }
    const SpriteText& countdownText() const { return *countdownText_; }
    PlayField& field(int side) const { return *fields_[static_cast<size_t>(side)]; }
    IGamePanel& panel(int side) const { return *panels_[static_cast<size_t>(side)]; }
    const Portrait& portrait(int side) const { return *portraits_[static_cast<size_t>(side)]; }
    const Quad& window() const { return window_; }
    int modeIndex() const { return modeIndex_; }

private:
    class FieldFiles;
    class FieldSounds;
    class FieldLog;
    class BgAccess;
    using Body = int (SceneGame::*)(Corocont&);

    void frameStory();
    void frameVersus();
    void frameStoryPlay();
    void frameVersusPlay();
    void stepPhase();
    void roundEnd(int loser);
    void nextRound();
    void runTask(Body body);
    void setTimer(int frames);
    void saveStageInputs();
    void startSideZero(PlayerInput& p0);
    void postResetStage();
    void leaveTo(int sceneId);
    void fightingTail();
    QivInput dialogueInput(bool eitherPlayer) const;
    void afterDialogueFrame();
    void fieldsAndPanels();

    // The common menu course; which is -1 for none forced. Returns the chosen item.
    struct MenuLook;
    int runMenuCourse(Corocont& co, const MenuLook& look, int (SceneGame::*forced)());
    int pauseForced();
    int continueForced();
    int noneForced();
    void placeWindow(const Rect& rect, const Rect& cell);
    void setMenuAlpha(int a, bool withCountdown);

    int runPauseMenu(Corocont& co);
    int runContinueMenu(Corocont& co);
    int runStageClear(Corocont& co);
    int runVersusEnd(Corocont& co);
    int runReplaySceneMenu(Corocont& co);

    bool replaying() const;
    PlayRecord& record() const;

    SceneHost& host_;
    GameQiv& qiv_;
    IGameParts& parts_;
    GameOptions options_;
    int modeIndex_ = 2;
    std::unique_ptr<FieldFiles> fieldFiles_;
    std::unique_ptr<FieldSounds> fieldSounds_;
    std::unique_ptr<FieldLog> fieldLog_;
    SpriteBatch fieldBatch_{65500, 196500};
    SpriteBatch hudBatch_{800, 2400};
    SpriteBatch menuBatch_{600, 1800};
    std::array<std::unique_ptr<IGamePanel>, 2> panels_;
    std::unique_ptr<SpriteText> fpsText_;
    std::array<std::unique_ptr<PlayField>, 2> fields_;
    std::array<std::unique_ptr<BgAccess>, 2> bgAccess_;
    std::unique_ptr<StageBackground> background_;
    std::array<std::unique_ptr<Texture>, 2> magic_;
    std::array<std::unique_ptr<Portrait>, 2> portraits_;
    DialogueHandles handles_;
    int nextModeVar_ = 0;
    Menu<Sprite> menu_;
    std::unique_ptr<SpriteText> countdownText_;
    std::array<std::unique_ptr<SpriteText>, 8> tally_;
    MyFile recordFile_;
    bool recording_ = false;   // live play with temp.dat open
    bool replayOpen_ = false;  // replaying with the file checked
    PlayRecord replayHeader_{};
    Coroutine task_{1024};
    Quad window_;
    bool hold_ = false;
    bool bombArmed_ = false;
    int phase_ = -1;
    int subPhase_ = -1;
    int64_t gameScore_ = 0;
    int timer_ = 0;
    int bgStage_ = 0;
    long playSteps_ = 0;
    bool leaving_ = false;
    bool skipFrame_ = false;
    bool pauseFramePlayed_ = true;  // the frame that opened the pause menu stepped the game
    uint32_t lastReadPos_ = 0;
};
