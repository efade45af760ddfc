// A parsed layout: rules checked every frame and a timeline of steps.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qiv {

enum class StepOp : uint8_t {
    Set,        // target int or string variable = number or text
    Show,       // target visible
    Hide,       // target hidden
    Alpha,      // target alpha = a
    Fade,       // target alpha towards a over b frames
    Pos,        // target position (a, b)
    Move,       // target position towards (a, b) over c frames
    Color,      // target colour a (0xRRGGBB)
    Clear,      // target text emptied
    Text,       // target text replaced by text, then typed out (blocks while typing)
    Add,        // text appended to target, typed out (blocks while typing)
    Key,        // waits for a fresh advance press
    Wait,       // waits a frames
    Skip,       // where the skip input jumps to
    Music,      // loads text into the "BGM" handle and plays it
    StopMusic,  // stops "BGM"
    Hold,       // never ends
    End,        // the layout has ended
};

struct Step {
    StepOp op = StepOp::End;
    int target = 0;
    int a = 0;
    int b = 0;
    int c = 0;
    bool hasText = false;  // Set: text rather than number
    std::string text;      // may hold ${name} references to variables
    int line = 0;
};

// Runs its steps (instant ones only) in every frame that starts with variable == value.
struct Rule {
    int variable = 0;
    int value = 0;
    std::vector<Step> steps;
};

struct Layout {
    std::string name;
    std::vector<Rule> rules;
    std::vector<Step> steps;
};

}  // namespace qiv
