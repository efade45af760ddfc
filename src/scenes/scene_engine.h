// What the scenes call of the engine layer beyond the application's hint lines and music: the
// layouts, their variables and objects, drawing and the archive's files. SceneFactory hands the
// program's engine to the scenes it builds; tests give a fake.
#pragma once

#include <cstdint>

#include "qiv/engine.h"
#include "scenes/portrait.h"

class SceneEngine : public DialogueObjects {
public:
    virtual void change(const char* layout) = 0;
    virtual void draw() = 0;
    virtual void setInt(int handle, int value) = 0;
    virtual void setStr(int handle, const char* text) = 0;
    virtual void setVisible(int handle, bool visible) = 0;
    virtual void setAlpha(int handle, int alpha) = 0;
    // The whole archive file into buffer; 0 for a missing file or one larger than capacity.
    virtual int loadFile(void* buffer, int capacity, const char* name) = 0;
};

// The engine object of the program as the scenes see it.
class QivSceneEngine final : public SceneEngine {
public:
    explicit QivSceneEngine(QivEngine& engine) : e(engine) {}

    int getVar(const char* name) override { return e.getVar(name); }
    int getPosX(int handle) override { return e.getPosX(handle); }
    int getPosY(int handle) override { return e.getPosY(handle); }
    void setPos(int handle, int x, int y) override { e.setPos(handle, x, y); }
    bool getVisible(int handle) override { return e.getVisible(handle); }
    uint32_t getColor(int handle) override { return e.getColor(handle); }
    int getInt(int handle) override { return e.getInt(handle); }
    bool isWritingText(int handle) override { return e.isWritingText(handle); }
    void change(const char* layout) override { e.change(layout); }
    void draw() override { e.draw(); }
    void setInt(int handle, int value) override { e.setInt(handle, value); }
    void setStr(int handle, const char* text) override { e.setStr(handle, text); }
    void setVisible(int handle, bool visible) override { e.setVisible(handle, visible); }
    void setAlpha(int handle, int alpha) override { e.setAlpha(handle, alpha); }
    int loadFile(void* buffer, int capacity, const char* name) override {
        return e.loadFile(buffer, capacity, name);
    }

private:
    QivEngine& e;
};
