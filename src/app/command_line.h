// The program's one command line, parsed once by the composition root. Every option is a
// developer option for headless and scripted runs; the player starts the game without any.
//
//   --skip-launcher            no launcher dialog
//   --frames=N                 closes the window at frame N, as the player would
//   --exit-after-frames=N      the same
//   --shot=N:FILE.png          saves the picture drawn after update N (repeatable); status 2
//                              when it cannot be written
//   --screenshot-at-frame=N    presses F12 after update N (the usual screenshot name)
//   --headless                 no window, no sound card, a virtual clock; implies
//                              --skip-launcher and the null render device
//   --render=gl|null|recording the render device (recording keeps the draw calls in memory)
//   --input=sdl|scripted       the input backend (scripted: only the --press keys); headless
//                              runs take the scripted one
//   --press=N:KEY[+KEY...]     with scripted input, holds the keys down during update N only
//                              (repeatable); KEY is up, down, left, right, z, x, c, shift, esc
//                              or a keyboard scan code 1..255
//   --state-hash               prints the per-frame state digest to stdout
//   --play-hash                prints "play N DIGEST" for each new play step N of the game scene:
//                              its own digest, which a live game and its replay share
//                              (mixed into stdout; not a file for --verify-replay)
//   --verify-replay=FILE       compares each frame's digest with FILE (as --state-hash printed
//                              it) and stops at the first difference, exit status 1
//   --seed=N                   the menus' random picks start from N (headless runs: 1 unless
//                              given; otherwise from the time)
//   --replay=N                 plays replay N (1..50, "replay/NN.rpy") from its first stage
//                              once the opening is up; the game's input is the file's
//   --input-script=FILE        plays the session of FILE (app/input_script.h) through the
//                              scripted input, on a virtual clock, then closes the window;
//                              status 3 when a step does not arrive
//   --draw-only-shots          draws only the pictures that --shot or the script keep
//   --invincible               side 0 loses no life in live games (test switch)
//   --skip-dialogue            dialogue layouts skip to their end at once (test switch)
//                              A game played with a test switch records it: its replay plays
//                              back with it whatever the command line says.
//   --cpu-player               the computer brain plays side 0 as well, in every mode (a
//                              versus against the computer becomes computer against computer);
//                              its buttons are recorded as a player's, so the replay needs no
//                              option
//   --start=versus:A:B:S[:L]   once the opening is up, a versus of characters A and B (0..5) on
//                              stage S (1..5) against the computer, as the title would set it up
//                              (L lives each, 1..7; 5 unless given)
//   --start=practice:C:S:D     the same for practice of stage S with character C (0 or 5) and
//                              difficulty D (0..3)
//   --start=story:C:D          the same for a story game from stage 1
//   --record-replay=N          when the first live game ends, keeps its record as replay N
//                              (1..50) and closes the window
#pragma once

#include <string>
#include <vector>

enum class RenderBackend { gl, null, recording };
enum class InputKind { sdl, scripted };

struct Screenshot {
    long frame = 0;
    std::string path;  // empty: as F12 names it
};

struct KeyPress {
    long frame = 0;
    std::vector<int> codes;  // keyboard scan codes
};

// A game started without the title's menus (--start).
struct StartGame {
    int mode = -1;  // -1 none, 0 story, 1 versus, 2 practice
    int character[2] = {0, 1};
    int stage = 1;
    int difficulty = 0;
    int lives = 5;  // versus: both sides'
};

struct CommandLine {
    bool skipLauncher = false;
    long closeAt = -1;
    std::vector<Screenshot> shots;
    bool headless = false;
    RenderBackend render = RenderBackend::gl;
    InputKind input = InputKind::sdl;
    bool printHashes = false;
    bool printPlayHashes = false;
    std::string verifyReplay;
    int replay = 0;  // 1..50; 0 none
    long seed = -1;  // -1: from the time
    std::vector<KeyPress> presses;
    std::string inputScript;
    bool drawOnlyShots = false;
    bool virtualClock = false;  // headless runs and scripted sessions
    int gameSwitches = 0;       // PlayRecord::kSwitch... bits
    bool cpuPlayer = false;
    StartGame start;
    int recordReplay = 0;  // 1..50; 0 none
    // Options not understood or malformed, as given; the run goes on without them.
    std::vector<std::string> ignored;
};

CommandLine parseCommandLine(int argc, const char* const* argv);

// A key's scan code by name (up, down, left, right, z, x, c, shift, esc, f1, w, a, s, d, j, k,
// or 1..255); 0 for none.
int keyCode(const std::string& name);

// The scan codes held down during update frame, in the order given.
std::vector<int> keysDownAt(const std::vector<KeyPress>& presses, long frame);
