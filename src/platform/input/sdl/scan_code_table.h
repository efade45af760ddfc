// SDL scan codes (USB usage numbers) to the DirectInput keyboard scan codes that config.ini
// speaks, so that a configured code names the same physical key as it always has.
#pragma once

#include <cstdint>

// 0 when the key has no DirectInput code.
uint8_t directInputCode(int sdlScancode);

// Fills the 256-byte keyboard row (0x80 = down) from SDL's state array of count entries.
void fillKeyboardRow(const uint8_t* sdlState, int count, uint8_t* row);
