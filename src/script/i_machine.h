// The script machine as a play field sees it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/fixed.h"

class IScriptHost;

namespace Rindel {

class IMachine {
public:
    virtual ~IMachine() = default;

    // Forget the image, end every thread, take every controller back; no host is told.
    virtual void reset() = 0;
    // Step every running thread once, in start order; threads started meanwhile run too.
    virtual void update() = 0;
    // Reset, then check and keep the image (it stays in the caller's buffer, unchanged, for as
    // long as the machine runs it). A malformed image stays unloaded: false, and every start
    // fails until a later load succeeds.
    virtual bool load(const uint8_t* image, size_t size) = 0;
    // Start the Action of the named type on the host with `argCount` argument words (fewer
    // than the Action's parameters are padded with 0, more are ignored; args may be null).
    // False for an unknown name, type 0 (std), no image, or no free thread or controller.
    virtual bool startByName(IScriptHost* host, const char* name, const Fixed* args,
                             int argCount) = 0;
    virtual bool startByIndex(IScriptHost* host, int type, const Fixed* args, int argCount) = 0;

    // Object references in script words go through the machine's handle table.
    // The word naming a host (registering it if new); raw 0 for null or a full table.
    virtual Fixed referenceOf(IScriptHost* host) = 0;
    // The host a word names; null for 0, an unknown or a stale word.
    virtual IScriptHost* hostOf(Fixed word) const = 0;
    // A host that is going away: its words turn stale and its threads end at their next step.
    virtual void forgetHost(IScriptHost* host) = 0;

    // For the debug log: threads the machine ended for bad code or a spent budget, and starts
    // refused for want of a thread, a controller or a handle.
    virtual uint64_t faultCount() const = 0;
    virtual uint64_t refusedCount() const = 0;

    bool startByName(IScriptHost* host, const char* name) {
        return startByName(host, name, nullptr, 0);
    }
    bool startByIndex(IScriptHost* host, int type) { return startByIndex(host, type, nullptr, 0); }
};

// The play field makes one with 4096 threads and 4096 controllers.
std::unique_ptr<IMachine> createMachine(int threadCount, int controllerCount);

}  // namespace Rindel
