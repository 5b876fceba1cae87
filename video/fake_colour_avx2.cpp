// The fake hi-colour conversion with 256-bit vectors: 64 columns of a row at
// a time, transposed into four planes of 16 pixels.
#include <immintrin.h>

#include "video/fake_colour_simd.h"

namespace {

constexpr int frame_width = 320;
constexpr int frame_rows = 200;
constexpr int line_pixels = 80;

template <int channel>
inline __m256i channel_words(__m256i pixels) {
    if constexpr (channel == 0) return _mm256_srli_epi16(pixels, 11);
    if constexpr (channel == 1)
        return _mm256_add_epi16(_mm256_and_si256(_mm256_srli_epi16(pixels, 5), _mm256_set1_epi16(63)),
                                _mm256_set1_epi16(32));
    if constexpr (channel == 2)
        return _mm256_add_epi16(_mm256_and_si256(pixels, _mm256_set1_epi16(31)), _mm256_set1_epi16(96));
}

inline __m256i load_pair(const uint16_t* low, const uint16_t* high) {
    __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(low));
    return _mm256_inserti128_si256(_mm256_castsi128_si256(lo), _mm_loadu_si128(reinterpret_cast<const __m128i*>(high)),
                                   1);
}

// As the 128-bit form, with columns 0..31 of the group in the low halves and
// 32..63 in the high halves, so each plane vector holds 16 pixels in order.
template <int c0, int c1, bool second_line>
inline void convert_group(const uint16_t* src, uint16_t* const out[4]) {
    __m256i a = load_pair(src, src + 32), b = load_pair(src + 8, src + 40);
    __m256i c = load_pair(src + 16, src + 48), d = load_pair(src + 24, src + 56);
    __m256i t0 = _mm256_unpacklo_epi16(a, b), t1 = _mm256_unpackhi_epi16(a, b);
    __m256i t2 = _mm256_unpacklo_epi16(c, d), t3 = _mm256_unpackhi_epi16(c, d);
    __m256i u0 = _mm256_unpacklo_epi16(t0, t1), u1 = _mm256_unpackhi_epi16(t0, t1);
    __m256i u2 = _mm256_unpacklo_epi16(t2, t3), u3 = _mm256_unpackhi_epi16(t2, t3);
    const __m256i plane[4] = {_mm256_unpacklo_epi64(u0, u2), _mm256_unpackhi_epi64(u0, u2),
                              _mm256_unpacklo_epi64(u1, u3), _mm256_unpackhi_epi64(u1, u3)};
    for (int p = 0; p < 4; ++p) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out[p]), channel_words<c0>(plane[p]));
        if constexpr (second_line)
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out[p] + line_pixels), channel_words<c1>(plane[p]));
    }
}

template <int c0, int c1, bool second_line>
void convert_row(const uint16_t* row, int r, uint16_t* const planes[4]) {
    // 320 columns: five groups of 64, 16 words per plane line each.
    for (int g = 0; g < line_pixels / 16; ++g) {
        uint16_t* const out[4] = {planes[0] + 2 * r * line_pixels + 16 * g, planes[1] + 2 * r * line_pixels + 16 * g,
                                  planes[2] + 2 * r * line_pixels + 16 * g, planes[3] + 2 * r * line_pixels + 16 * g};
        convert_group<c0, c1, second_line>(row + 64 * g, out);
    }
}

}  // namespace

void fake_colour_planes_avx2(const uint16_t* frame, uint16_t* const planes[4]) {
    for (int r = 0; r < frame_rows - 1; ++r) {
        const uint16_t* row = frame + r * frame_width;
        switch (r % 3) {
            case 0: convert_row<0, 1, true>(row, r, planes); break;
            case 1: convert_row<2, 0, true>(row, r, planes); break;
            default: convert_row<1, 2, true>(row, r, planes); break;
        }
    }
    convert_row<2, 0, false>(frame + (frame_rows - 1) * frame_width, frame_rows - 1, planes);
}
