// The noise screen with AVX2: per pixel row, the vertical mix of each cell
// with the one below in 16-bit lanes, the horizontal mix of 32 pixels at a
// time with multiply-adds, and the colour-table lookup by byte shuffles over
// just the part of the table that the block row's levels can reach.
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

// The bytes of Groups consecutive groups of a table half at 32 levels: a
// shuffle per group by the low four bits, then the choice between groups by
// bits 4, 5, ... of the level counted from the first group (held in the sign
// bit of select[0], select[1], ...).
template <int32_t Groups>
inline __m256i look_up_groups(const __m256i* groups, __m256i nibble, const __m256i* select) {
    if constexpr (Groups == 1) {
        return _mm256_shuffle_epi8(groups[0], nibble);
    } else {
        constexpr int32_t half = Groups / 2;
        constexpr int32_t bit = half == 1 ? 0 : half == 2 ? 1 : half == 4 ? 2 : 3;
        return pick(look_up_groups<half>(groups, nibble, select),
                    look_up_groups<half>(groups + half, nibble, select), select[bit]);
    }
}

// One pixel row from the 80 pairs, 32 levels at a time; every level lies in
// groups first .. first + Groups - 1 of the table.
template <int32_t Groups>
void draw_row(uint16_t* row, const uint32_t* pairs, const ShuffleTable& table, int32_t first_group) {
    const __m256i weights = _mm256_setr_epi16(4, 0, 3, 1, 2, 2, 1, 3, 4, 0, 3, 1, 2, 2, 1, 3);
    const __m256i first = _mm256_setr_epi32(0, 0, 0, 0, 1, 1, 1, 1);
    const __m256i second = _mm256_setr_epi32(2, 2, 2, 2, 3, 3, 3, 3);
    const __m256i cell_order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    const __m256i base = _mm256_set1_epi8(static_cast<char>(16 * first_group));
    const __m256i low_nibble = _mm256_set1_epi8(0x0F);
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

        const __m256i nibble = _mm256_and_si256(levels, low_nibble);
        const __m256i from_first = _mm256_sub_epi8(levels, base);
        // A 16-bit shift moves bit n of every byte to bit 7 of the same byte.
        const __m256i select[4] = {_mm256_slli_epi16(from_first, 3), _mm256_slli_epi16(from_first, 2),
                                   _mm256_slli_epi16(from_first, 1), from_first};
        const __m256i low = look_up_groups<Groups>(table.low + first_group, nibble, select);
        const __m256i high = look_up_groups<Groups>(table.high + first_group, nibble, select);
        // Byte unpacking works per 128-bit half: pixels 0-7 and 16-23, 8-15 and 24-31.
        const __m256i a = _mm256_unpacklo_epi8(low, high), b = _mm256_unpackhi_epi8(low, high);
        uint16_t* out = row + 4 * c;
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_permute2x128_si256(a, b, 0x20));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 16), _mm256_permute2x128_si256(a, b, 0x31));
    }
}

// The four pixel rows of block row i. Every level is a weighted mean of the
// cells the block row reads, so it lies between their least and greatest
// value: only the table groups of that range are looked up.
template <int32_t Groups>
void draw_block_row(uint16_t* block, const uint8_t* upper, const ShuffleTable* tables, int32_t first_group) {
    alignas(32) uint32_t pairs[noise_columns];
    for (int32_t k = 0; k < 4; ++k) {
        mix_rows(pairs, upper, upper + noise_columns, k);
        draw_row<Groups>(block + k * frame_width, pairs, tables[k & 1], first_group);
    }
}

}  // namespace

void noise_screen_avx2(uint16_t* target, const uint8_t* field, const uint16_t* bright,
                       const uint16_t* dim) {
    ShuffleTable tables[2];
    split_table(&tables[0], bright);
    split_table(&tables[1], dim);
    for (int32_t i = 0; i < noise_block_rows; ++i) {
        // The cells of rows i - 1 and i and the one after them: 161 bytes.
        const uint8_t* upper = field + i * noise_columns;
        uint8_t least = 255, greatest = 0;
        for (int32_t c = 0; c <= 2 * noise_columns; ++c) {
            least = upper[c] < least ? upper[c] : least;
            greatest = upper[c] > greatest ? upper[c] : greatest;
        }
        const int32_t first = least >> 4, span = (greatest >> 4) - first + 1;
        // The smallest power-of-two run of groups that holds the range,
        // moved down where it would pass the last group.
        const int32_t groups = span <= 1 ? 1 : span <= 2 ? 2 : span <= 4 ? 4 : span <= 8 ? 8 : 16;
        const int32_t start = first + groups > 16 ? 16 - groups : first;
        uint16_t* block = target + 4 * i * frame_width;
        switch (groups) {
            case 1: draw_block_row<1>(block, upper, tables, start); break;
            case 2: draw_block_row<2>(block, upper, tables, start); break;
            case 4: draw_block_row<4>(block, upper, tables, start); break;
            case 8: draw_block_row<8>(block, upper, tables, start); break;
            default: draw_block_row<16>(block, upper, tables, start); break;
        }
    }
}
#endif
