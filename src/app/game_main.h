// The composition root: parses the command line once, chooses the platform backends (the SDL
// window over GL with the SDL input by default; the headless window, the null or recording
// device, scripted input, a virtual clock and no sound card on request), applies the developer
// options and runs the entry. main() only calls this.
#pragma once

// The process's exit status.
int runGame(int argc, char** argv);
