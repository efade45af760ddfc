#include "script/host_table.h"

#include <algorithm>
#include <bit>

namespace Rindel {

HostTable::HostTable(int capacity) : capacity_(std::clamp(capacity, 1, kMaxCapacity)) {
    slots_.resize(static_cast<size_t>(capacity_));
    freeSlots_.reserve(static_cast<size_t>(capacity_));
    // At most half full, so probes stay short.
    const auto buckets = std::bit_ceil(static_cast<uint32_t>(capacity_) * 2u);
    index_.assign(buckets, 0);
    mask_ = buckets - 1;
}

uint32_t HostTable::bucketOf(const IScriptHost* host) const {
    const auto p = reinterpret_cast<uintptr_t>(host);
    const auto h = static_cast<uint64_t>(p >> 4) * 0x9E3779B97F4A7C15ull;
    return static_cast<uint32_t>(h >> 32) & mask_;
}

int32_t HostTable::wordOf(int32_t slot) const {
    const uint32_t gen = slots_[static_cast<size_t>(slot)].generation & kGenerationMask;
    return static_cast<int32_t>(0x40000000u | (gen << 16) | static_cast<uint32_t>(slot));
}

int32_t HostTable::handleOf(IScriptHost* host) {
    if (host == nullptr) return 0;
    uint32_t b = bucketOf(host);
    while (index_[b] != 0) {
        const int32_t slot = index_[b] - 1;
        if (slots_[static_cast<size_t>(slot)].host == host) return wordOf(slot);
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
    index_[b] = slot + 1;
    ++used_;
    return wordOf(slot);
}

void HostTable::forget(IScriptHost* host) {
    if (host == nullptr) return;
    uint32_t b = bucketOf(host);
    while (index_[b] != 0 && slots_[static_cast<size_t>(index_[b] - 1)].host != host) {
        b = (b + 1) & mask_;
    }
    if (index_[b] == 0) return;
    const int32_t slot = index_[b] - 1;
    Slot& s = slots_[static_cast<size_t>(slot)];
    s.host = nullptr;
    s.generation = (s.generation + 1) & kGenerationMask;
    freeSlots_.push_back(slot);
    --used_;
    // Backward-shift deletion keeps every probe chain unbroken without tombstones.
    index_[b] = 0;
    uint32_t hole = b;
    uint32_t j = (b + 1) & mask_;
    while (index_[j] != 0) {
        const uint32_t home = bucketOf(slots_[static_cast<size_t>(index_[j] - 1)].host);
        // Move the entry into the hole when its home does not lie in (hole, j].
        const bool inRange = hole <= j ? (home > hole && home <= j) : (home > hole || home <= j);
        if (!inRange) {
            index_[hole] = index_[j];
            index_[j] = 0;
            hole = j;
        }
        j = (j + 1) & mask_;
    }
}

}  // namespace Rindel
