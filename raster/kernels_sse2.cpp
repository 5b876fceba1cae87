// SSE2 blend kernels: eight pixels per 128-bit register; spans sample their
// source one pixel at a time.
#include "raster/kernels_table.h"
#if ZL_SIMD_128
#include "raster/kernels_v128.h"

#include "raster/kernels_simd.inl"

extern const KernelTable kernel_table_sse2 = {ZL_KERNEL_TABLE_ENTRIES};
#endif
