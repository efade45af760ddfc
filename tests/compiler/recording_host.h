// A recording script host for round trips of compiled programs.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/fixed.h"
#include "script/i_controller.h"
#include "script/i_script_host.h"
#include "script/natives.h"
#include "support/recording_script_host.h"

namespace compiler_test {

using Rindel::Native;

// A field object reduced to a position and a log of the natives it was asked for. x is kept in
// screen coordinates; like the game's objects it mirrors x for side 1.
class RecordingHost final : public testsupport::RecordingScriptHost {
public:
    RecordingHost(std::string name, int side, std::vector<std::string>* log)
        : RecordingScriptHost(std::move(name), log), side_(side) {}

    IScriptHost* createChild(int row) override {
        children.push_back(
            std::make_unique<RecordingHost>(childName(children.size()), side_, log()));
        children.back()->option = row;
        children.back()->x = x;
        return children.back().get();
    }
    Fixed callNative(int index, const Fixed* args) override {
        const int argc = Rindel::nativeArgCount(index);
        std::string line =
            name() + " " + std::string(Rindel::kNativeTable[static_cast<size_t>(index)].name) + "(";
        for (int i = 0; i < argc; ++i) {
            if (i > 0) line += ',';
            line += std::to_string(args[i].raw);
        }
        if (index != static_cast<int>(Native::GetX)) record(line + ")");
        switch (static_cast<Native>(index)) {
            case Native::GetX:
                return Fixed::fromRaw(side_ == 1 ? fxm::sub(640 * 1024, x) : x);
            case Native::MoveTo:
                if (args[0].toInt() == 0)
                    x = side_ == 1 ? fxm::sub(640 * 1024, args[1].raw) : args[1].raw;
                return Fixed::fromInt(args[0].toInt());
            case Native::Shoot:
                return args[2];
            default:
                return Fixed{};
        }
    }
    void onCall() override {}
    void onReturn() override {}

    int option = -1;
    int32_t x = 0;
    std::vector<std::unique_ptr<RecordingHost>> children;

private:
    int side_;
};

}  // namespace compiler_test
