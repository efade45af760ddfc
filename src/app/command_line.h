// The program's one command line, parsed once by the composition root. Every option is a
// developer option for headless and scripted runs; the player starts the game without any.
//
//   --skip-launcher            no launcher dialog
//   --frames=N                 closes the window at frame N, as the player would
//   --exit-after-frames=N      the same
//   --shot=N:FILE.png          saves the picture drawn after update N (repeatable)
//   --screenshot-at-frame=N    presses F12 after update N (the usual screenshot name)
//   --headless                 no window, no sound card, a virtual clock; implies
//                              --skip-launcher and the null render device
//   --render=gl|null|recording the render device (recording keeps the draw calls in memory)
//   --input=sdl|scripted       the input backend (scripted: no key ever pressed); headless
//                              runs take the scripted one
//   --state-hash               prints the per-frame state digest to stdout
//   --verify-replay=FILE       compares each frame's digest with FILE (as --state-hash printed
//                              it) and stops at the first difference, exit status 1
//   --replay=N                 plays replay N (1..50, "replay/NN.rpy") from its first stage
//                              once the opening is up; the game's input is the file's
#pragma once

#include <string>
#include <vector>

enum class RenderBackend { gl, null, recording };
enum class InputKind { sdl, scripted };

struct Screenshot {
    long frame = 0;
    std::string path;  // empty: as F12 names it
};

struct CommandLine {
    bool skipLauncher = false;
    long closeAt = -1;
    std::vector<Screenshot> shots;
    bool headless = false;
    RenderBackend render = RenderBackend::gl;
    InputKind input = InputKind::sdl;
    bool printHashes = false;
    std::string verifyReplay;
    int replay = 0;  // 1..50; 0 none
    // Options not understood or malformed, as given; the run goes on without them.
    std::vector<std::string> ignored;
};

CommandLine parseCommandLine(int argc, const char* const* argv);
