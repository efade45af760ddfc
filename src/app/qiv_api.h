// The engine calls the application object makes, behind one interface so that tests can watch
// the order of start-up, resets and shut-down. QivLibrary is the real engine layer over an engine
// object the composition root owns.
#pragma once

#include <cstdint>

#include "qiv/engine.h"
#include "qiv/qiv.h"

class RenderDevice;

// Objects of the engine are reached by int handles: getVar and createSound give them, and the
// calls with a handle parameter take them. Velko looks its own handles up once in init and keeps
// them for the whole run.
class QivApi {
public:
    virtual ~QivApi() = default;

    // On false Velko::init throws a GameError. Velko marks the engine as started before this call,
    // so uninit may follow a failed init.
    virtual bool init(void* window, RenderDevice* device, int flags, const char* archive) = 0;
    virtual void uninit() = 0;
    // First half of a device reset: Velko calls it while the scene's and the shared textures still
    // exist.
    virtual void reset() = 0;
    // Second half, called last, when the device has been reset and the shared textures and the
    // scene's resources are back.
    virtual void restore() = 0;
    virtual void change(const char* name) = 0;
    virtual bool update(const QivInput* input) = 0;  // null: no input words
    virtual void draw() = 0;
    // Looks an object or variable up by name, such as "BGM" or "txtHint1".
    virtual int getVar(const char* name) = 0;
    virtual void setInt(int handle, int value) = 0;
    virtual void setVisible(int handle, bool visible) = 0;
    virtual void setAlpha(int handle, int alpha) = 0;
    virtual void clearText(int handle) = 0;
    // Velko calls clearText before this when the new text is to replace the old one.
    virtual void putText(int handle, const char* text) = 0;
    virtual void updateObject(int handle) = 0;
    // Callers use the result as the number of bytes read: Velko compares it with the table size
    // for bullet.dat and passes it on as the size of PNG data.
    virtual int loadFile(void* buffer, int capacity, const char* name) = 0;
    virtual int createSound(const char* name) = 0;
    // Velko uses this to put a track on the BGM handle; playing it is a separate call.
    virtual void load(int handle, const char* name) = 0;
    virtual void play(int handle) = 0;
    virtual void stop(int handle) = 0;
    virtual void setPan(int handle, int pan) = 0;
    virtual void setVolume(int handle, int volume) = 0;
    // What the game scene's dialogues and portraits read and move.
    virtual int getInt(int handle) = 0;
    virtual void setStr(int handle, const char* text) = 0;
    virtual bool getVisible(int handle) = 0;
    virtual void setPos(int handle, int x, int y) = 0;
    virtual int getPosX(int handle) = 0;
    virtual int getPosY(int handle) = 0;
    virtual uint32_t getColor(int handle) = 0;
    virtual bool isWritingText(int handle) = 0;
};

// Forwards each call unchanged and adds no state. Destroying it does not shut the engine down, so
// uninit has to be called for that. files() is not part of QivApi and needs the concrete type.
class QivLibrary final : public QivApi {
public:
    // The engine must outlive the object.
    explicit QivLibrary(QivEngine& engine) : engine_(engine) {}

    bool init(void* window, RenderDevice* device, int flags, const char* archive) override {
        return engine_.init(window, device, flags, archive);
    }
    void uninit() override { engine_.uninit(); }
    void reset() override { engine_.reset(); }
    void restore() override { engine_.restore(); }
    void change(const char* name) override { engine_.change(name); }
    // A null input is passed on as null, not replaced by an empty QivInput.
    bool update(const QivInput* input) override { return engine_.update(input); }
    void draw() override { engine_.draw(); }
    int getVar(const char* name) override { return engine_.getVar(name); }
    void setInt(int handle, int value) override { engine_.setInt(handle, value); }
    void setVisible(int handle, bool visible) override { engine_.setVisible(handle, visible); }
    void setAlpha(int handle, int alpha) override { engine_.setAlpha(handle, alpha); }
    void clearText(int handle) override { engine_.clearText(handle); }
    void putText(int handle, const char* text) override { engine_.putText(handle, text); }
    void updateObject(int handle) override { engine_.updateObject(handle); }
    int loadFile(void* buffer, int capacity, const char* name) override {
        return engine_.loadFile(buffer, capacity, name);
    }
    int createSound(const char* name) override { return engine_.createSound(name); }
    void load(int handle, const char* name) override { engine_.load(handle, name); }
    void play(int handle) override { engine_.play(handle); }
    void stop(int handle) override { engine_.stop(handle); }
    void setPan(int handle, int pan) override { engine_.setPan(handle, pan); }
    void setVolume(int handle, int volume) override { engine_.setVolume(handle, volume); }
    int getInt(int handle) override { return engine_.getInt(handle); }
    void setStr(int handle, const char* text) override { engine_.setStr(handle, text); }
    bool getVisible(int handle) override { return engine_.getVisible(handle); }
    void setPos(int handle, int x, int y) override { engine_.setPos(handle, x, y); }
    int getPosX(int handle) override { return engine_.getPosX(handle); }
    int getPosY(int handle) override { return engine_.getPosY(handle); }
    uint32_t getColor(int handle) override { return engine_.getColor(handle); }
    bool isWritingText(int handle) override { return engine_.isWritingText(handle); }
    // The engine's archive, for the loaders of scenes, fields and backgrounds.
    IFileSource& files() { return engine_.files(); }

private:
    // Borrowed, not owned. Being a reference, it ties the object to one engine for life.
    QivEngine& engine_;
};
