// Eight random numbers at a time with SSE2: two vectors of four consecutive
// states, each moved on by eight steps with one multiply and one add per
// lane (SSE2 multiplies 32-bit lanes two at a time, so each multiply is two).
#include "framework/simd_forms.h"
#if ZL_SIMD_128
#include <emmintrin.h>

#include "scenes/random_forms.h"

namespace {

__m128i states(uint32_t s, int32_t first) {
    return _mm_setr_epi32(static_cast<int>(random_jump(first).apply(s)), static_cast<int>(random_jump(first + 1).apply(s)),
                          static_cast<int>(random_jump(first + 2).apply(s)), static_cast<int>(random_jump(first + 3).apply(s)));
}

// The low 32 bits of each lane's product with m (the same in every lane).
__m128i multiply(__m128i a, __m128i m) {
    const __m128i even = _mm_mul_epu32(a, m);
    const __m128i odd = _mm_mul_epu32(_mm_srli_epi64(a, 32), m);
    return _mm_unpacklo_epi32(_mm_shuffle_epi32(even, 0x08), _mm_shuffle_epi32(odd, 0x08));
}

}  // namespace

uint32_t random_numbers_sse2(uint16_t* out, int32_t groups, uint32_t state) {
    if (groups <= 0) return state;
    constexpr RandomJump eight = random_jump(8);
    const __m128i multiplier = _mm_set1_epi32(static_cast<int>(eight.multiplier));
    const __m128i increment = _mm_set1_epi32(static_cast<int>(eight.increment));
    const __m128i low15 = _mm_set1_epi32(0x7FFF);
    __m128i first = states(state, 1), second = states(state, 5);
    for (int32_t g = 0;; ++g) {
        // Numbers are at most 0x7FFF, so the signed pack keeps them.
        const __m128i a = _mm_and_si128(_mm_srli_epi32(first, 16), low15);
        const __m128i b = _mm_and_si128(_mm_srli_epi32(second, 16), low15);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8 * g), _mm_packs_epi32(a, b));
        if (g + 1 == groups) return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_shuffle_epi32(second, 0xFF)));
        first = _mm_add_epi32(multiply(first, multiplier), increment);
        second = _mm_add_epi32(multiply(second, multiplier), increment);
    }
}
#endif
