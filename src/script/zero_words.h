// Clearing a thread's stack or a controller's member block when it is handed out again.
#pragma once

#include <array>
#include <cstddef>

#include "core/fixed.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Rindel {

// 64 words in plain vector stores: the string store a fill compiles to costs more to start up
// than these take, and a spawn does two of them.
inline void zeroWords(std::array<Fixed, 64>& words) {
    static_assert(sizeof(words) == 256);
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    auto* p = reinterpret_cast<__m128i*>(words.data());  // __m128i may alias anything
    // written out: a loop costs a compare and a branch per store, and the compiler would turn
    // it back into the string store
    _mm_storeu_si128(p + 0, zero);
    _mm_storeu_si128(p + 1, zero);
    _mm_storeu_si128(p + 2, zero);
    _mm_storeu_si128(p + 3, zero);
    _mm_storeu_si128(p + 4, zero);
    _mm_storeu_si128(p + 5, zero);
    _mm_storeu_si128(p + 6, zero);
    _mm_storeu_si128(p + 7, zero);
    _mm_storeu_si128(p + 8, zero);
    _mm_storeu_si128(p + 9, zero);
    _mm_storeu_si128(p + 10, zero);
    _mm_storeu_si128(p + 11, zero);
    _mm_storeu_si128(p + 12, zero);
    _mm_storeu_si128(p + 13, zero);
    _mm_storeu_si128(p + 14, zero);
    _mm_storeu_si128(p + 15, zero);
#else
    words.fill(Fixed{});
#endif
}

}  // namespace Rindel
