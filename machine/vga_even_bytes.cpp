// Stride-2 stores into a plane: the data bytes are widened to words and only
// the low byte of each word is written (a byte-masked store, or a blend with
// the plane's own odd bytes where masked stores are missing).
#include "machine/vga_even_bytes.h"

#include "framework/cpu_features.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

void vga_even_bytes_plain(uint8_t* plane, const uint8_t* data, size_t count) {
    for (size_t i = 0; i < count; ++i) plane[2 * i] = data[i];
}

#if defined(__x86_64__)
__attribute__((target("avx2"))) void vga_even_bytes_avx2(uint8_t* plane, const uint8_t* data, size_t count) {
    const __m256i odd_bytes = _mm256_set1_epi16(static_cast<int16_t>(0xFF00));
    size_t i = 0;
    // A vector also rewrites the odd byte after its last data byte; the last
    // data byte goes to the plain loop so nothing past it is touched.
    for (; i + 16 < count; i += 16) {
        __m256i words = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i)));
        __m256i* out = reinterpret_cast<__m256i*>(plane + 2 * i);
        _mm256_storeu_si256(out, _mm256_blendv_epi8(words, _mm256_loadu_si256(out), odd_bytes));
    }
    vga_even_bytes_plain(plane + 2 * i, data + i, count - i);
}

// 256-bit vectors only, so the processor keeps its clock.
__attribute__((target("avx2,avx512f,avx512bw,avx512vl"))) void vga_even_bytes_avx512(uint8_t* plane,
                                                                                      const uint8_t* data,
                                                                                      size_t count) {
    const __mmask32 even_bytes = 0x55555555u;
    size_t i = 0;
    // As above, the vectors stay short of the last data byte, so none of
    // them even spans memory past it.
    for (; i + 16 < count; i += 16) {
        __m256i words = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i)));
        _mm256_mask_storeu_epi8(plane + 2 * i, even_bytes, words);
    }
    vga_even_bytes_plain(plane + 2 * i, data + i, count - i);
}
#endif

VgaEvenBytes vga_even_bytes_best() {
#if defined(__x86_64__)
    if (simd_at_least(SimdLevel::avx512)) return vga_even_bytes_avx512;
    if (simd_at_least(SimdLevel::avx2)) return vga_even_bytes_avx2;
    return vga_even_bytes_plain;
#else
    return vga_even_bytes_plain;
#endif
}
