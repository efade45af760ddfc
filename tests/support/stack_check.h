// Follows every path through each function of an image and checks that the stack holds the same
// number of words wherever paths meet, and never fewer than the function started with.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "script/opcodes.h"
#include "script/script_image.h"

namespace compiler_test {

// Empty when the image is consistent, else what went wrong first.
inline std::string checkStackDepths(const std::vector<uint8_t>& image) {
    using Rindel::Opcode;
    Rindel::ScriptImage view;
    if (view.open(image.data(), image.size()) != Rindel::ImageError::None) return "image refused";
    const uint8_t* code = image.data();
    const auto size = static_cast<int32_t>(image.size());
    auto params = [&](int f) { return view.funcEntry(f).paramCount; };
    for (int f = 0; f < view.funcCount(); ++f) {
        // A fresh map for each function, since depths count from that function's start. It also
        // marks what has been visited, which is what ends the walk on loops.
        std::map<int32_t, int> depthAt;  // instruction offset -> words above the parameters
        // Starts of paths still to follow, each with the depth on arrival.
        std::vector<std::pair<int32_t, int>> work = {{view.funcEntry(f).codeOffset, 0}};
        while (!work.empty()) {
            auto [at, depth] = work.back();
            work.pop_back();
            for (;;) {
                const auto seen = depthAt.find(at);
                if (seen != depthAt.end()) {
                    // If offset 40 was first reached with 1 word and a jump now arrives with 2,
                    // the message reads "depth 2 and 1 meet at 40". Equal depths end the path, as
                    // everything after it was already queued or walked.
                    if (seen->second != depth) {
                        return "function " + std::to_string(f) + ": depth " +
                               std::to_string(depth) + " and " + std::to_string(seen->second) +
                               " meet at " + std::to_string(at);
                    }
                    break;
                }
                depthAt[at] = depth;
                // Jump targets come from operands, so the offset is tested before the opcode byte
                // is read, and the full length before the operand is.
                if (at < 0 || at >= size) return "code outside the image";
                const Rindel::OpcodeInfo* info = Rindel::findOpcode(code[at]);
                if (info == nullptr || at + info->length > size) return "bad instruction";
                const int16_t operand = info->length >= 3 ? Rindel::readS16(code + at + 1) : 0;
                const int32_t next = at + info->length;
                switch (info->opcode) {
                    case Opcode::Push:
                    case Opcode::Load:
                    case Opcode::LoadI:
                        ++depth;
                        break;
                    case Opcode::Pop:
                    case Opcode::Index:
                    case Opcode::Wait:
                        --depth;
                        break;
                    case Opcode::Drop:
                        depth -= operand;
                        break;
                    case Opcode::CallN:
                        // The signed byte after the 16-bit operand is the net number of words
                        // taken off: 2 lowers the depth by 2, 0xFF (-1) raises it by 1.
                        depth -= static_cast<int8_t>(code[at + 3]);
                        break;
                    case Opcode::Call:
                        // A call to a function with 2 parameters takes 5 words off; a Task with
                        // the same function takes 3.
                        depth -= params(operand) + 3;
                        break;
                    case Opcode::New:
                        // The operand is a type here, not a function; the parameters counted are
                        // those of its action function.
                        depth -= params(view.typeRecord(operand).actionFunc);
                        break;
                    case Opcode::Task:
                        depth -= params(operand) + 1;
                        break;
                    case Opcode::Jz:
                    case Opcode::Jnz:
                        --depth;
                        // The condition is popped whichever way the branch goes, so the target is
                        // queued with the lowered depth. Targets count from the byte after the
                        // opcode: at 100 with operand 20, the path goes on at 121. The
                        // fall-through is followed by this same loop.
                        work.push_back({at + 1 + operand, depth});
                        break;
                    case Opcode::Jmp:
                        break;
                    case Opcode::Ret:
                    case Opcode::Exit:
                        break;
                    default:
                        // Relies on the order of the enum: opcodes from Add to Or take one word
                        // off, the rest count as neutral. A new opcode that moves the stack needs
                        // its own case.
                        if (info->opcode >= Opcode::Add && info->opcode <= Opcode::Or) --depth;
                        break;
                }
                // Tested after the switch, so it also covers a branch target just queued, which
                // has the same depth.
                if (depth < 0) return "function " + std::to_string(f) + " pops below its start";
                // A break inside the switch leaves only the switch, so the end of a path is tested
                // here.
                if (info->opcode == Opcode::Ret || info->opcode == Opcode::Exit) break;
                at = info->opcode == Opcode::Jmp ? at + 1 + operand : next;
            }
        }
    }
    return "";
}

}  // namespace compiler_test
