// What the loading loop needs from the application while a job runs on the worker.
#pragma once

// The application implements it over its window, wipe, device and frame pacing. Nothing here may
// touch the scene, the input or the files: the worker owns those until it is idle.
class LoadScreen {
public:
    enum class Message { None, Handled, Quit };

    virtual ~LoadScreen() = default;

    // Handles one waiting window message, if any. A quit is left queued for the frame loop.
    virtual Message pumpMessage() = 0;
    // Starts the wipe's covering (true) or uncovering (false) half.
    virtual void startWipe(bool covering) = 0;
    virtual bool isWipeFinished() = 0;
    // One frame of the wipe: resume it, then draw it over the last image (begin and end scene).
    virtual void drawWipe() = 0;
    // Waits for the next frame slot by the timer (no skipping, even when inactive).
    virtual void waitFrame() = 0;
    // Shows the frame. A lost device is only noted here: resetting waits until the worker is idle.
    virtual void present() = 0;
};
