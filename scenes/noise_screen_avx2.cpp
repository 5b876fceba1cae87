// The noise screen with AVX2: per pixel row, the vertical mix of each cell
// with the one below in 16-bit lanes, then sixteen pixels at a time the
// horizontal mix with one multiply-add and two table gathers.
//
// With A = 256 x upper + 64 x k x (lower - upper) for a cell and B the same
// for the cell to its right, pixel m of the cell reads level
// (A + m x (B - A) / 4) / 256. Both A and B are multiples of 64, so with
// a = A / 64 = (4 - k) x upper + k x lower this is ((4 - m) x a + m x b) / 16,
// rounded down: the same integer, computed in smaller lanes.
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

#include "scenes/noise.h"
#include "scenes/noise_forms.h"

namespace {

constexpr int32_t frame_width = 320;

// pairs[j] = a of cell j in the low 16 bits, a of cell j + 1 in the high 16
// bits, for the 80 cells of one pixel row k between the cell rows upper and
// lower (each read up to index 80, the first cell of the row after it).
inline void mix_rows(uint32_t* pairs, const uint8_t* upper, const uint8_t* lower, int32_t k) {
    const __m256i wu = _mm256_set1_epi16(static_cast<short>(4 - k));
    const __m256i wl = _mm256_set1_epi16(static_cast<short>(k));
    auto widen = [](const uint8_t* p) {
        return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
    };
    for (int32_t c = 0; c < noise_columns; c += 16) {
        const __m256i here = _mm256_add_epi16(_mm256_mullo_epi16(widen(upper + c), wu),
                                              _mm256_mullo_epi16(widen(lower + c), wl));
        const __m256i right = _mm256_add_epi16(_mm256_mullo_epi16(widen(upper + c + 1), wu),
                                               _mm256_mullo_epi16(widen(lower + c + 1), wl));
        // Unpacking works per 128-bit half: low gives cells 0-3 and 8-11,
        // high 4-7 and 12-15.
        const __m256i low = _mm256_unpacklo_epi16(here, right);
        const __m256i high = _mm256_unpackhi_epi16(here, right);
        _mm256_store_si256(reinterpret_cast<__m256i*>(pairs + c), _mm256_permute2x128_si256(low, high, 0x20));
        _mm256_store_si256(reinterpret_cast<__m256i*>(pairs + c + 8), _mm256_permute2x128_si256(low, high, 0x31));
    }
}

// The 320 levels of one pixel row from the 80 pairs.
inline void row_levels(uint8_t* levels, const uint32_t* pairs) {
    const __m256i weights = _mm256_setr_epi16(4, 0, 3, 1, 2, 2, 1, 3, 4, 0, 3, 1, 2, 2, 1, 3);
    const __m256i first = _mm256_setr_epi32(0, 0, 0, 0, 1, 1, 1, 1);
    const __m256i second = _mm256_setr_epi32(2, 2, 2, 2, 3, 3, 3, 3);
    for (int32_t c = 0; c < noise_columns; c += 8) {
        const __m256i eight = _mm256_load_si256(reinterpret_cast<const __m256i*>(pairs + c));
        const __m256i upper = _mm256_permute2x128_si256(eight, eight, 0x11);
        const __m256i l0 = _mm256_srli_epi32(_mm256_madd_epi16(_mm256_permutevar8x32_epi32(eight, first), weights), 4);
        const __m256i l1 = _mm256_srli_epi32(_mm256_madd_epi16(_mm256_permutevar8x32_epi32(eight, second), weights), 4);
        const __m256i l2 = _mm256_srli_epi32(_mm256_madd_epi16(_mm256_permutevar8x32_epi32(upper, first), weights), 4);
        const __m256i l3 = _mm256_srli_epi32(_mm256_madd_epi16(_mm256_permutevar8x32_epi32(upper, second), weights), 4);
        // packs interleave 128-bit halves: bytes come out as l0a l1a l2a l3a l0b l1b l2b l3b
        const __m256i words01 = _mm256_packus_epi32(l0, l1);
        const __m256i words23 = _mm256_packus_epi32(l2, l3);
        const __m256i bytes = _mm256_packus_epi16(words01, words23);
        const __m256i ordered = _mm256_permutevar8x32_epi32(bytes, _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
        _mm256_store_si256(reinterpret_cast<__m256i*>(levels + 4 * c), ordered);
    }
}

inline void lookup_row(uint16_t* row, const uint8_t* levels, const uint16_t* table) {
    for (int32_t p = 0; p < 4 * noise_columns; p += 4) {
        row[p] = table[levels[p]];
        row[p + 1] = table[levels[p + 1]];
        row[p + 2] = table[levels[p + 2]];
        row[p + 3] = table[levels[p + 3]];
    }
}

}  // namespace

void noise_screen_avx2(uint16_t* target, const uint8_t* field, const uint16_t* bright,
                       const uint16_t* dim) {
    alignas(32) uint32_t pairs[noise_columns];
    alignas(32) uint8_t levels[4 * noise_columns];
    for (int32_t i = 0; i < noise_block_rows; ++i) {
        const uint8_t* upper = field + i * noise_columns;
        const uint8_t* lower = upper + noise_columns;
        uint16_t* block = target + 4 * i * frame_width;
        for (int32_t k = 0; k < 4; ++k) {
            mix_rows(pairs, upper, lower, k);
            row_levels(levels, pairs);
            lookup_row(block + k * frame_width, levels, (k & 1) ? dim : bright);
        }
    }
}
#endif
