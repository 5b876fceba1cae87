// The noise screen with AVX2: the levels of each block row computed in
// vectors (as in scenes/noise_levels_v128.h) into bytes in pixel order, then looked
// up 32 at a time by byte shuffles over just the part of the colour table
// that the block row's levels can reach.
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

#include "scenes/noise_forms.h"
#include "scenes/noise_levels_v128.h"

namespace {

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

// block_levels of noise_levels_v128.h, sixteen cells at a time.
void block_levels_256(BlockLevels* out, const uint8_t* upper) {
    const uint8_t* lower = upper + noise_columns;
    auto widen = [](const uint8_t* p) {
        return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
    };
    for (int32_t j = 0; j < noise_columns; j += 16) {
        const __m256i u = widen(upper + j), u1 = widen(upper + j + 1);
        const __m256i d = _mm256_sub_epi16(widen(lower + j), u), d1 = _mm256_sub_epi16(widen(lower + j + 1), u1);
        __m256i a = _mm256_slli_epi16(u, 2), b = _mm256_slli_epi16(u1, 2);
        for (int32_t k = 0; k < 4; ++k) {
            const __m256i step = _mm256_sub_epi16(b, a);
            __m256i t = _mm256_slli_epi16(a, 2);
            const __m256i v0 = _mm256_srli_epi16(t, 4);
            t = _mm256_add_epi16(t, step);
            const __m256i v1 = _mm256_srli_epi16(t, 4);
            t = _mm256_add_epi16(t, step);
            const __m256i v2 = _mm256_srli_epi16(t, 4);
            t = _mm256_add_epi16(t, step);
            const __m256i v3 = _mm256_srli_epi16(t, 4);
            const __m256i first = _mm256_or_si256(v0, _mm256_slli_epi16(v1, 8));
            const __m256i second = _mm256_or_si256(v2, _mm256_slli_epi16(v3, 8));
            // Per 128-bit half: low gives cells 0-3 and 8-11, high 4-7 and 12-15.
            const __m256i low = _mm256_unpacklo_epi16(first, second), high = _mm256_unpackhi_epi16(first, second);
            auto* row = reinterpret_cast<__m128i*>(out->row[k] + 4 * j);
            _mm_store_si128(row, _mm256_castsi256_si128(low));
            _mm_store_si128(row + 1, _mm256_castsi256_si128(high));
            _mm_store_si128(row + 2, _mm256_extracti128_si256(low, 1));
            _mm_store_si128(row + 3, _mm256_extracti128_si256(high, 1));
            a = _mm256_add_epi16(a, d);
            b = _mm256_add_epi16(b, d1);
        }
    }
}

// One pixel row of levels, 32 at a time; every level lies in groups
// first .. first + Groups - 1 of the table. The levels' 64-bit quarters are
// put in the order 0, 2, 1, 3, so that the byte unpacking, which works per
// 128-bit half, gives the pixels in order. Masked: the odd columns ANDed
// with the odd half of odd_mask.
template <int32_t Groups, bool Masked>
void look_up_row(uint16_t* row, const uint8_t* level, const ShuffleTable& table, int32_t first_group,
                 __m256i odd_mask) {
    const __m256i base = _mm256_set1_epi8(static_cast<char>(16 * first_group));
    const __m256i low_nibble = _mm256_set1_epi8(0x0F);
    for (int32_t x = 0; x < frame_width; x += 32) {
        const __m256i levels = _mm256_permute4x64_epi64(
            _mm256_load_si256(reinterpret_cast<const __m256i*>(level + x)), 0xD8);
        const __m256i nibble = _mm256_and_si256(levels, low_nibble);
        const __m256i from_first = _mm256_sub_epi8(levels, base);
        // A 16-bit shift moves bit n of every byte to bit 7 of the same byte.
        const __m256i select[4] = {_mm256_slli_epi16(from_first, 3), _mm256_slli_epi16(from_first, 2),
                                   _mm256_slli_epi16(from_first, 1), from_first};
        const __m256i low = look_up_groups<Groups>(table.low + first_group, nibble, select);
        const __m256i high = look_up_groups<Groups>(table.high + first_group, nibble, select);
        __m256i first = _mm256_unpacklo_epi8(low, high), second = _mm256_unpackhi_epi8(low, high);
        if constexpr (Masked) {
            first = _mm256_and_si256(first, odd_mask);
            second = _mm256_and_si256(second, odd_mask);
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(row + x), first);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(row + x + 16), second);
    }
}

template <int32_t Groups, bool Masked>
void look_up_block(uint16_t* block, const BlockLevels& levels, const ShuffleTable* tables, int32_t first,
                   __m256i odd_mask) {
    for (int32_t k = 0; k < 4; ++k)
        look_up_row<Groups, Masked>(block + k * frame_width, levels.row[k], tables[k & 1], first, odd_mask);
}

template <bool Masked>
void draw(uint16_t* target, const uint8_t* field, const ShuffleTable* tables, __m256i odd) {
    BlockLevels levels;
    for (int32_t i = 0; i < noise_block_rows; ++i) {
        const uint8_t* upper = field + i * noise_columns;
        uint8_t least, greatest;
        block_range(upper, &least, &greatest);
        const GroupRun run = group_run(least, greatest);
        block_levels_256(&levels, upper);
        uint16_t* block = target + 4 * i * frame_width;
        switch (run.count) {
            case 1: look_up_block<1, Masked>(block, levels, tables, run.first, odd); break;
            case 2: look_up_block<2, Masked>(block, levels, tables, run.first, odd); break;
            case 4: look_up_block<4, Masked>(block, levels, tables, run.first, odd); break;
            case 8: look_up_block<8, Masked>(block, levels, tables, run.first, odd); break;
            default: look_up_block<16, Masked>(block, levels, tables, run.first, odd); break;
        }
    }
}

}  // namespace

void noise_screen_avx2(uint16_t* target, const uint8_t* field, const uint16_t* bright,
                       const uint16_t* dim, uint16_t odd_mask) {
    ShuffleTable tables[2];
    split_table(&tables[0], bright);
    split_table(&tables[1], dim);
    const __m256i odd = _mm256_set1_epi32(static_cast<int>(0xFFFFu | uint32_t{odd_mask} << 16));
    if (odd_mask == 0xFFFF)
        draw<false>(target, field, tables, odd);
    else
        draw<true>(target, field, tables, odd);
}
#endif
