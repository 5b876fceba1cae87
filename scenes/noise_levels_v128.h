// The noise screen's levels with 128-bit integer vectors, shared by its SSE2
// and AVX2 forms: the levels of one block row's four pixel rows in
// pixel order, and the range of the cells a block row reads. Internal
// linkage, so that each instruction-set file keeps its own copy.
//
// With a = (4 - k) x upper + k x lower for a cell and b the same for the cell
// to its right, pixel m of pixel row k reads level ((4 - m) x a + m x b) / 16,
// rounded down: (4a + m (b - a)) / 16, the 8.8 interpolation with both sides
// multiples of 64. All of it fits 16-bit lanes.
#pragma once
#include "framework/simd_forms.h"
#if ZL_SIMD_128
#include <emmintrin.h>

#include <cstdint>

#include "scenes/noise.h"

namespace {

constexpr int32_t frame_width = 320;

// The levels of one block row: row k, pixel x.
struct BlockLevels {
    alignas(32) uint8_t row[4][frame_width];
};

inline __m128i widen8(const uint8_t* p) {
    return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), _mm_setzero_si128());
}

// The levels of the block row whose upper cells start at upper (81 cells
// each of the upper and the lower row are read: the 80 and the one after
// them), eight cells at a time: use(k, j, v) gets in v[m] the level of pixel
// m of pixel row k for cells j to j + 7, in 16-bit lanes.
template <class Use>
inline void cell_levels(const uint8_t* upper, Use use) {
    const uint8_t* lower = upper + noise_columns;
    for (int32_t j = 0; j < noise_columns; j += 8) {
        const __m128i u = widen8(upper + j), u1 = widen8(upper + j + 1);
        const __m128i d = _mm_sub_epi16(widen8(lower + j), u), d1 = _mm_sub_epi16(widen8(lower + j + 1), u1);
        __m128i a = _mm_slli_epi16(u, 2), b = _mm_slli_epi16(u1, 2);
        for (int32_t k = 0; k < 4; ++k) {
            const __m128i step = _mm_sub_epi16(b, a);
            __m128i t = _mm_slli_epi16(a, 2);
            __m128i v[4];
            v[0] = _mm_srli_epi16(t, 4);
            t = _mm_add_epi16(t, step);
            v[1] = _mm_srli_epi16(t, 4);
            t = _mm_add_epi16(t, step);
            v[2] = _mm_srli_epi16(t, 4);
            t = _mm_add_epi16(t, step);
            v[3] = _mm_srli_epi16(t, 4);
            use(k, j, v);
            a = _mm_add_epi16(a, d);
            b = _mm_add_epi16(b, d1);
        }
    }
}

// The same levels as bytes in pixel order.
inline void block_levels(BlockLevels* out, const uint8_t* upper) {
    cell_levels(upper, [out](int32_t k, int32_t j, const __m128i* v) {
        // Each 16-bit lane: the levels of pixels 0 and 1, then 2 and 3, of its cell.
        const __m128i first = _mm_or_si128(v[0], _mm_slli_epi16(v[1], 8));
        const __m128i second = _mm_or_si128(v[2], _mm_slli_epi16(v[3], 8));
        uint8_t* row = out->row[k] + 4 * j;
        _mm_store_si128(reinterpret_cast<__m128i*>(row), _mm_unpacklo_epi16(first, second));
        _mm_store_si128(reinterpret_cast<__m128i*>(row + 16), _mm_unpackhi_epi16(first, second));
    });
}

// The least and greatest of count cells (at least 16).
inline void cell_range(const uint8_t* cells, int32_t count, uint8_t* least, uint8_t* greatest) {
    __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cells)), high = low;
    int32_t c = 16;
    for (; c + 16 <= count; c += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cells + c));
        low = _mm_min_epu8(low, v);
        high = _mm_max_epu8(high, v);
    }
    alignas(16) uint8_t l[16], h[16];
    _mm_store_si128(reinterpret_cast<__m128i*>(l), low);
    _mm_store_si128(reinterpret_cast<__m128i*>(h), high);
    uint8_t lo = l[0], hi = h[0];
    for (int32_t i = 1; i < 16; ++i) {
        lo = l[i] < lo ? l[i] : lo;
        hi = h[i] > hi ? h[i] : hi;
    }
    for (; c < count; ++c) {
        lo = cells[c] < lo ? cells[c] : lo;
        hi = cells[c] > hi ? cells[c] : hi;
    }
    *least = lo;
    *greatest = hi;
}

// The least and greatest of the 161 cells a block row reads: every level is
// a weighted mean of them, so it lies between the two.
inline void block_range(const uint8_t* upper, uint8_t* least, uint8_t* greatest) {
    cell_range(upper, 2 * noise_columns + 1, least, greatest);
}

// The table groups of 16 entries that hold the levels least to greatest: the
// smallest power-of-two run, moved down where it would pass the last group.
struct GroupRun {
    int32_t first, count;
};
inline GroupRun group_run(uint8_t least, uint8_t greatest) {
    const int32_t first = least >> 4, span = (greatest >> 4) - first + 1;
    const int32_t count = span <= 1 ? 1 : span <= 2 ? 2 : span <= 4 ? 4 : span <= 8 ? 8 : 16;
    return {first + count > 16 ? 16 - count : first, count};
}

}  // namespace
#endif
