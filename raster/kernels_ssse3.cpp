// SSSE3 blend kernels: the SSE2 forms, with spans sampled in registers by
// byte shuffles. Only called when the processor reports SSSE3.
#include "raster/kernels_table.h"
#if ZL_SIMD_128
#include "raster/kernels_v128.h"

#include "raster/kernels_simd.inl"

extern const KernelTable kernel_table_ssse3 = {ZL_KERNEL_TABLE_ENTRIES};
#endif
