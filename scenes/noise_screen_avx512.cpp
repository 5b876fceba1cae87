// The noise screen with AVX-512 byte permutes, 64 pixels at a time: the four
// corner cells of every pixel are spread out of the two cell rows with one
// permute each, mixed by their bilinear weights with two byte multiply-adds,
// and the 64 levels are looked up in the colour table held in registers as a
// low-byte and a high-byte half of four 64-entry parts each.
//
// With a = (4 - k) x upper + k x lower for a cell and b the same for the cell
// to its right, pixel m of pixel row k reads level ((4 - m) x a + m x b) / 16,
// rounded down (the 8.8 interpolation with both sides multiples of 64): the
// sum of the four corners times (4 - m)(4 - k), m(4 - k), (4 - m)k and mk,
// divided by 16.
//
// The functions carry their instruction-set target themselves; they run only
// where simd_has_avx512_vbmi() says so.
#if defined(__x86_64__) || defined(__i386__)
// GCC's AVX-512 headers build some results from deliberately undefined
// vectors, which its own uninitialised-use check reports.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>

#include "scenes/noise.h"
#include "scenes/noise_forms.h"

#define ZL_AVX512 __attribute__((target("avx2,avx512f,avx512bw,avx512vbmi")))

namespace {

constexpr int32_t frame_width = 320;
constexpr int32_t chunk_cells = 16;   // 64 pixels

struct Table {
    __m512i low[4], high[4];   // bytes of entries 0-63, 64-127, 128-191, 192-255
};

ZL_AVX512 void split_table(Table* t, const uint16_t* table) {
    for (int32_t part = 0; part < 4; ++part) {
        const __m512i a = _mm512_loadu_si512(table + 64 * part);
        const __m512i b = _mm512_loadu_si512(table + 64 * part + 32);
        const __m512i low = _mm512_inserti64x4(_mm512_castsi256_si512(_mm512_cvtepi16_epi8(a)),
                                               _mm512_cvtepi16_epi8(b), 1);
        const __m512i high = _mm512_inserti64x4(
            _mm512_castsi256_si512(_mm512_cvtepi16_epi8(_mm512_srli_epi16(a, 8))),
            _mm512_cvtepi16_epi8(_mm512_srli_epi16(b, 8)), 1);
        t->low[part] = low;
        t->high[part] = high;
    }
}

// Byte b of the pair spreads: pixel b / 2 of 32 takes cell (b / 2) / 4 and
// the one after it; the second half of the chunk starts 8 cells on.
ZL_AVX512 __m512i spread_index(int32_t first_cell) {
    alignas(64) uint8_t index[64];
    for (int32_t b = 0; b < 64; ++b) index[b] = static_cast<uint8_t>(first_cell + (b >> 3) + (b & 1));
    return _mm512_load_si512(index);
}

// The weights of the upper corners (left, right) and of the lower corners,
// as byte pairs per pixel, for pixel row k.
ZL_AVX512 void corner_weights(int32_t k, __m512i* upper, __m512i* lower) {
    alignas(64) int8_t u[64], l[64];
    for (int32_t b = 0; b < 64; ++b) {
        const int32_t m = (b >> 1) & 3;
        const int32_t across = (b & 1) ? m : 4 - m;
        u[b] = static_cast<int8_t>(across * (4 - k));
        l[b] = static_cast<int8_t>(across * k);
    }
    *upper = _mm512_load_si512(u);
    *lower = _mm512_load_si512(l);
}

// Gathers the low bytes of the 2 x 32 word levels in the order that the
// final byte unpacking turns back into pixel order: byte 16L + t is pixel
// 8L + t and byte 16L + 8 + t is pixel 32 + 8L + t (t < 8).
ZL_AVX512 __m512i level_order() {
    alignas(64) uint8_t index[64];
    for (int32_t b = 0; b < 64; ++b) {
        const int32_t lane = b >> 4, t = b & 7, second = (b >> 3) & 1;
        const int32_t pixel = 32 * second + 8 * lane + t;
        index[b] = static_cast<uint8_t>(2 * pixel);   // pixel 32 and on: word pixel - 32 of the second vector
    }
    return _mm512_load_si512(index);
}

ZL_AVX512 inline __m512i look_up(const __m512i* part, __m512i levels, __mmask64 upper_half) {
    const __m512i below = _mm512_permutex2var_epi8(part[0], levels, part[1]);
    const __m512i above = _mm512_permutex2var_epi8(part[2], levels, part[3]);
    return _mm512_mask_blend_epi8(upper_half, below, above);
}

}  // namespace

ZL_AVX512 void noise_screen_avx512(uint16_t* target, const uint8_t* field, const uint16_t* bright,
                                   const uint16_t* dim, uint16_t odd_mask) {
    const __m512i odd = _mm512_set1_epi32(static_cast<int>(0xFFFFu | uint32_t{odd_mask} << 16));
    Table tables[2];
    split_table(&tables[0], bright);
    split_table(&tables[1], dim);
    const __m512i first_half = spread_index(0), second_half = spread_index(8);
    const __m512i order = level_order();
    __m512i upper_weight[4], lower_weight[4];
    for (int32_t k = 0; k < 4; ++k) corner_weights(k, &upper_weight[k], &lower_weight[k]);
    // Cells j0 .. j0 + 16 of a row: the last chunk's 17th cell is the first
    // of the next row, so no byte past the field's last cell is read.
    const __mmask64 cells = 0x1FFFF;

    for (int32_t i = 0; i < noise_block_rows; ++i) {
        const uint8_t* upper_row = field + i * noise_columns;
        const uint8_t* lower_row = upper_row + noise_columns;
        for (int32_t c = 0; c < noise_columns; c += chunk_cells) {
            const __m512i up = _mm512_maskz_loadu_epi8(cells, upper_row + c);
            const __m512i down = _mm512_maskz_loadu_epi8(cells, lower_row + c);
            const __m512i up0 = _mm512_permutexvar_epi8(first_half, up);
            const __m512i up1 = _mm512_permutexvar_epi8(second_half, up);
            const __m512i down0 = _mm512_permutexvar_epi8(first_half, down);
            const __m512i down1 = _mm512_permutexvar_epi8(second_half, down);
            for (int32_t k = 0; k < 4; ++k) {
                const __m512i sum0 = _mm512_add_epi16(_mm512_maddubs_epi16(up0, upper_weight[k]),
                                                      _mm512_maddubs_epi16(down0, lower_weight[k]));
                const __m512i sum1 = _mm512_add_epi16(_mm512_maddubs_epi16(up1, upper_weight[k]),
                                                      _mm512_maddubs_epi16(down1, lower_weight[k]));
                const __m512i levels = _mm512_permutex2var_epi8(_mm512_srli_epi16(sum0, 4), order,
                                                                _mm512_srli_epi16(sum1, 4));
                const Table& t = tables[k & 1];
                const __mmask64 upper_half = _mm512_movepi8_mask(levels);
                const __m512i low = look_up(t.low, levels, upper_half);
                const __m512i high = look_up(t.high, levels, upper_half);
                uint16_t* out = target + (4 * i + k) * frame_width + 4 * c;
                _mm512_storeu_si512(out, _mm512_and_si512(_mm512_unpacklo_epi8(low, high), odd));
                _mm512_storeu_si512(out + 32, _mm512_and_si512(_mm512_unpackhi_epi8(low, high), odd));
            }
        }
    }
}
#endif
