// What the game scene asks of the engine layer besides the portraits' reads: the layout changes,
// the dialogue step with its advance and skip words, the flow variable and the layer draw.
#pragma once

#include "qiv/qiv.h"
#include "scenes/portrait.h"

class GameQiv : public DialogueObjects {
public:
    virtual void change(const char* name) = 0;
    // One engine frame; false once the layout has ended.
    virtual bool update(const QivInput* input) = 0;
    virtual void setInt(int handle, int value) = 0;
    virtual void draw() = 0;
};
