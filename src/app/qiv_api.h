// The engine calls the application object makes, behind one interface so that tests can watch
// the order of start-up, resets and shut-down. qivLibrary() is the real engine layer.
#pragma once

#include "qiv/qiv.h"

class RenderDevice;

class QivApi {
public:
    virtual ~QivApi() = default;

    virtual bool init(void* window, RenderDevice* device, int flags, const char* archive) = 0;
    virtual void uninit() = 0;
    virtual void reset() = 0;
    virtual void restore() = 0;
    virtual void change(const char* name) = 0;
    virtual bool update(const QivInput* input) = 0;
    virtual int getVar(const char* name) = 0;
    virtual void setInt(int handle, int value) = 0;
    virtual void setVisible(int handle, bool visible) = 0;
    virtual void setAlpha(int handle, int alpha) = 0;
    virtual void clearText(int handle) = 0;
    virtual void putText(int handle, const char* text) = 0;
    virtual void updateObject(int handle) = 0;
    virtual int loadFile(void* buffer, int capacity, const char* name) = 0;
    virtual int createSound(const char* name) = 0;
    virtual void load(int handle, const char* name) = 0;
    virtual void play(int handle) = 0;
    virtual void stop(int handle) = 0;
    virtual void setPan(int handle, int pan) = 0;
    virtual void setVolume(int handle, int volume) = 0;
};

QivApi& qivLibrary();
