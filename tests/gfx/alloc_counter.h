// Counts global operator new calls in the test binary, to prove a frame allocates nothing.
#pragma once

#include <cstddef>

namespace alloc_counter {
std::size_t count();
}  // namespace alloc_counter
