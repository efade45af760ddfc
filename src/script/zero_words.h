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
    for (int i = 0; i < 16; ++i) {
        _mm_storeu_si128(p + i, zero);
#if defined(__GNUC__)
        asm("" : "+r"(p));  // or the compiler turns the loop back into the string store
#endif
    }
#else
    words.fill(Fixed{});
#endif
}

}  // namespace Rindel
