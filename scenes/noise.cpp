#include "scenes/noise.h"

#include <cstddef>
#include <cstring>

#include "framework/cpu_features.h"
#include "framework/simd_forms.h"
#include "raster/geometry.h"
#include "raster/kernels.h"
#include "raster/palette.h"
#include "scenes/noise_forms.h"
#include "scenes/random.h"
#include "scenes/show_state.h"

namespace {

constexpr int32_t frame_width = 320;

// One 4 x 4 block: the four corner levels, interpolated in 8.8 fixed point.
inline void noise_block(uint16_t* p, int32_t tl, int32_t tr, int32_t bl, int32_t br,
                        const uint16_t* bright, const uint16_t* dim, uint16_t odd_mask) {
    for (int32_t k = 0; k < 4; ++k) {
        const uint16_t* table = (k & 1) ? dim : bright;
        const int32_t left = 256 * tl + 64 * k * (bl - tl);
        const int32_t right = 256 * tr + 64 * k * (br - tr);
        const int32_t step = (right - left) / 4;   // exact: both sides are multiples of 64
        uint16_t* row = p + k * frame_width;
        row[0] = table[left >> 8];
        row[1] = table[(left + step) >> 8] & odd_mask;
        row[2] = table[(left + 2 * step) >> 8];
        row[3] = table[(left + 3 * step) >> 8] & odd_mask;
    }
}

}  // namespace

void make_noise(uint8_t* field, const uint8_t* source, uint8_t amplitude) {
    if (amplitude == 0) {
        if (field != source) std::memmove(field, source, noise_cells);
        return;
    }
    uint16_t numbers[noise_cells];
    random_numbers(numbers, noise_cells);
    const uint16_t base = amplitude / 2;
    // The numbers are never negative, so for a power-of-two amplitude the
    // remainder is the low bits.
    if ((amplitude & (amplitude - 1)) == 0) {
        const uint16_t low_bits = amplitude - 1;
        for (int32_t i = 0; i < noise_cells; ++i) {
            const uint16_t level = static_cast<uint16_t>(source[i] + base + (numbers[i] & low_bits));
            field[i] = static_cast<uint8_t>(level > 255 ? 255 : level);
        }
        return;
    }
    for (int32_t i = 0; i < noise_cells; ++i) {
        const int32_t level = source[i] + base + numbers[i] % amplitude;
        field[i] = static_cast<uint8_t>(level > 255 ? 255 : level);
    }
}

void noise_screen_plain(uint16_t* target, const uint8_t* field, const uint16_t* bright,
                        const uint16_t* dim, uint16_t odd_mask) {
    // Row r of the field (r = -1..39) starts at field + (r + 1) * 80; the cell
    // right of the last one in a row is the first one of the next row.
    for (int32_t i = 0; i < noise_block_rows; ++i) {
        const uint8_t* upper = field + i * noise_columns;
        const uint8_t* lower = upper + noise_columns;
        uint16_t* block = target + 4 * i * frame_width;
        for (int32_t j = 0; j < noise_columns; ++j)
            noise_block(block + 4 * j, upper[j], upper[j + 1], lower[j], lower[j + 1], bright, dim, odd_mask);
    }
}

namespace {

// Where the static frames draw: rows 20 to 179 of the work frame, from the
// field in grid_map_a (row -1 before it).
uint16_t* noise_target() { return work_frame + noise_top_row * frame_width; }
const uint8_t* noise_field() { return grid_map_a - noise_columns; }

// The widest form the level in use allows.
void draw_with(uint16_t* target, const uint8_t* field, const uint16_t* bright, const uint16_t* dim,
               uint16_t odd_mask) {
#if ZL_SIMD_WIDE
    if (simd_at_least(SimdLevel::avx512) && simd_has_avx512_vbmi())
        return noise_screen_avx512(target, field, bright, dim, odd_mask);
    if (simd_at_least(SimdLevel::avx2)) return noise_screen_avx2(target, field, bright, dim, odd_mask);
#endif
#if ZL_SIMD_128
    if (simd_at_least(SimdLevel::sse2)) return noise_screen_sse2(target, field, bright, dim, odd_mask);
#endif
    noise_screen_plain(target, field, bright, dim, odd_mask);
}

}  // namespace

void draw_noise_screen(uint16_t* target, const uint8_t* field) {
    draw_with(target, field, palette_bright, palette_dim, 0xFFFF);
}

void clear_letterbox(uint16_t* frame) {
    const size_t bar = sizeof(uint16_t) * static_cast<size_t>(geometry.width) * letterbox_rows;
    std::memset(frame, 0, bar);
    std::memset(frame + static_cast<ptrdiff_t>(geometry.width) * (geometry.height - letterbox_rows), 0,
                bar);
}

void draw_static_frame() {
    clear_letterbox(work_frame);
    make_noise(grid_map_a, grid_map_b, 64);
    draw_noise_screen(noise_target(), noise_field());
}

namespace {

// The bars of a static frame with kernel(colour) run over them.
void letterbox_then(NoisePairKernel kernel, uint16_t colour) {
    clear_letterbox(work_frame);
    const int32_t bar = geometry.width * letterbox_rows;
    kernel(colour, bar, work_frame, work_frame);
    uint16_t* bottom = work_frame + static_cast<ptrdiff_t>(geometry.width) * (geometry.height - letterbox_rows);
    kernel(colour, bar, bottom, bottom);
}

// The SSE2 form is taken (at the SSE2 and SSSE3 levels): it applies a pair
// kernel to its table of pixel pairs.
bool pair_form() {
#if ZL_SIMD_128
    return simd_at_least(SimdLevel::sse2) && !simd_at_least(SimdLevel::avx2);
#else
    return false;
#endif
}

}  // namespace

// The subtraction works pixel by pixel (but for the pairs' second pixels,
// whose low blue bit it clears), so it is folded into the colour tables: each
// entry lowered as one pixel, the odd columns (every row starts a pair)
// masked by the forms.
void draw_static_frame_faded(uint16_t colour) {
    letterbox_then(subtract_colour_pairs, colour);
    make_noise(grid_map_a, grid_map_b, 64);
#if ZL_SIMD_128
    if (pair_form())
        return noise_screen_sse2_pairs(noise_target(), noise_field(), palette_bright, palette_dim, 0xFFFF,
                                       subtract_colour_pairs, colour);
#endif
    uint16_t bright[palette_entry_count], dim[palette_entry_count];
    subtract_colour_row(colour, palette_entry_count, palette_bright, bright);
    subtract_colour_row(colour, palette_entry_count, palette_dim, dim);
    draw_with(noise_target(), noise_field(), bright, dim, 0xFFFE);
}

// The addition carries from a pair's first pixel into its second, so only the
// pair table of the SSE2 form can take it; elsewhere it runs over the static.
void draw_static_frame_flashed(uint16_t colour) {
    letterbox_then(add_colour_pairs, colour);
    make_noise(grid_map_a, grid_map_b, 64);
#if ZL_SIMD_128
    if (pair_form())
        return noise_screen_sse2_pairs(noise_target(), noise_field(), palette_bright, palette_dim, 0xFFFF,
                                       add_colour_pairs, colour);
#endif
    draw_noise_screen(noise_target(), noise_field());
    add_colour_pairs(colour, noise_screen_rows * frame_width, noise_target(), noise_target());
}
