// The SDL2 keyboard and joysticks behind the input module.
#pragma once

#include <memory>

#include "platform/input/input_backend.h"

// Initialises SDL's joystick subsystem itself at createContext and quits it at releaseContext.
std::unique_ptr<InputBackend> makeSdlInputBackend();

// SDL's axis value (-32768..32767) spread over lo..hi, both ends reached.
int scaleAxis(int raw, int lo, int hi);
