#include "script/controller.h"

#include "script/i_script_host.h"
#include "script/machine.h"
#include "script/zero_words.h"

namespace Rindel {

void Controller::attach(const BulletTypeRecord* record, const uint8_t* image, IScriptHost* host,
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

void Controller::finish() {
    if (!lent_ || record_->finalFunc < 0) return;
    machine_->spawnThread(hostWord_, record_->finalFunc, nullptr, 0, true);
}

void Controller::release() {
    if (!lent_) return;
    lent_ = false;
    host_->setController(nullptr);
    machine_->releaseController(this);
}

}  // namespace Rindel
