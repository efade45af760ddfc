// Counts heap allocations made by the calling thread, to prove a frame allocates nothing.
#pragma once

#include <cstddef>

namespace alloc_counter {
std::size_t count();
}  // namespace alloc_counter

// The same count under the benchmarks' name.
inline long allocationCount() { return static_cast<long>(alloc_counter::count()); }
