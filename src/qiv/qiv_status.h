// What the engine can tell about itself, for the log and for tests.
#pragma once

#include <string>

#include "qiv/sound_bank.h"

// The last problem met (a broken layout, a missing file, music that does not decode, or why
// the engine did not start); emptied when a layout starts well.
std::string qivLastError();
// The bookkeeping of a sound or music handle.
qiv::SoundInfo qivSoundInfo(int handle);
// Whether the audio device is open.
bool qivAudioOpen();
