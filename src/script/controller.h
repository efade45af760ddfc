// One object's member words, lent by the machine for as long as the object carries a script.
#pragma once

#include <array>
#include <cstdint>

#include "script/i_controller.h"
#include "script/i_script_host.h"
#include "script/script_image.h"
#include "script/zero_words.h"

namespace Rindel {

class Machine;

// Aligned so the object's first line holds its table pointer and the first member words.
class alignas(64) Controller final : public IController {
public:
    explicit Controller(Machine* machine) : machine_(machine) {}
    ~Controller() = default;

    Controller(const Controller&) = delete;
    Controller& operator=(const Controller&) = delete;

    // Zero all 64 words, copy the type's initial words, then hand this to the host.
    void attach(const BulletTypeRecord* record, const uint8_t* image, IScriptHost* host,
                int32_t hostWord) {
        record_ = record;
        host_ = host;
        hostWord_ = hostWord;
        lent_ = true;
        zeroWords(vars_);
        // The image was checked at load: the initial words lie inside it.
        const uint8_t* src = image + record->varInitOffset;
        for (int32_t i = 0; i < record->varCount; ++i) {
            vars_[static_cast<size_t>(i)] = Fixed::fromRaw(readS32(src + 4 * i));
        }
        host->setController(this);
    }

    void finish() override;
    void release() override;
    Fixed* varSlot(int i) override { return &vars_[static_cast<size_t>(i)]; }

    IScriptHost* host() const { return host_; }
    const BulletTypeRecord* record() const { return record_; }
    bool isLent() const { return lent_; }
    // Taken back by a reset: a later release or finish from a stale holder does nothing.
    void revoke() { lent_ = false; }

private:
    Machine* machine_;
    IScriptHost* host_ = nullptr;
    const BulletTypeRecord* record_ = nullptr;
    std::array<Fixed, kMemberWords> vars_{};
    int32_t hostWord_ = 0;
    bool lent_ = false;
};

}  // namespace Rindel
