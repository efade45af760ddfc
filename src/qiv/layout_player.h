// Plays the active layout one frame per update. Timing depends only on the frames and the
// input words, never on a clock, so replays see the same dialogue timing.
#pragma once

#include <cstdint>
#include <string>

#include "qiv/entry_table.h"
#include "qiv/layout.h"

namespace qiv {

// What a layout's music steps reach.
class MusicPort {
public:
    virtual ~MusicPort() = default;
    virtual void playMusic(const std::string& file) = 0;
    virtual void stopMusic() = 0;
};

class LayoutPlayer {
public:
    // Starts a layout from its first step. The input edge state carries over, so a button
    // already held when a dialogue starts is no fresh press.
    void start(Layout next);
    // No layout: every update reports the end.
    void stop();
    // One frame; input is 8 words (0 advance, 2 skip) or null. False once the layout ended.
    bool update(const int32_t* input, EntryTable& table, MusicPort& music);
    bool running() const { return !finished; }
    const std::string& name() const { return layout.name; }

private:
    void runStep(const Step& step, EntryTable& table, MusicPort& music);
    // True when the step still blocks this frame.
    bool blocks(const Step& step, EntryTable& table, bool& press);

    Layout layout;
    size_t pc = 0;
    int waitLeft = -1;
    bool entered = false;  // the step at pc has run its effect
    bool finished = true;
    bool advanceHeld = false;
};

}  // namespace qiv
