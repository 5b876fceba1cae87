// The AVX2 form of the 16-bit keyed row copy: sixteen pixels per register.
#include "raster/keyed_rows.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

// Blends sixteen pixels at a time under a comparison mask, storing the destination's own value
// back where the source equals the key, then leaves the rest of the row to the SSE2 form.
void keyed_row16_avx2(uint16_t* destination, const uint16_t* source, int32_t count, uint16_t key) {
    const __m256i keys = _mm256_set1_epi16(static_cast<short>(key));
    int32_t i = 0;
    for (; i + 16 <= count; i += 16) {
        const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + i));
        const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(destination + i));
        const __m256i keep = _mm256_cmpeq_epi16(s, keys);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(destination + i),
                            _mm256_blendv_epi8(s, d, keep));
    }
    // At most 15 pixels are left: a count of 37 leaves 5.
    keyed_row16_sse2(destination + i, source + i, count - i, key);
}
#endif
