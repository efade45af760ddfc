// The engine layer as an object: one archive, one set of variables and objects, one layout
// player, its sounds and its text raster. The application owns one; the qiv… functions of
// qiv/qiv.h are the same calls on a program-wide engine, for tools and tests. Every call may
// come from the main thread or from the worker during a load; calls are serialised inside.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "qiv/qiv_canvas.h"
#include "qiv/sound_bank.h"

class IFileSource;
class RenderDevice;
struct QivInput;

namespace qiv {
class LoadedEngine;
struct Entry;
}  // namespace qiv

class QivEngine {
public:
    QivEngine();
    ~QivEngine();
    QivEngine(const QivEngine&) = delete;
    QivEngine& operator=(const QivEngine&) = delete;

    // The calls of qiv/qiv.h, one for one (qivInit is init, qivGetVar getVar, ...).
    bool init(void* window, RenderDevice* device, int flags, const char* archive);
    bool initCanvas(QivCanvas* canvas, const char* archive);
    void uninit();
    void reset();
    void restore();
    void change(const char* name);
    bool update(const QivInput* input);
    void draw();
    int getVar(const char* name);
    int getInt(int handle);
    void setInt(int handle, int value);
    void setStr(int handle, const char* text);
    void setVisible(int handle, bool visible);
    bool getVisible(int handle);
    void setAlpha(int handle, int alpha);
    void setPos(int handle, int x, int y);
    int getPosX(int handle);
    int getPosY(int handle);
    uint32_t getColor(int handle);
    bool isWritingText(int handle);
    void clearText(int handle);
    void putText(int handle, const char* text);
    void updateObject(int handle);
    int loadFile(void* buffer, int capacity, const char* name);
    // The archive as a file source; loads fail while the engine is not up.
    IFileSource& files() { return *files_; }
    int createSound(const char* name);
    void load(int handle, const char* name);
    void play(int handle);
    void stop(int handle);
    void setPan(int handle, int pan);
    void setVolume(int handle, int volume);
    std::string lastError();
    qiv::SoundInfo soundInfo(int handle);
    bool audioOpen();

private:
    class Files;

    bool start(std::unique_ptr<QivCanvas> owned, QivCanvas* canvas, const char* archive);
    qiv::Entry* entryOf(int handle);
    qiv::Entry* objectOf(int handle);
    qiv::Entry* soundOf(int handle);

    std::mutex engineMutex;
    std::unique_ptr<qiv::LoadedEngine> engine;
    std::string startError;  // why the last start failed, while there is no engine
    std::unique_ptr<IFileSource> files_;
};

// The program-wide engine behind the qiv… functions.
QivEngine& qivDefaultEngine();
