/*
 * Ends a script's hold on its object: finish starts the final function while the words are lent,
 * release stops both afterwards.
 */
#include "script/controller.h"

#include "script/i_script_host.h"
#include "script/machine.h"

namespace Rindel {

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
