// Script words that name objects. A word is 0x40000000 | generation << 16 | slot: positive and
// never 0, so scripts can compare it with 0 as before. Forgetting a host bumps its slot's
// generation, so old words resolve to nothing instead of to whoever takes the slot next.
#pragma once

#include <cstdint>
#include <vector>

class IScriptHost;

namespace Rindel {

class HostTable {
public:
    static constexpr int kMaxCapacity = 1 << 16;

    explicit HostTable(int capacity);

    // The word for a host, registering it when new; 0 for null or when the table is full.
    int32_t handleOf(IScriptHost* host) {
        if (host == nullptr) return 0;
        // a host the table holds is most often in its home bucket
        const Entry& e = index_[bucketOf(host)];
        return e.host == host ? e.word : probe(host);
    }
    // Null for 0, a word that never named a host, or a forgotten one.
    IScriptHost* find(int32_t word) const {
        if ((static_cast<uint32_t>(word) >> 30) != 1u) return nullptr;
        const auto slot = static_cast<uint32_t>(word) & 0xFFFFu;
        if (slot >= static_cast<uint32_t>(capacity_)) return nullptr;
        const Slot& s = slots_[slot];  // a slot never handed out has no host
        return s.generation == ((static_cast<uint32_t>(word) >> 16) & kGenerationMask) ? s.host
                                                                                       : nullptr;
    }
    void forget(IScriptHost* host);
    // Bumped by every forget, the only change to a word a host already has: while it stays, a
    // word handleOf gave still finds the same host.
    uint32_t forgets() const { return forgets_; }
    int size() const { return used_; }
    int capacity() const { return capacity_; }

private:
    static constexpr uint32_t kGenerationMask = 0x3FFF;
    struct Slot {
        IScriptHost* host = nullptr;
        uint32_t generation = 0;
    };

    uint32_t bucketOf(const IScriptHost* host) const {
        const auto p = reinterpret_cast<uintptr_t>(host);
        const auto h = static_cast<uint64_t>(p >> 4) * 0x9E3779B97F4A7C15ull;
        return static_cast<uint32_t>(h >> 32) & mask_;
    }
    int32_t wordOf(int32_t slot) const;
    int32_t probe(IScriptHost* host);

    int capacity_;
    int used_ = 0;
    std::vector<Slot> slots_;         // capacity_ slots, made up front
    int32_t fresh_ = 0;               // slots below this have been handed out
    std::vector<int32_t> freeSlots_;  // forgotten slots, reused last-in first-out
    // Open addressing over host pointers, each entry with its word, so a lookup that finds its
    // host reads one entry; a null host is an empty entry.
    struct Entry {
        IScriptHost* host = nullptr;
        int32_t word = 0;
    };
    std::vector<Entry> index_;
    uint32_t mask_ = 0;
    uint32_t forgets_ = 0;
};

}  // namespace Rindel
