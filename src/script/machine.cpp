/*
 * Sets up fixed pools of threads and controllers, loads one script image at a time, and starts and
 * steps the threads that run its functions. A successful load fills the tables by which a start
 * finds its type, entry instruction and parameter count. Starts by name or index narrow down to
 * startChild, which takes from both pools, and update steps the running list. Every load begins
 * with reset, so nothing from the previous image survives it.
 */
#include "script/machine.h"

#include <algorithm>

#include "script/i_script_host.h"

namespace Rindel {

namespace {

// What an unknown or stale word names: gone at once, no members, every native 0.
class NullHost final : public IScriptHost {
public:
    // Keeps nothing, so one shared instance can stand in for any number of dead words.
    void setController(IController*) override {}
    IController* controller() const override { return nullptr; }
    IScriptHost* createChild(int) override { return nullptr; }
    Fixed callNative(int, const Fixed*) override { return Fixed{}; }
    void onCall() override {}
    void onReturn() override {}
    bool isGone() const override { return true; }
};

NullHost gNullHost;

}  // namespace

std::unique_ptr<IMachine> createMachine(int threadCount, int controllerCount) {
    return std::make_unique<Machine>(threadCount, controllerCount);
}

// The table gets a slot per thread and controller together, so 4096 of each ask for 8192. The raw
// counts are clamped here because the initializer runs before the body.
Machine::Machine(int threadCount, int controllerCount)
    : hosts_(std::max(threadCount, 0) + std::max(controllerCount, 0)), nullHost_(&gNullHost) {
    threadCount = std::max(threadCount, 0);
    controllerCount = std::max(controllerCount, 0);
    // idle_ and the running list hold addresses of these elements, so the vector must not
    // reallocate while it grows.
    threads_.reserve(static_cast<size_t>(threadCount));
    idle_.init(static_cast<size_t>(std::max(threadCount, 1)));
    for (int i = 0; i < threadCount; ++i) threads_.emplace_back(this);
    // taken from the back: the first start gets the first thread
    for (auto it = threads_.rbegin(); it != threads_.rend(); ++it) idle_.pushBack(&*it);
    controllers_.reserve(static_cast<size_t>(controllerCount));
    free_.init(static_cast<size_t>(std::max(controllerCount, 1)));
    // The reset inside load puts these into free_; startByIndex refuses until an image is open.
    for (int i = 0; i < controllerCount; ++i) {
        controllers_.push_back(std::make_unique<Controller>(this));
    }
}

Machine::~Machine() { reset(); }

void Machine::reset() {
    // A start that is inside a host's setController compares this number afterwards and gives up
    // if it changed.
    ++epoch_;
    image_.close();
    decoded_.clear();
    types_.clear();
    funcs_.clear();
    starts_.clear();
    names_.clear();
    // The handle table is left alone, so words given out earlier still name their hosts after a
    // reset.
    for (ScriptThread* t = runHead_; t != nullptr;) {
        ScriptThread* next = t->next_;
        t->prev_ = t->next_ = nullptr;
        t->at_ = nullptr;
        idle_.pushBack(t);
        t = next;
    }
    runHead_ = runTail_ = resume_ = nullptr;
    runningCount_ = 0;
    // Emptied first because the loop adds all controllers, including those that were already free.
    free_.clear();
    for (auto& c : controllers_) {
        c->revoke();
        free_.pushBack(c.get());
    }
}

bool Machine::load(const uint8_t* image, size_t size) {
    reset();
    loadError_ = image_.open(image, size);
    if (loadError_ != ImageError::None) return false;
    types_.resize(static_cast<size_t>(image_.typeCount()));
    for (int i = 0; i < image_.typeCount(); ++i) {
        types_[static_cast<size_t>(i)] = image_.typeRecord(i);
        // emplace keeps the first of two records with the same name
        names_.emplace(std::string(types_[static_cast<size_t>(i)].nameView()), i);
    }
    funcs_.resize(static_cast<size_t>(image_.funcCount()));
    for (int i = 0; i < image_.funcCount(); ++i) {
        funcs_[static_cast<size_t>(i)] = image_.funcEntry(i);
    }
    // Needs funcs_ and types_ filled, and must precede starts_, whose entries point into the
    // decoded instructions.
    decoded_.build(image_, funcs_, types_, fused_);
    starts_.resize(funcs_.size());
    for (size_t i = 0; i < funcs_.size(); ++i) {
        const FuncEntry& f = funcs_[i];
        starts_[i] = {f.codeOffset == 0 ? nullptr : decoded_.ops() + decoded_.entryOf(f.codeOffset),
                      f.paramCount};
    }
    return true;
}

bool Machine::startByName(IScriptHost* host, const char* name, const Fixed* args, int argCount) {
    if (name == nullptr) return false;
    const auto it = names_.find(std::string_view(name));
    if (it == names_.end()) return false;
    IMachine& self = *this;
    return self.startByIndex(host, it->second, args, argCount);
}

bool Machine::startByIndex(IScriptHost* host, int type, const Fixed* args, int argCount) {
    // Checked before handleOf, so a bad start does not register the host and use up a slot.
    if (!image_.isOpen() || type <= 0 || type >= image_.typeCount() || host == nullptr) {
        return false;
    }
    return startWithWord(host, hosts_.handleOf(host), type, args, argCount);
}

bool Machine::startWithWord(IScriptHost* host, int32_t word, int type, const Fixed* args,
                            int argCount) {
    if (!image_.isOpen() || type <= 0 || type >= image_.typeCount() || host == nullptr) {
        return false;
    }
    // Word 0 means the handle table was full, which counts as a refusal; the bad arguments above
    // do not.
    if (word == 0) {
        ++refused_;
        return false;
    }
    return startChild(host, word, type, args, argCount);
}

Fixed Machine::referenceOf(IScriptHost* host) { return Fixed::fromRaw(hosts_.handleOf(host)); }

void Machine::noteFault(ScriptFault f) {
    ++faults_;
    lastFault_ = f;
}

void Machine::setBudgets(int64_t perStep, int64_t perUpdate) {
    stepBudget_ = std::max<int64_t>(perStep, 1);
    updateBudget_ = std::max<int64_t>(perUpdate, 1);
}

// With A B C D running and t at C, the list becomes C D A B. t must be on the list.
void Machine::rotateRunningTo(ScriptThread* t) {
    if (t == runHead_) return;
    // the threads ahead of t go, in their order, behind the tail
    runTail_->next_ = runHead_;
    runHead_->prev_ = runTail_;
    runTail_ = t->prev_;
    runTail_->next_ = nullptr;
    t->prev_ = nullptr;
    runHead_ = t;
}

void Machine::update() {
    updateSpent_ = 0;
    // Only threads the last update stepped can have ended since, so resume_ is still running.
    if (resume_ != nullptr) rotateRunningTo(resume_);
    // Cleared before the pass, so a thread left from the last update is not led with twice.
    resume_ = nullptr;
    if (runHead_ != nullptr) ScriptThread::stepAll(*this, runHead_);
}

void Machine::forEachRunning(const std::function<void(const ScriptThread&)>& fn) const {
    for (const ScriptThread* t = runHead_; t != nullptr; t = t->next_) fn(*t);
}

}  // namespace Rindel
