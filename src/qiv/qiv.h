// The engine layer: named layouts with typed-out text, variables and objects, sounds and music,
// and the data archive. Every call may come from the main thread or from the worker during a
// load; calls are serialised inside. Handle 0 (an unknown name) makes every call a no-op.
#pragma once

#include <cstdint>
#include <string>

#include "qiv/qiv_canvas.h"

class IFileSource;
class RenderDevice;

// Word 0 advance (1P SHOT down), word 2 skip (1P BOMB down), the rest 0.
struct QivInput {
    int32_t words[8] = {};
};

// Mounts the archive (a zip, or a folder of loose files), reads "global.lay", the font and the
// pictures, opens the audio device (the engine goes on silent without one). A relative archive
// name is looked up in VELKO_DATA_DIR when that is set and holds it, else in the working folder.
// The layers are drawn on device (none: nothing is drawn); window and flags are not used.
bool qivInit(void* window, RenderDevice* device, int flags, const char* archive);
// Where qivInit looks for the archive of that name.
std::string qivArchivePath(const char* archive);
// The same on a canvas of the caller's (tools and tests draw into memory); it must outlive
// the engine, up to qivUninit.
bool qivInitCanvas(QivCanvas* canvas, const char* archive);
// Safe without a qivInit and twice over.
void qivUninit();
// Around a device reset: the engine's textures are released and made again at the next draw.
void qivReset();
void qivRestore();

// Makes the layout "<name>.lay" the active one. A missing or broken layout ends at once.
void qivChange(const char* name);
// One frame of the active layout; false once it has ended.
bool qivUpdate(const QivInput* input);
// Draws every visible object in declaration order (parents first).
void qivDraw();

int qivGetVar(const char* name);
int qivGetInt(int handle);
void qivSetInt(int handle, int value);
void qivSetStr(int handle, const char* text);
void qivSetVisible(int handle, bool visible);
// Visible when it and all its parents are.
bool qivGetVisible(int handle);
void qivSetAlpha(int handle, int alpha);
void qivSetPos(int handle, int x, int y);
int qivGetPosX(int handle);
int qivGetPosY(int handle);
// The object's colour with its alpha after every parent's.
uint32_t qivGetColor(int handle);
bool qivIsWritingText(int handle);
void qivClearText(int handle);
void qivPutText(int handle, const char* text);
// One frame of typing and fading for this object alone.
void qivUpdateObject(int handle);

// Copies the whole archive file into buffer; the byte count, or 0 for a missing file or one
// larger than capacity (nothing is written past capacity).
int qivLoadFile(void* buffer, int capacity, const char* name);
// The engine's archive as a file source for loaders (backgrounds, the field); every load goes
// through the engine's lock and fails while no engine is up. It lives as long as the program.
IFileSource& qivFileSource();

// A sound effect from an archive WAV file; a missing file gives a silent handle.
int qivCreateSound(const char* name);
// Loads a music file (Ogg Vorbis) into a music handle such as "BGM"; it loops when played.
void qivLoad(int handle, const char* name);
void qivPlay(int handle);
void qivStop(int handle);
// -100 left .. 100 right; it stays for later plays.
void qivSetPan(int handle, int pan);
// 0..100, the settings' volume scale.
void qivSetVolume(int handle, int volume);
