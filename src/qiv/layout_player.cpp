/*
 * Steps a parsed layout through frames as a small state machine. Each update turns the advance
 * button into a one-frame press, runs the rules whose variable matches, honours a skip, then runs
 * steps until one blocks. Every step goes through runStep once for its effect and then through
 * blocks, which is asked again each frame until it lets go. The position, the entered flag and the
 * wait counter carry that state from frame to frame, and the table's entries tick last.
 */
#include "qiv/layout_player.h"

#include "qiv/layout_parser.h"

namespace qiv {

// Setting advanceHeld means the button must be seen up in one update before it counts as a press,
// so the click that opened a dialogue cannot also dismiss its first text.
void LayoutPlayer::start(Layout next) {
    layout = std::move(next);
    pc = 0;
    waitLeft = -1;
    entered = false;
    finished = false;
    advanceHeld = true;
}

void LayoutPlayer::stop() {
    layout = Layout{};
    pc = 0;
    waitLeft = -1;
    finished = true;
}

// Applies a step's effect without ever waiting; rules use it too, so a wait or key step inside a
// rule holds nothing up. An unknown target leaves the step without effect.
void LayoutPlayer::runStep(const Step& s, EntryTable& table, MusicPort& music) {
    Entry* e = table.get(s.target);
    switch (s.op) {
        case StepOp::Set:
            if (!e) break;
            if (e->kind == EntryKind::Str)
                e->str = expandText(s.text, table);
            else
                e->value = s.a;
            break;
        case StepOp::Show:
            if (e) e->visible = true;
            break;
        case StepOp::Hide:
            if (e) e->visible = false;
            break;
        case StepOp::Alpha:
            if (e) e->setAlpha(s.a);
            break;
        case StepOp::Fade:
            if (e) e->startFade(s.a, s.b);
            break;
        case StepOp::Pos:
            if (e) e->setPos(s.a, s.b);
            break;
        case StepOp::Move:
            if (e) e->startMove(s.a, s.b, s.c);
            break;
        case StepOp::Color:
            if (e) {
                e->rgb = static_cast<uint32_t>(s.a);
                e->dirty = true;
            }
            break;
        case StepOp::Clear:
            if (e) e->clearText();
            break;
        // Text is a clear followed by Add: the fall-through appends the expanded string to the
        // emptied entry.
        case StepOp::Text:
            if (e) e->clearText();
            [[fallthrough]];
        case StepOp::Add:
            if (e) e->appendText(expandText(s.text, table));
            break;
        case StepOp::Music:
            music.playMusic(s.text);
            break;
        case StepOp::StopMusic:
            music.stopMusic();
            break;
        default:
            break;
    }
}

// A press is used up by the first step that takes it. With Text followed by Key, a press during
// typing completes the text, and Key then still waits for another one.
bool LayoutPlayer::blocks(const Step& s, EntryTable& table, bool& press) {
    switch (s.op) {
        case StepOp::Text:
        case StepOp::Add: {
            Entry* e = table.get(s.target);
            if (!e || !e->isWriting()) return false;
            if (press) {  // the press shows the rest of the text at once
                press = false;
                e->finishTyping();
                return false;
            }
            return true;
        }
        case StepOp::Key:
            if (!press) return true;
            press = false;
            return false;
        case StepOp::Wait:
            // -1 marks a wait not yet begun. A wait of 2 blocks two frames (2 to 1, 1 to 0) and
            // passes on the third, resetting to -1 for the next wait.
            if (waitLeft < 0) waitLeft = s.a;
            if (waitLeft == 0) {
                waitLeft = -1;
                return false;
            }
            --waitLeft;
            return true;
        case StepOp::Hold:
            return true;
        default:
            return false;
    }
}

bool LayoutPlayer::update(const int32_t* input, EntryTable& table, MusicPort& music) {
    const bool advance = input && input[0] != 0;
    const bool skip = input && input[2] != 0;
    bool press = advance && !advanceHeld;
    advanceHeld = advance;

    if (!finished) {
        // Rules are tested afresh every frame, so a matching one repeats its steps for as long as
        // the value holds. A variable changed by a layout step below is seen here on the next
        // frame.
        for (const Rule& rule : layout.rules) {
            const Entry* v = table.get(rule.variable);
            if (!v || v->value != rule.value) continue;
            for (const Step& s : rule.steps) runStep(s, table, music);
        }
        if (skip) {
            // Looks for the nearest Skip marker from the current step on; with none ahead, the
            // skip does nothing.
            for (size_t k = pc; k < layout.steps.size(); ++k) {
                if (layout.steps[k].op != StepOp::Skip) continue;
                // The text being typed when the skip comes is cut short with the rest.
                const Step& cur = layout.steps[pc];
                if (cur.op == StepOp::Text || cur.op == StepOp::Add) {
                    if (Entry* e = table.get(cur.target)) e->finishTyping();
                }
                // The music the skipped stretch would have started still plays: a skip held
                // from the first frame must not leave the rest of the layout silent.
                const Step* tune = nullptr;
                // A step already entered has had its effect, so the search starts behind it. Only
                // the last music step before the marker runs.
                for (size_t m = entered ? pc + 1 : pc; m < k; ++m) {
                    const StepOp op = layout.steps[m].op;
                    if (op == StepOp::Music || op == StepOp::StopMusic) tune = &layout.steps[m];
                }
                if (tune) runStep(*tune, table, music);
                pc = k + 1;
                waitLeft = -1;
                entered = false;
                break;
            }
        }
        // Steps that do not block all run within the same frame.
        while (!finished) {
            if (pc >= layout.steps.size() || layout.steps[pc].op == StepOp::End) {
                finished = true;
                break;
            }
            const Step& s = layout.steps[pc];
            if (!entered) {
                runStep(s, table, music);
                entered = true;
            }
            if (blocks(s, table, press)) break;
            ++pc;
            entered = false;
        }
    }
    // Handles start at 1. Ticking goes on after the layout has ended, so running fades and moves
    // still finish.
    for (int h = 1; h < table.size(); ++h) table.get(h)->tick();
    return !finished;
}

}  // namespace qiv
