// The script machine of one play field: one loaded image, a fixed pool of threads and
// controllers made at construction, and the handle table for object words.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/fixed_math.h"
#include "script/controller.h"
#include "script/decoded_code.h"
#include "script/host_table.h"
#include "script/i_machine.h"
#include "script/i_script_host.h"
#include "script/script_image.h"
#include "script/script_thread.h"

namespace Rindel {

class Machine final : public IMachine {
public:
    // A thread step that runs this many instructions without waiting is ended as a fault.
    static constexpr int64_t kDefaultStepBudget = 10'000'000;
    // One update stops stepping threads once this many instructions ran in it, so a chain of
    // tasks that start each other and end cannot hold the frame forever. The next update begins
    // with the first thread it did not step (the running list turns to lead with it), so a
    // heavy thread ahead cannot starve the ones behind it.
    static constexpr int64_t kDefaultUpdateBudget = 4 * kDefaultStepBudget;

    Machine(int threadCount, int controllerCount);
    ~Machine() override;

    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    void reset() override;
    void update() override;
    bool load(const uint8_t* image, size_t size) override;
    using IMachine::startByIndex;
    using IMachine::startByName;
    bool startByName(IScriptHost* host, const char* name, const Fixed* args, int argCount) override;
    bool startByIndex(IScriptHost* host, int type, const Fixed* args, int argCount) override;
    // startByIndex for a host whose word the caller already has (NEW).
    bool startWithWord(IScriptHost* host, int32_t word, int type, const Fixed* args, int argCount);
    Fixed referenceOf(IScriptHost* host) override;
    IScriptHost* hostOf(Fixed word) const override { return hosts_.find(word.raw); }
    void forgetHost(IScriptHost* host) override { hosts_.forget(host); }

    // Used by threads and controllers.
    const ScriptImage& image() const { return image_; }
    const DecodedCode& decoded() const { return decoded_; }
    const BulletTypeRecord& bulletType(int i) const { return types_[static_cast<size_t>(i)]; }
    const FuncEntry& funcEntry(int i) const { return funcs_[static_cast<size_t>(i)]; }
    // Never null: an unknown or stale word gives a host that is gone and answers 0.
    IScriptHost* resolve(int32_t word) const {
        IScriptHost* h = hosts_.find(word);
        return h != nullptr ? h : nullHost_;
    }
    // Start function f on the object a word names; false without an image, for a bad index or
    // with no idle thread.
    bool spawnThread(int32_t hostWord, int func, const Fixed* args, int argCount,
                     bool runAfterGone);
    void releaseController(Controller* c);
    void noteFault(ScriptFault f);
    int64_t stepBudget() const { return stepBudget_; }
    void chargeInstructions(int64_t n) { updateSpent_ += n; }
    // Bumped by every reset: a thread whose native reset the machine stops at once.
    uint32_t epoch() const { return epoch_; }

    // Tuning and inspection (tests, fuzzing, the debug log).
    void setBudgets(int64_t perStep, int64_t perUpdate);
    // Superinstructions on (the default) or off, from the next load on; both forms run alike.
    void setFused(bool on) { fused_ = on; }
    ImageError lastLoadError() const { return loadError_; }
    bool isLoaded() const { return image_.isOpen(); }
    int threadCount() const { return static_cast<int>(threads_.size()); }
    int controllerCount() const { return static_cast<int>(controllers_.size()); }
    int runningCount() const { return runningCount_; }
    int idleCount() const { return idle_.size(); }
    int freeControllerCount() const { return free_.size(); }
    uint64_t faultCount() const override { return faults_; }
    ScriptFault lastFault() const { return lastFault_; }
    // Starts refused because a pool or the handle table was empty.
    uint64_t refusedCount() const override { return refused_; }
    // Running threads in list order: start order, turned to lead with the first thread an
    // update left unstepped when its budget ran out.
    void forEachRunning(const std::function<void(const ScriptThread&)>& fn) const;

private:
    friend class ScriptThread;  // a pass of updates runs in the byte-code loop

    // A fixed-capacity first-in first-out ring, allocated once.
    template <typename T>
    class Ring {
    public:
        void init(size_t capacity) {
            items_.assign(capacity, nullptr);
            head_ = count_ = 0;
        }
        bool empty() const { return count_ == 0; }
        int size() const { return static_cast<int>(count_); }
        void clear() { head_ = count_ = 0; }
        T* front() const { return items_[head_]; }
        T* back() const { return items_[wrap(head_ + count_ - 1)]; }
        void popBack() { --count_; }
        void popFront() {
            head_ = wrap(head_ + 1);
            --count_;
        }
        bool pushBack(T* item) {
            if (count_ == items_.size()) return false;
            items_[wrap(head_ + count_)] = item;
            ++count_;
            return true;
        }

    private:
        // i < 2 * capacity here: a compare, where a remainder would cost a division
        size_t wrap(size_t i) const { return i < items_.size() ? i : i - items_.size(); }

        std::vector<T*> items_;
        size_t head_ = 0;
        size_t count_ = 0;
    };

    void linkRunning(ScriptThread* t);
    void rotateRunningTo(ScriptThread* t);
    void unlinkRunning(ScriptThread* t);

    ScriptImage image_;
    DecodedCode decoded_;
    std::vector<BulletTypeRecord> types_;
    std::vector<FuncEntry> funcs_;
    std::map<std::string, int, std::less<>> names_;

    std::vector<ScriptThread> threads_;  // one block, never reallocated after construction
    ScriptThread* runHead_ = nullptr;
    ScriptThread* runTail_ = nullptr;
    ScriptThread* resume_ = nullptr;  // the first thread the last update did not step
    int runningCount_ = 0;
    // Idle threads are reused last in first out: a thread keeps nothing from its last life, so
    // which one runs is invisible, and the one that ended last is the one still in the cache.
    Ring<ScriptThread> idle_;
    std::vector<std::unique_ptr<Controller>> controllers_;
    Ring<Controller> free_;
    HostTable hosts_;
    IScriptHost* nullHost_;

    bool fused_ = true;
    int64_t stepBudget_ = kDefaultStepBudget;
    int64_t updateBudget_ = kDefaultUpdateBudget;
    int64_t updateSpent_ = 0;
    uint32_t epoch_ = 0;
    ImageError loadError_ = ImageError::NullImage;
    uint64_t faults_ = 0;
    ScriptFault lastFault_ = ScriptFault::None;
    uint64_t refused_ = 0;
};

inline void Machine::unlinkRunning(ScriptThread* t) {
    if (t->prev_ != nullptr) {
        t->prev_->next_ = t->next_;
    } else {
        runHead_ = t->next_;
    }
    if (t->next_ != nullptr) {
        t->next_->prev_ = t->prev_;
    } else {
        runTail_ = t->prev_;
    }
    t->prev_ = t->next_ = nullptr;
    --runningCount_;
}

}  // namespace Rindel
