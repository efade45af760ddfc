// The part every recording script host of the tests shares: a name, the log of a family of
// hosts, the controller the machine hands over, and whether the object is gone. A test's host
// derives from it and writes its own lines for the calls it watches.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "script/i_controller.h"
#include "script/i_script_host.h"

namespace testsupport {

class RecordingScriptHost : public IScriptHost {
public:
    using Log = std::vector<std::string>;

    RecordingScriptHost(std::string name, Log* log) : name_(std::move(name)), log_(log) {}

    void setController(Rindel::IController* c) override { controller_ = c; }
    Rindel::IController* controller() const override { return controller_; }
    bool isGone() const override { return gone; }

    const std::string& name() const { return name_; }

    bool gone = false;

protected:
    ~RecordingScriptHost() = default;  // the machine never deletes a host

    void record(std::string line) { log_->push_back(std::move(line)); }
    Log* log() const { return log_; }
    // A child's name: this host's, a dot and the child's index.
    std::string childName(size_t index) const { return name_ + "." + std::to_string(index); }

private:
    std::string name_;
    Log* log_;
    Rindel::IController* controller_ = nullptr;
};

}  // namespace testsupport
