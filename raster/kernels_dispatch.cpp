// Forwards every public blend kernel through the table of the
// instruction-set level in use.
#include "raster/kernels.h"
#include "raster/kernels_reference.h"
#include "raster/kernels_table.h"

// Routes each public blend kernel to one of several interchangeable implementations. A wrapper
// asks kernel_table() for the current table on every call and passes its arguments on in the same
// order, so no table is cached here. The table below holds the portable loops and is the fallback.
// Its entries are matched to KernelTable by position, and several share a signature, so swapping
// two names such as add_colour_row_ref and subtract_colour_row_ref would still compile.
extern const KernelTable kernel_table_plain = {
    add_rows_ref, add_colour_pairs_ref, add_colour_row_ref, subtract_colour_pairs_ref,
    subtract_colour_row_ref, subtract_colour_keyed_row_ref, subtract_colours_add_rows_ref,
    subtract_colour_add_self_row_ref, blur4_row_ref, average_565_coarse_ref, average_565_coarse_dual_ref,
    average_565_ref, average_565_dual_ref, span_copy_ref, span_copy_keyed_ref, span_average_ref,
    span_add_ref, span_add_colour_ref, span_subtract_colour_ref, span_subtract_colour_add_ref,
    span_copy8_ref, span_copy8_keyed_ref};

// The returned reference stays valid for the whole run, since each table is a namespace-scope
// constant. Builds without ZL_SIMD_128 have no switch at all and go straight to the plain table.
const KernelTable& kernel_table() {
#if ZL_SIMD_128
    switch (simd_level()) {
#if ZL_SIMD_WIDE
        // This level has no table of its own and shares the AVX2 one.
        case SimdLevel::avx512:
        case SimdLevel::avx2: return kernel_table_avx2;
#endif
        case SimdLevel::ssse3: return kernel_table_ssse3;
        case SimdLevel::sse2: return kernel_table_sse2;
        default: break;
    }
#endif
    return kernel_table_plain;
}

void add_rows(uint16_t* dst, const uint16_t* a, const uint16_t* b, int32_t count) {
    kernel_table().add_rows(dst, a, b, count);
}
// Works on whole pairs by the reference rule: with count 5, pixels 0 to 3 are written and the
// fifth stays as it was.
void add_colour_pairs(uint16_t colour, int32_t count, const uint16_t* src, uint16_t* dst) {
    kernel_table().add_colour_pairs(colour, count, src, dst);
}
void add_colour_row(uint16_t colour, int32_t count, const uint16_t* src, uint16_t* dst) {
    kernel_table().add_colour_row(colour, count, src, dst);
}
void subtract_colour_pairs(uint16_t colour, int32_t count, const uint16_t* src, uint16_t* dst) {
    kernel_table().subtract_colour_pairs(colour, count, src, dst);
}
void subtract_colour_row(uint16_t colour, int32_t count, const uint16_t* src, uint16_t* dst) {
    kernel_table().subtract_colour_row(colour, count, src, dst);
}
// A pixel whose difference comes out as 0 leaves dst as it was, so dst must already hold the
// picture underneath.
void subtract_colour_keyed_row(uint16_t colour, int32_t count, const uint16_t* src, uint16_t* dst) {
    kernel_table().subtract_colour_keyed_row(colour, count, src, dst);
}
void subtract_colours_add_rows(uint16_t colour1, uint16_t colour2, int32_t count, const uint16_t* src1,
                               const uint16_t* src2, uint16_t* dst) {
    kernel_table().subtract_colours_add_rows(colour1, colour2, count, src1, src2, dst);
}
void subtract_colour_add_self_row(uint16_t colour, int32_t count, const uint16_t* src, uint16_t* dst) {
    kernel_table().subtract_colour_add_self_row(colour, count, src, dst);
}
// The pixels are both input and output. row_length is a distance in pixels, not bytes, and is used
// in both directions to reach the rows above and below.
void blur4_row(uint16_t* pixels, int32_t count, int32_t row_length) {
    kernel_table().blur4_row(pixels, count, row_length);
}
void average_565_coarse(uint16_t* dst, const uint16_t* a, const uint16_t* b, int32_t count) {
    kernel_table().average_565_coarse(dst, a, b, count);
}
void average_565_coarse_dual(uint16_t* dst1, uint16_t* dst2, const uint16_t* a, const uint16_t* b,
                             int32_t count) {
    kernel_table().average_565_coarse_dual(dst1, dst2, a, b, count);
}
// The destination comes after the sources here but before them in average_565_coarse; as uint16_t*
// converts to const uint16_t*, a mixed-up call can still compile.
void average_565(const uint16_t* a, const uint16_t* b, uint16_t* dst, int32_t count) {
    kernel_table().average_565(a, b, dst, count);
}
void average_565_dual(const uint16_t* a, const uint16_t* b, uint16_t* dst1, uint16_t* dst2, int32_t count) {
    kernel_table().average_565_dual(a, b, dst1, dst2, count);
}
void span_copy(uint16_t* dst, const uint16_t* src, int32_t count, uint32_t u, uint32_t s) {
    kernel_table().span_copy(dst, src, count, u, s);
}
void span_copy_keyed(uint16_t* dst, const uint16_t* src, int32_t count, uint32_t u, uint32_t s) {
    kernel_table().span_copy_keyed(dst, src, count, u, s);
}
void span_average(uint16_t* dst, const uint16_t* src, int32_t count, uint32_t u, uint32_t s) {
    kernel_table().span_average(dst, src, count, u, s);
}
void span_add(uint16_t* dst, const uint16_t* src, int32_t count, uint32_t u, uint32_t s) {
    kernel_table().span_add(dst, src, count, u, s);
}
// The span kernels take the colour last, while the row kernels take it first.
void span_add_colour(uint16_t* dst, const uint16_t* src, int32_t count, uint32_t u, uint32_t s,
                     uint16_t colour) {
    kernel_table().span_add_colour(dst, src, count, u, s, colour);
}
void span_subtract_colour(uint16_t* dst, const uint16_t* src, int32_t count, uint32_t u, uint32_t s,
                          uint16_t colour) {
    kernel_table().span_subtract_colour(dst, src, count, u, s, colour);
}
void span_subtract_colour_add(uint16_t* dst, const uint16_t* src, int32_t count, uint32_t u, uint32_t s,
                              uint16_t colour) {
    kernel_table().span_subtract_colour_add(dst, src, count, u, s, colour);
}
// u and s stay in 16.16 form for byte pixels, so one whole unit moves one source byte.
void span_copy8(uint8_t* dst, const uint8_t* src, int32_t count, uint32_t u, uint32_t s) {
    kernel_table().span_copy8(dst, src, count, u, s);
}
void span_copy8_keyed(uint8_t* dst, const uint8_t* src, int32_t count, uint32_t u, uint32_t s) {
    kernel_table().span_copy8_keyed(dst, src, count, u, s);
}
