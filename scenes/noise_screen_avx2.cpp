// The noise screen with AVX2: per pixel row, the vertical mix of each cell
// with the one below in 16-bit lanes, the horizontal mix of 32 pixels at a
// time with multiply-adds, and the colour-table lookup by byte shuffles.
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

// A colour table as byte shuffles: the low and the high bytes of its entries
// in sixteen groups of sixteen, each group in both 128-bit halves.
struct ShuffleTable {
    __m256i low[16], high[16];
};

void split_table(ShuffleTable* t, const uint16_t* table) {
    const __m256i low_bytes = _mm256_set1_epi16(0xFF);
    for (int32_t g = 0; g < 16; ++g) {
        const __m256i entries = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(table + 16 * g));
        // packus per 128-bit half: entries 0-7 then 8-15 of the group in each.
        const __m256i low = _mm256_and_si256(entries, low_bytes), high = _mm256_srli_epi16(entries, 8);
        const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi16(low, high), 0xD8);
        t->low[g] = _mm256_broadcastsi128_si256(_mm256_castsi256_si128(packed));
        t->high[g] = _mm256_broadcastsi128_si256(_mm256_extracti128_si256(packed, 1));
    }
}

inline __m256i pick(__m256i if_clear, __m256i if_set, __m256i select) {
    return _mm256_blendv_epi8(if_clear, if_set, select);
}

// The bytes of eight groups of a table half at 32 levels: a shuffle per
// group by the low four bits, then the choice between groups by bits 4, 5
// and 6 (held in the sign bit of select[0..2]).
inline __m256i look_up_eight(const __m256i* groups, __m256i nibble, const __m256i* select) {
    const auto at = [&](int32_t g) { return _mm256_shuffle_epi8(groups[g], nibble); };
    const __m256i a = pick(at(0), at(1), select[0]), b = pick(at(2), at(3), select[0]);
    const __m256i c = pick(at(4), at(5), select[0]), d = pick(at(6), at(7), select[0]);
    return pick(pick(a, b, select[1]), pick(c, d, select[1]), select[2]);
}

// Groups 8-15 (levels 128 and up, bit 7 in select[3]) only where needed.
inline __m256i look_up_half(const __m256i* groups, __m256i nibble, const __m256i* select, bool upper) {
    const __m256i lower = look_up_eight(groups, nibble, select);
    return upper ? pick(lower, look_up_eight(groups + 8, nibble, select), select[3]) : lower;
}

// Stores the pixels of 32 levels (bytes in pixel order).
inline void look_up32(uint16_t* out, const ShuffleTable& table, __m256i levels) {
    const __m256i nibble = _mm256_and_si256(levels, _mm256_set1_epi8(0x0F));
    // A 16-bit shift moves bit n of every byte to bit 7 of the same byte.
    const __m256i select[4] = {_mm256_slli_epi16(levels, 3), _mm256_slli_epi16(levels, 2),
                               _mm256_slli_epi16(levels, 1), levels};
    const bool upper = _mm256_movemask_epi8(levels) != 0;
    const __m256i low = look_up_half(table.low, nibble, select, upper);
    const __m256i high = look_up_half(table.high, nibble, select, upper);
    // Byte unpacking works per 128-bit half: pixels 0-7 and 16-23, 8-15 and 24-31.
    const __m256i a = _mm256_unpacklo_epi8(low, high), b = _mm256_unpackhi_epi8(low, high);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_permute2x128_si256(a, b, 0x20));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 16), _mm256_permute2x128_si256(a, b, 0x31));
}

// One pixel row from the 80 pairs, 32 levels at a time.
inline void draw_row(uint16_t* row, const uint32_t* pairs, const ShuffleTable& table) {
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
        look_up32(row + 4 * c, table, _mm256_permutevar8x32_epi32(bytes, cell_order));
    }
}

}  // namespace

void noise_screen_avx2(uint16_t* target, const uint8_t* field, const uint16_t* bright,
                       const uint16_t* dim) {
    alignas(32) uint32_t pairs[noise_columns];
    ShuffleTable tables[2];
    split_table(&tables[0], bright);
    split_table(&tables[1], dim);
    for (int32_t i = 0; i < noise_block_rows; ++i) {
        const uint8_t* upper = field + i * noise_columns;
        const uint8_t* lower = upper + noise_columns;
        uint16_t* block = target + 4 * i * frame_width;
        for (int32_t k = 0; k < 4; ++k) {
            mix_rows(pairs, upper, lower, k);
            draw_row(block + k * frame_width, pairs, tables[k & 1]);
        }
    }
}
#endif
