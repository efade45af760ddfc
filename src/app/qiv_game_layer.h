// The engine layer as the game scene reaches it: the application's QivApi behind the scene's
// own interface, so that the scene needs nothing of the application.
#pragma once

#include "app/qiv_api.h"
#include "scenes/game_qiv.h"

class QivGameLayer final : public GameQiv {
public:
    explicit QivGameLayer(QivApi& qiv) : qiv_(qiv) {}

    void change(const char* name) override { qiv_.change(name); }
    bool update(const QivInput* input) override { return qiv_.update(input); }
    void setInt(int handle, int value) override { qiv_.setInt(handle, value); }
    void draw() override { qiv_.draw(); }
    int getVar(const char* name) override { return qiv_.getVar(name); }
    int getPosX(int handle) override { return qiv_.getPosX(handle); }
    int getPosY(int handle) override { return qiv_.getPosY(handle); }
    void setPos(int handle, int x, int y) override { qiv_.setPos(handle, x, y); }
    bool getVisible(int handle) override { return qiv_.getVisible(handle); }
    uint32_t getColor(int handle) override { return qiv_.getColor(handle); }
    int getInt(int handle) override { return qiv_.getInt(handle); }
    bool isWritingText(int handle) override { return qiv_.isWritingText(handle); }

private:
    QivApi& qiv_;
};
