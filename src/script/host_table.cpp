#include "script/host_table.h"

#include <algorithm>
#include <bit>

namespace Rindel {

HostTable::HostTable(int capacity) : capacity_(std::clamp(capacity, 1, kMaxCapacity)) {
    slots_.resize(static_cast<size_t>(capacity_));
    freeSlots_.reserve(static_cast<size_t>(capacity_));
    // At most half full, so probes stay short.
    const auto buckets = std::bit_ceil(static_cast<uint32_t>(capacity_) * 2u);
    index_.assign(buckets, Entry{});
    mask_ = buckets - 1;
}

int32_t HostTable::wordOf(int32_t slot) const {
    const uint32_t gen = slots_[static_cast<size_t>(slot)].generation & kGenerationMask;
    // Slot 5 in generation 2 gives 0x40020005. The fixed high bit keeps every word nonzero, which
    // leaves 0 to mean no handle.
    return static_cast<int32_t>(0x40000000u | (gen << 16) | static_cast<uint32_t>(slot));
}

int32_t HostTable::probe(IScriptHost* host) {
    uint32_t b = bucketOf(host);
    while (index_[b].host != nullptr) {
        if (index_[b].host == host) return index_[b].word;
        b = (b + 1) & mask_;
    }
    int32_t slot;
    if (!freeSlots_.empty()) {
        slot = freeSlots_.back();
        freeSlots_.pop_back();
    } else if (fresh_ < capacity_) {
        slot = fresh_++;
    } else {
        return 0;
    }
    slots_[static_cast<size_t>(slot)].host = host;
    // the slot's generation stays until the host is forgotten, which takes it from the index
    index_[b] = Entry{host, wordOf(slot)};
    ++used_;
    return index_[b].word;
}

void HostTable::forget(IScriptHost* host) {
    if (host == nullptr) return;
    uint32_t b = bucketOf(host);
    while (index_[b].host != nullptr && index_[b].host != host) b = (b + 1) & mask_;
    if (index_[b].host == nullptr) return;
    const auto slot = static_cast<int32_t>(static_cast<uint32_t>(index_[b].word) & 0xFFFFu);
    Slot& s = slots_[static_cast<size_t>(slot)];
    s.host = nullptr;
    s.generation = (s.generation + 1) & kGenerationMask;
    ++forgets_;
    freeSlots_.push_back(slot);
    --used_;
    // Backward-shift deletion keeps every probe chain unbroken without tombstones.
    index_[b] = Entry{};
    uint32_t hole = b;
    uint32_t j = (b + 1) & mask_;
    while (index_[j].host != nullptr) {
        const uint32_t home = bucketOf(index_[j].host);
        // Move the entry into the hole when its home does not lie in (hole, j].
        const bool inRange = hole <= j ? (home > hole && home <= j) : (home > hole || home <= j);
        if (!inRange) {
            index_[hole] = index_[j];
            index_[j] = Entry{};
            hole = j;
        }
        j = (j + 1) & mask_;
    }
}

}  // namespace Rindel
