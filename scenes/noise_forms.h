// The forms of the noise-screen drawing, with the two colour tables passed
// in: a plain one for every processor and one per instruction set.
// draw_noise_screen takes the widest that the level in use allows
// (simd_level()). Each draws 160 rows of 320 pixels from the field, exactly
// as draw_noise_screen describes, and ANDs the pixels of odd columns with
// odd_mask (0xFFFF, or 0xFFFE for a fade folded into the tables).
#pragma once
#include <cstdint>

void noise_screen_plain(uint16_t* target, const uint8_t* field, const uint16_t* bright,
                        const uint16_t* dim, uint16_t odd_mask);

// SSE2 (also taken at the SSSE3 level): only where the build has the 128-bit
// forms (framework/simd_forms.h).
void noise_screen_sse2(uint16_t* target, const uint8_t* field, const uint16_t* bright,
                       const uint16_t* dim, uint16_t odd_mask);
// The SSE2 form draws through a table of pixel pairs (an even column and the
// odd one after it); kernel, when set, is a pair kernel of raster/kernels.h
// applied with colour to the table's pairs, so that the frame comes out as if
// the kernel had then run over it. Its first pixel must depend on the first
// source pixel alone and its second on the second, but for bit 0, which is 0
// or the first's carry: subtract_colour_pairs and add_colour_pairs.
using NoisePairKernel = void (*)(uint16_t colour, int32_t count, const uint16_t* src, uint16_t* dst);
void noise_screen_sse2_pairs(uint16_t* target, const uint8_t* field, const uint16_t* bright,
                             const uint16_t* dim, uint16_t odd_mask, NoisePairKernel kernel,
                             uint16_t colour);

// Only where the processor has AVX2.
void noise_screen_avx2(uint16_t* target, const uint8_t* field, const uint16_t* bright,
                       const uint16_t* dim, uint16_t odd_mask);

// With AVX-512 byte permutes; only where simd_has_avx512_vbmi().
void noise_screen_avx512(uint16_t* target, const uint8_t* field, const uint16_t* bright,
                         const uint16_t* dim, uint16_t odd_mask);
