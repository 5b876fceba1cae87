// Blend kernels: the inner loops that combine runs of RGB565 pixels.
//
// All arithmetic works on the packed pixel: the three channels are added or
// subtracted together, and the carries or borrows that cross channel borders
// are caught at bits 5, 11 and 16 and repaired. The results, including the
// low bits that the masks drop, are exact; every form (plain, SSE2, SSSE3, AVX2)
// gives the same bits.
//
// Row kernels walk runs of equal length. A destination may be the very same
// run as a source (fades in place); partly overlapping runs are not allowed.
// A count of 0 or less does nothing; the pair kernels handle pixels two at a
// time from the first one and leave an odd last pixel untouched.
//
// Span kernels sample their source through a 16.16 fixed-point stepper: with
// u = start and s = step, destination pixel 0 reads source pixel
// (u >> 16) + (s >> 16) and the running fraction carries into the index.
// The caller keeps every sampled index inside the source row; the
// destination row does not overlap the source row.
#pragma once
#include <cstdint>

#include "framework/cpu_features.h"

// Row kernels.
void add_rows(uint16_t* dst, const uint16_t* a, const uint16_t* b, int32_t count);
void add_colour_pairs(uint16_t colour, int32_t count, const uint16_t* src, uint16_t* dst);
void add_colour_row(uint16_t colour, int32_t count, const uint16_t* src, uint16_t* dst);
void subtract_colour_pairs(uint16_t colour, int32_t count, const uint16_t* src, uint16_t* dst);
void subtract_colour_row(uint16_t colour, int32_t count, const uint16_t* src, uint16_t* dst);
void subtract_colour_keyed_row(uint16_t colour, int32_t count, const uint16_t* src, uint16_t* dst);
void subtract_colours_add_rows(uint16_t colour1, uint16_t colour2, int32_t count,
                               const uint16_t* src1, const uint16_t* src2, uint16_t* dst);
void subtract_colour_add_self_row(uint16_t colour, int32_t count, const uint16_t* src, uint16_t* dst);
// In place, left to right: each pixel becomes the sum of quarters of its
// left, right, lower and upper neighbours (row_length pixels apart), reading
// neighbours this call has already updated. All four must be addressable.
void blur4_row(uint16_t* pixels, int32_t count, int32_t row_length);
void average_565_coarse(uint16_t* dst, const uint16_t* a, const uint16_t* b, int32_t count);
void average_565_coarse_dual(uint16_t* dst1, uint16_t* dst2, const uint16_t* a, const uint16_t* b,
                             int32_t count);

// Halving average of two frames, in pixel pairs (an odd last pixel is left).
// In the dual form source b may be destination 2.
void average_565(const uint16_t* a, const uint16_t* b, uint16_t* dst, int32_t count);
void average_565_dual(const uint16_t* a, const uint16_t* b, uint16_t* dst1, uint16_t* dst2,
                      int32_t count);

// Span kernels: destination row, source row, count, start u, step s (16.16).
void span_copy(uint16_t* dst, const uint16_t* src, int32_t count, uint32_t u, uint32_t s);
void span_copy_keyed(uint16_t* dst, const uint16_t* src, int32_t count, uint32_t u, uint32_t s);
void span_average(uint16_t* dst, const uint16_t* src, int32_t count, uint32_t u, uint32_t s);
void span_add(uint16_t* dst, const uint16_t* src, int32_t count, uint32_t u, uint32_t s);
void span_add_colour(uint16_t* dst, const uint16_t* src, int32_t count, uint32_t u, uint32_t s,
                     uint16_t colour);
void span_subtract_colour(uint16_t* dst, const uint16_t* src, int32_t count, uint32_t u, uint32_t s,
                          uint16_t colour);
void span_subtract_colour_add(uint16_t* dst, const uint16_t* src, int32_t count, uint32_t u,
                              uint32_t s, uint16_t colour);
void span_copy8(uint8_t* dst, const uint8_t* src, int32_t count, uint32_t u, uint32_t s);
void span_copy8_keyed(uint8_t* dst, const uint8_t* src, int32_t count, uint32_t u, uint32_t s);

// The kernels run at the instruction-set level simd_level() gives
// (framework/cpu_features.h); above AVX2 they take the AVX2 forms.
