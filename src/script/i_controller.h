// The script state lent to one object: its 64 member words and its Final.
#pragma once

#include "core/fixed.h"

namespace Rindel {

class IController {
public:
    // Start the type's Final on the object (even though it is gone); nothing without one.
    virtual void finish() = 0;
    // Detach from the object and return to the machine's free list.
    virtual void release() = 0;
    // Member word i (0..63).
    virtual Fixed* varSlot(int i) = 0;

protected:
    ~IController() = default;  // the machine destroys its controllers itself
};

}  // namespace Rindel
