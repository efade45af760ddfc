// What the machine asks of every script-driven object. The play field's bullets and player
// implement it; the machine never owns or deletes a host.
#pragma once

#include "core/fixed.h"

namespace Rindel {
class IController;
}

class IScriptHost {
public:
    // Keep the controller and hand it back from controller() until the next call; null detaches.
    virtual void setController(Rindel::IController* controller) = 0;
    virtual Rindel::IController* controller() const = 0;
    // NEW on this object: make a child of object type `option`; null when none can be made.
    virtual IScriptHost* createChild(int option) = 0;
    // Native number `index` (0..55) with its argument words, first argument first. The machine
    // has checked the argument count against the natives table.
    virtual Fixed callNative(int index, const Fixed* args) = 0;
    // A script frame opens on this object (a thread's root frame or a CALL).
    virtual void onCall() = 0;
    // A frame of this object returns by RET.
    virtual void onReturn() = 0;
    virtual bool isGone() const = 0;

protected:
    ~IScriptHost() = default;  // never deleted through this interface
};
