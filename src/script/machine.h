// The script machine of one play field: one loaded image, a fixed pool of threads and
// controllers made at construction, and the handle table for object words.
#pragma once

#include <bit>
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
    // startWithWord once the image is open, type below its count and host set (NEW, where
    // decoding settled the rest); wordNamesHost when the table gave host that word.
    bool startChild(IScriptHost* host, int32_t word, int type, const Fixed* args, int argCount,
                    bool wordNamesHost = true);
    void releaseController(Controller* c) { free_.pushBack(c); }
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

    // A fixed-capacity first-in first-out ring, allocated once. The storage is rounded up to a
    // power of two so wrapping is a mask; what fits and the order out stay the capacity's own.
    template <typename T>
    class Ring {
    public:
        void init(size_t capacity) {
            items_.assign(std::bit_ceil(capacity), nullptr);
            data_ = items_.data();
            mask_ = items_.size() - 1;
            capacity_ = capacity;
            head_ = count_ = 0;
        }
        bool empty() const { return count_ == 0; }
        int size() const { return static_cast<int>(count_); }
        void clear() { head_ = count_ = 0; }
        T* front() const { return data_[head_]; }
        void popFront() {
            head_ = (head_ + 1) & mask_;
            --count_;
        }
        bool pushBack(T* item) {
            if (count_ == capacity_) return false;
            data_[(head_ + count_) & mask_] = item;
            ++count_;
            return true;
        }

    private:
        std::vector<T*> items_;
        T** data_ = nullptr;
        size_t mask_ = 0;
        size_t capacity_ = 0;
        size_t head_ = 0;
        size_t count_ = 0;
    };

    // A fixed-capacity last-in first-out stack, allocated once.
    template <typename T>
    class Stack {
    public:
        void init(size_t capacity) {
            items_.assign(capacity, nullptr);
            data_ = items_.data();
            capacity_ = capacity;
            count_ = 0;
        }
        bool empty() const { return count_ == 0; }
        int size() const { return static_cast<int>(count_); }
        T* back() const { return data_[count_ - 1]; }
        void popBack() { --count_; }
        bool pushBack(T* item) {
            if (count_ == capacity_) return false;
            data_[count_++] = item;
            return true;
        }

    private:
        std::vector<T*> items_;
        T** data_ = nullptr;
        size_t capacity_ = 0;
        size_t count_ = 0;
    };

    void linkRunning(ScriptThread* t);
    // The idle thread that runs next, set up and linked; the host is not told yet.
    ScriptThread* takeThread(int32_t hostWord, int func, const Fixed* args, int argCount,
                             bool runAfterGone);
    void rotateRunningTo(ScriptThread* t);
    void unlinkRunning(ScriptThread* t);

    ScriptImage image_;
    DecodedCode decoded_;
    std::vector<BulletTypeRecord> types_;
    std::vector<FuncEntry> funcs_;
    // Per function, its first decoded instruction (null for offset 0, the header: a thread sent
    // there has ended, as pc 0 says) and its parameter count.
    struct FuncStart {
        const DecodedOp* entry;
        int paramCount;
    };
    std::vector<FuncStart> starts_;
    std::map<std::string, int, std::less<>> names_;

    std::vector<ScriptThread> threads_;  // one block, never reallocated after construction
    ScriptThread* runHead_ = nullptr;
    ScriptThread* runTail_ = nullptr;
    ScriptThread* resume_ = nullptr;  // the first thread the last update did not step
    int runningCount_ = 0;
    // Idle threads are reused last in first out: a thread keeps nothing from its last life, so
    // which one runs is invisible, and the one that ended last is the one still in the cache.
    Stack<ScriptThread> idle_;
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

inline void Machine::linkRunning(ScriptThread* t) {
    t->prev_ = runTail_;
    t->next_ = nullptr;
    if (runTail_ != nullptr) {
        runTail_->next_ = t;
    } else {
        runHead_ = t;
    }
    runTail_ = t;
    ++runningCount_;
}

inline ScriptThread* Machine::takeThread(int32_t hostWord, int func, const Fixed* args,
                                         int argCount, bool runAfterGone) {
    ScriptThread* t = idle_.back();
    idle_.popBack();
    linkRunning(t);
    const FuncStart& f = starts_[static_cast<size_t>(func)];
    t->start(hostWord, f.entry, f.paramCount, args, argCount, runAfterGone);
    return t;
}

inline bool Machine::spawnThread(int32_t hostWord, int func, const Fixed* args, int argCount,
                                 bool runAfterGone) {
    // no functions without an image
    if (static_cast<size_t>(func) >= starts_.size()) return false;
    if (idle_.empty()) {
        ++refused_;
        return false;
    }
    takeThread(hostWord, func, args, argCount, runAfterGone);
    resolve(hostWord)->onCall();
    return true;
}

inline bool Machine::startChild(IScriptHost* host, int32_t word, int type, const Fixed* args,
                                int argCount, bool wordNamesHost) {
    if (type <= 0) return false;
    // Check every pool before taking anything, so a refused start leaves no trace.
    if (free_.empty() || idle_.empty()) {
        ++refused_;
        return false;
    }
    Controller* c = free_.front();
    free_.popFront();
    const BulletTypeRecord& record = types_[static_cast<size_t>(type)];
    const uint32_t epoch = epoch_;
    const uint32_t forgets = hosts_.forgets();
    c->attach(&record, image_.data(), host, word);
    // the host's setController may have reset or reloaded the machine: this start is void
    if (epoch_ != epoch) return false;
    // or taken the last idle thread
    if (idle_.empty()) {
        ++refused_;
        return false;
    }
    takeThread(word, record.actionFunc, args, argCount, false);
    // the thread runs on word: it still names host unless the table forgot one since
    (wordNamesHost && hosts_.forgets() == forgets ? host : resolve(word))->onCall();
    return true;
}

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
