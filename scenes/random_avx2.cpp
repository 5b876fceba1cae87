// Sixteen random numbers at a time: two vectors of eight consecutive states,
// each moved on by sixteen steps with one multiply and one add per lane.
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

#include "scenes/random_forms.h"

namespace {

__m256i states(uint32_t s, int32_t first) {
    alignas(32) uint32_t lanes[8];
    for (int32_t i = 0; i < 8; ++i) lanes[i] = random_jump(first + i).apply(s);
    return _mm256_load_si256(reinterpret_cast<const __m256i*>(lanes));
}

}  // namespace

uint32_t random_numbers_avx2(uint16_t* out, int32_t groups, uint32_t state) {
    if (groups <= 0) return state;
    constexpr RandomJump sixteen = random_jump(16);
    const __m256i multiplier = _mm256_set1_epi32(static_cast<int>(sixteen.multiplier));
    const __m256i increment = _mm256_set1_epi32(static_cast<int>(sixteen.increment));
    const __m256i low15 = _mm256_set1_epi32(0x7FFF);
    __m256i first = states(state, 1), second = states(state, 9);
    for (int32_t g = 0;; ++g) {
        const __m256i a = _mm256_and_si256(_mm256_srli_epi32(first, 16), low15);
        const __m256i b = _mm256_and_si256(_mm256_srli_epi32(second, 16), low15);
        // packus interleaves the halves of its operands; put them back in order.
        const __m256i numbers = _mm256_permute4x64_epi64(_mm256_packus_epi32(a, b), 0xD8);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 16 * g), numbers);
        if (g + 1 == groups) return static_cast<uint32_t>(_mm256_extract_epi32(second, 7));
        first = _mm256_add_epi32(_mm256_mullo_epi32(first, multiplier), increment);
        second = _mm256_add_epi32(_mm256_mullo_epi32(second, multiplier), increment);
    }
}
#endif
