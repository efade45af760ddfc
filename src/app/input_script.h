// A scripted session for --input-script: key events, waits by frames and waits on what the game
// shows (the scene, the screen that takes keys, the stage), screenshots and checks of the saved
// data. Everything goes by updates of the frame loop, never by the wall clock, so a run repeats
// itself and a slower machine only takes longer.
//
// One step a line; '#' starts a comment. KEYS is KEY[+KEY...] as for --press.
//   step TEXT                     names the steps that follow (messages, the progress log)
//   wait N                        N updates with no new keys
//   press KEYS [N]                down for N updates (1), then up for one
//   hold KEYS / release KEYS|all  down until released
//   until COND [within N]         waits until COND holds; fails after N updates (6000)
//   tap KEYS until COND [within N]  down every other update until COND holds
//   expect COND                   fails unless COND holds now
//   shot FILE.png                 keeps the picture of the next update (one update); fails
//                                 when the file cannot be written
//   log score                     writes the game scene's score to the progress log
//   quit                          closes the window (as the end of the script does)
// COND is one of, optionally after "not":
//   scene opening|title|game|ending|loading   screen NAME   cursor N   stage N   fight   dialogue
//   file PATH (among the game's own files)   hero   ranking CHARACTER NAME   replay SLOT
#pragma once

#include <set>
#include <string>
#include <vector>

// What a script can wait on; the composition root answers from the running game.
class ScriptProbe {
public:
    virtual ~ScriptProbe() = default;
    // "opening", "title", "game", "ending", or "loading" while a scene or stage is being built.
    virtual std::string scene() const = 0;
    // The screen that took keys in the last update ("title.mode", "game.pause" ...), or "".
    virtual std::string screen() const = 0;
    // Where that screen's cursor stands (its menu item, a replay slot 1..50), -1 for none.
    virtual int cursor() const = 0;
    // The game scene's stage, 0 outside it.
    virtual int stage() const = 0;
    // The game scene's phase counter: odd fights, even talks; -1 outside it.
    virtual int phase() const = 0;
    virtual bool fileExists(const std::string& path) const = 0;
    // The second protagonist is offered (the save data's unlock).
    virtual bool heroUnlocked() const = 0;
    // Character c's score table holds an entry of that name.
    virtual bool rankingHas(int character, const std::string& name) const = 0;
    // Replay slot 1..50 holds a play.
    virtual bool replayKept(int slot) const = 0;
    // The game scene's score (the total once a stage's tally shows), 0 outside it.
    virtual long long score() const = 0;
};

struct ScriptCondition {
    enum class Kind { scene, screen, cursor, stage, fight, dialogue, file, hero, ranking, replay };
    Kind kind = Kind::scene;
    bool negated = false;
    std::string text;  // scene or screen name, path, ranking name
    int number = 0;    // stage, ranking character, replay slot

    bool holds(const ScriptProbe& probe) const;
};

struct ScriptStep {
    enum class Kind { name, wait, press, hold, release, until, tap, expect, shot, log, quit };
    Kind kind = Kind::wait;
    int line = 0;        // in the script file, for messages
    std::string source;  // the line as written
    std::vector<int> keys;
    long count = 0;  // wait and press updates, until/tap limit
    ScriptCondition condition;
    std::string text;  // step name or shot path
};

// What the game should do after one update.
struct ScriptFrame {
    std::vector<int> keys;           // held down during the next update
    std::vector<std::string> shots;  // of the picture drawn in the pass before
    bool drawNext = false;           // the coming picture is wanted (for a shot)
    std::vector<std::string> log;    // progress lines
    bool quit = false;
    bool failed = false;
    std::string message;  // why it failed
};

class InputScript {
public:
    // False with a message naming the line for a step it does not understand.
    bool parse(const std::string& text, std::string& error);
    const std::vector<ScriptStep>& steps() const { return steps_; }

    // Called once after each update with the game as it stands; keys set now are read by the
    // next update. After the last step (or a failure) it asks to quit.
    ScriptFrame advance(const ScriptProbe& probe);
    bool finished() const { return next_ >= steps_.size() || failed_; }
    long updates() const { return updates_; }

private:
    std::vector<ScriptStep> steps_;
    size_t next_ = 0;
    long counter_ = 0;  // updates spent in the current step
    std::set<int> held_;
    std::string stepName_;
    bool failed_ = false;
    long updates_ = 0;
};
