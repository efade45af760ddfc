// Mesa and the SDL video back ends keep allocations past their own unload, where the leak checker
// can no longer tell them from ours: calls that load or tear down those libraries run inside
// this scope. Outside sanitizer builds it is empty.
#pragma once

#if defined(VELKO_SANITIZE)
#include <sanitizer/lsan_interface.h>

class SystemAllocScope {
public:
    SystemAllocScope() { __lsan_disable(); }
    ~SystemAllocScope() { __lsan_enable(); }
    SystemAllocScope(const SystemAllocScope&) = delete;
    SystemAllocScope& operator=(const SystemAllocScope&) = delete;
};
#else
class SystemAllocScope {
public:
    SystemAllocScope() {}
    ~SystemAllocScope() {}  // user-provided, so a scope variable is not "unused"
    SystemAllocScope(const SystemAllocScope&) = delete;
    SystemAllocScope& operator=(const SystemAllocScope&) = delete;
};
#endif
