// The fake hi-colour conversion with 256-bit vectors: 64 columns of a row at
// a time. The channel indices are packed to bytes first, and the bytes are
// then sorted into the four planes (half the shuffling of sorting pixels).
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

// a holds the indices of columns 0..31 of the group in order, b those of
// 32..63. Each plane gets its 16 (every fourth column) at out[p] + offset.
inline void store_planes(__m256i a, __m256i b, uint8_t* const out[4], int offset) {
    // Within each half: the four indices of plane 0, then plane 1, 2, 3.
    const __m256i by_plane = _mm256_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15,  //
                                              0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15);
    // Both halves' groups of one plane side by side: quadword p is plane p.
    const __m256i plane_pairs = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    a = _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(a, by_plane), plane_pairs);
    b = _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(b, by_plane), plane_pairs);
    const __m256i planes02 = _mm256_unpacklo_epi64(a, b), planes13 = _mm256_unpackhi_epi64(a, b);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out[0] + offset), _mm256_castsi256_si128(planes02));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out[1] + offset), _mm256_castsi256_si128(planes13));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out[2] + offset), _mm256_extracti128_si256(planes02, 1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out[3] + offset), _mm256_extracti128_si256(planes13, 1));
}

// Loaded so that packing two vectors gives 16 consecutive columns per half.
template <int c0, int c1, bool second_line>
inline void convert_group(const uint16_t* src, uint8_t* const out[4]) {
    const __m256i v0 = load_pair(src, src + 16), v1 = load_pair(src + 8, src + 24);
    const __m256i v2 = load_pair(src + 32, src + 48), v3 = load_pair(src + 40, src + 56);
    store_planes(_mm256_packus_epi16(channel_words<c0>(v0), channel_words<c0>(v1)),
                 _mm256_packus_epi16(channel_words<c0>(v2), channel_words<c0>(v3)), out, 0);
    if constexpr (second_line)
        store_planes(_mm256_packus_epi16(channel_words<c1>(v0), channel_words<c1>(v1)),
                     _mm256_packus_epi16(channel_words<c1>(v2), channel_words<c1>(v3)), out, line_pixels);
}

template <int c0, int c1, bool second_line>
void convert_row(const uint16_t* row, int r, uint8_t* const planes[4]) {
    // 320 columns: five groups of 64, 16 bytes per plane line each.
    for (int g = 0; g < line_pixels / 16; ++g) {
        uint8_t* const out[4] = {planes[0] + 2 * r * line_pixels + 16 * g, planes[1] + 2 * r * line_pixels + 16 * g,
                                 planes[2] + 2 * r * line_pixels + 16 * g, planes[3] + 2 * r * line_pixels + 16 * g};
        convert_group<c0, c1, second_line>(row + 64 * g, out);
    }
}

}  // namespace

void fake_colour_planes_avx2(const uint16_t* frame, uint8_t* const planes[4]) {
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
