// One instruction-set level's blend kernels as a table of function pointers;
// the public kernels call through the table of the level in use.
#pragma once
#include <cstdint>

#include "framework/simd_forms.h"

struct KernelTable {
    void (*add_rows)(uint16_t*, const uint16_t*, const uint16_t*, int32_t);
    void (*add_colour_pairs)(uint16_t, int32_t, const uint16_t*, uint16_t*);
    void (*add_colour_row)(uint16_t, int32_t, const uint16_t*, uint16_t*);
    void (*subtract_colour_pairs)(uint16_t, int32_t, const uint16_t*, uint16_t*);
    void (*subtract_colour_row)(uint16_t, int32_t, const uint16_t*, uint16_t*);
    void (*subtract_colour_keyed_row)(uint16_t, int32_t, const uint16_t*, uint16_t*);
    void (*subtract_colours_add_rows)(uint16_t, uint16_t, int32_t, const uint16_t*, const uint16_t*, uint16_t*);
    void (*subtract_colour_add_self_row)(uint16_t, int32_t, const uint16_t*, uint16_t*);
    void (*blur4_row)(uint16_t*, int32_t, int32_t);
    void (*average_565_coarse)(uint16_t*, const uint16_t*, const uint16_t*, int32_t);
    void (*average_565_coarse_dual)(uint16_t*, uint16_t*, const uint16_t*, const uint16_t*, int32_t);
    void (*average_565)(const uint16_t*, const uint16_t*, uint16_t*, int32_t);
    void (*average_565_dual)(const uint16_t*, const uint16_t*, uint16_t*, uint16_t*, int32_t);
    void (*span_copy)(uint16_t*, const uint16_t*, int32_t, uint32_t, uint32_t);
    void (*span_copy_keyed)(uint16_t*, const uint16_t*, int32_t, uint32_t, uint32_t);
    void (*span_average)(uint16_t*, const uint16_t*, int32_t, uint32_t, uint32_t);
    void (*span_add)(uint16_t*, const uint16_t*, int32_t, uint32_t, uint32_t);
    void (*span_add_colour)(uint16_t*, const uint16_t*, int32_t, uint32_t, uint32_t, uint16_t);
    void (*span_subtract_colour)(uint16_t*, const uint16_t*, int32_t, uint32_t, uint32_t, uint16_t);
    void (*span_subtract_colour_add)(uint16_t*, const uint16_t*, int32_t, uint32_t, uint32_t, uint16_t);
    void (*span_copy8)(uint8_t*, const uint8_t*, int32_t, uint32_t, uint32_t);
    void (*span_copy8_keyed)(uint8_t*, const uint8_t*, int32_t, uint32_t, uint32_t);
};

// Each level's table; the SIMD ones exist only where the build has their
// forms (framework/simd_forms.h).
extern const KernelTable kernel_table_plain;
#if ZL_SIMD_128
extern const KernelTable kernel_table_sse2;
extern const KernelTable kernel_table_ssse3;
#endif
#if ZL_SIMD_WIDE
extern const KernelTable kernel_table_avx2;
#endif

// The table of the level in use.
const KernelTable& kernel_table();
