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

#include <cstring>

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

// Four pixels from the colour table at four levels held in bytes of l.
inline uint64_t look_up4(const uint16_t* table, uint64_t l) {
    return uint64_t(table[l & 0xFF]) | uint64_t(table[(l >> 8) & 0xFF]) << 16 |
           uint64_t(table[(l >> 16) & 0xFF]) << 32 | uint64_t(table[(l >> 24) & 0xFF]) << 48;
}

inline void look_up8(uint16_t* out, const uint16_t* table, uint64_t l) {
    const uint64_t a = look_up4(table, l), b = look_up4(table, l >> 32);
    std::memcpy(out, &a, 8);
    std::memcpy(out + 4, &b, 8);
}

// One pixel row from the 80 pairs: 32 levels at a time in a vector, taken
// out of the register (not through memory, where the narrow reloads of a
// wide store would wait) and looked up in the colour table.
inline void draw_row(uint16_t* row, const uint32_t* pairs, const uint16_t* table) {
    const __m256i weights = _mm256_setr_epi16(4, 0, 3, 1, 2, 2, 1, 3, 4, 0, 3, 1, 2, 2, 1, 3);
    const __m256i first = _mm256_setr_epi32(0, 0, 0, 0, 1, 1, 1, 1);
    const __m256i second = _mm256_setr_epi32(2, 2, 2, 2, 3, 3, 3, 3);
    const __m256i cell_order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    for (int32_t c = 0; c < noise_columns; c += 8) {
        const __m256i eight = _mm256_load_si256(reinterpret_cast<const __m256i*>(pairs + c));
        const __m256i upper = _mm256_permute2x128_si256(eight, eight, 0x11);
        const __m256i l0 = _mm256_srli_epi32(_mm256_madd_epi16(_mm256_permutevar8x32_epi32(eight, first), weights), 4);
        const __m256i l1 = _mm256_srli_epi32(_mm256_madd_epi16(_mm256_permutevar8x32_epi32(eight, second), weights), 4);
        const __m256i l2 = _mm256_srli_epi32(_mm256_madd_epi16(_mm256_permutevar8x32_epi32(upper, first), weights), 4);
        const __m256i l3 = _mm256_srli_epi32(_mm256_madd_epi16(_mm256_permutevar8x32_epi32(upper, second), weights), 4);
        // The packs work per 128-bit half: the bytes come out as cells
        // c, c+2, c+4, c+6, c+1, c+3, c+5, c+7, four levels each.
        const __m256i bytes = _mm256_packus_epi16(_mm256_packus_epi32(l0, l1), _mm256_packus_epi32(l2, l3));
        const __m256i levels = _mm256_permutevar8x32_epi32(bytes, cell_order);
        const __m128i low = _mm256_castsi256_si128(levels), high = _mm256_extracti128_si256(levels, 1);
        uint16_t* out = row + 4 * c;
        look_up8(out, table, uint64_t(_mm_cvtsi128_si64(low)));
        look_up8(out + 8, table, uint64_t(_mm_extract_epi64(low, 1)));
        look_up8(out + 16, table, uint64_t(_mm_cvtsi128_si64(high)));
        look_up8(out + 24, table, uint64_t(_mm_extract_epi64(high, 1)));
    }
}

}  // namespace

void noise_screen_avx2(uint16_t* target, const uint8_t* field, const uint16_t* bright,
                       const uint16_t* dim) {
    alignas(32) uint32_t pairs[noise_columns];
    for (int32_t i = 0; i < noise_block_rows; ++i) {
        const uint8_t* upper = field + i * noise_columns;
        const uint8_t* lower = upper + noise_columns;
        uint16_t* block = target + 4 * i * frame_width;
        for (int32_t k = 0; k < 4; ++k) {
            mix_rows(pairs, upper, lower, k);
            draw_row(block + k * frame_width, pairs, (k & 1) ? dim : bright);
        }
    }
}
#endif
