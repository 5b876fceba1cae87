// Keyed row copies. The 16-bit form, which draws most pictures, selects
// pixels without branching, as many at a time as the processor allows; the
// byte and 32-bit forms are plain loops.
#include "raster/keyed_rows.h"

#include <cstring>

#include "framework/cpu_features.h"
#include "framework/simd_forms.h"

#if ZL_SIMD_128
#include <emmintrin.h>
#endif

void keyed_row8(uint8_t* destination, const uint8_t* source, int32_t count) {
    for (int32_t i = 0; i < count; ++i)
        if (source[i] != 0) destination[i] = source[i];
}

void keyed_row32(uint32_t* destination, const uint32_t* source, int32_t count) {
    for (int32_t i = 0; i < count; ++i)
        if (source[i] != 0) destination[i] = source[i];
}

void keyed_row16_swar(uint16_t* destination, const uint16_t* source, int32_t count, uint16_t key) {
    constexpr uint64_t low15 = 0x7FFF7FFF7FFF7FFFull;
    constexpr uint64_t top = 0x8000800080008000ull;
    const uint64_t keys = key * 0x0001000100010001ull;
    int32_t i = 0;
    for (; i + 4 <= count; i += 4) {
        uint64_t s, d;
        std::memcpy(&s, source + i, 8);
        std::memcpy(&d, destination + i, 8);
        // A lane differs from the key exactly when its XOR with the key is
        // not zero: the top bit of ((v & 0x7FFF) + 0x7FFF) | v is then set.
        const uint64_t v = s ^ keys;
        const uint64_t differs = (((v & low15) + low15) | v) & top;
        const uint64_t take = (differs >> 15) * 0xFFFF;
        d = (s & take) | (d & ~take);
        std::memcpy(destination + i, &d, 8);
    }
    for (; i < count; ++i)
        if (source[i] != key) destination[i] = source[i];
}

#if ZL_SIMD_128
void keyed_row16_sse2(uint16_t* destination, const uint16_t* source, int32_t count, uint16_t key) {
    const __m128i keys = _mm_set1_epi16(static_cast<short>(key));
    int32_t i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(destination + i));
        const __m128i keep = _mm_cmpeq_epi16(s, keys);
        const __m128i out = _mm_or_si128(_mm_and_si128(keep, d), _mm_andnot_si128(keep, s));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(destination + i), out);
    }
    keyed_row16_swar(destination + i, source + i, count - i, key);
}
#endif

KeyedRow16 keyed_row16_form() {
#if ZL_SIMD_WIDE
    if (simd_at_least(SimdLevel::avx2)) return keyed_row16_avx2;
#endif
#if ZL_SIMD_128
    if (simd_at_least(SimdLevel::sse2)) return keyed_row16_sse2;
#endif
    return keyed_row16_swar;
}

void keyed_row16(uint16_t* destination, const uint16_t* source, int32_t count, uint16_t key) {
    keyed_row16_form()(destination, source, count, key);
}
