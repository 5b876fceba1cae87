// Picks the blend kernels' instruction-set level once and forwards every
// public kernel through that level's table.
#include <atomic>

#include "raster/kernels.h"
#include "raster/kernels_reference.h"
#include "raster/kernels_table.h"

extern const KernelTable kernel_table_plain = {
    add_rows_ref, add_colour_pairs_ref, add_colour_row_ref, subtract_colour_pairs_ref,
    subtract_colour_row_ref, subtract_colour_keyed_row_ref, subtract_colours_add_rows_ref,
    subtract_colour_add_self_row_ref, blur4_row_ref, average_565_coarse_ref, average_565_coarse_dual_ref,
    average_565_ref, average_565_dual_ref, span_copy_ref, span_copy_keyed_ref, span_average_ref,
    span_add_ref, span_add_colour_ref, span_subtract_colour_ref, span_subtract_colour_add_ref,
    span_copy8_ref, span_copy8_keyed_ref};

namespace {

std::atomic<const KernelTable*> active_table{nullptr};
std::atomic<int> active_level{-1};

const KernelTable& table_of(KernelLevel level) {
#if defined(__x86_64__) || defined(__i386__)
    if (level == KernelLevel::avx2) return kernel_table_avx2;
    if (level == KernelLevel::ssse3) return kernel_table_ssse3;
    if (level == KernelLevel::sse2) return kernel_table_sse2;
#endif
    return kernel_table_plain;
}

KernelLevel install(KernelLevel level) {
    active_table.store(&table_of(level), std::memory_order_release);
    active_level.store(int(level), std::memory_order_release);
    return level;
}

}  // namespace

KernelLevel kernel_best_level() {
#if defined(__x86_64__) || defined(__i386__)
    static const KernelLevel best = [] {
        __builtin_cpu_init();
        if (__builtin_cpu_supports("avx2")) return KernelLevel::avx2;
        if (__builtin_cpu_supports("ssse3")) return KernelLevel::ssse3;
        if (__builtin_cpu_supports("sse2")) return KernelLevel::sse2;
        return KernelLevel::plain;
    }();
    return best;
#elif defined(__wasm_simd128__)
    return KernelLevel::ssse3;   // the SSSE3 forms, built as WebAssembly SIMD
#else
    return KernelLevel::plain;
#endif
}

KernelLevel kernel_force_level(KernelLevel level) {
    KernelLevel best = kernel_best_level();
    return install(int(level) > int(best) ? best : level);
}

KernelLevel kernel_level() {
    int level = active_level.load(std::memory_order_acquire);
    return level < 0 ? install(kernel_best_level()) : KernelLevel(level);
}

const char* kernel_level_name(KernelLevel level) {
    switch (level) {
        case KernelLevel::avx2: return "avx2";
        case KernelLevel::ssse3: return "ssse3";
        case KernelLevel::sse2: return "sse2";
        default: return "plain";
    }
}

const KernelTable& kernel_table() {
    const KernelTable* table = active_table.load(std::memory_order_acquire);
    if (!table) {
        install(kernel_best_level());
        table = active_table.load(std::memory_order_acquire);
    }
    return *table;
}

void add_rows(uint16_t* dst, const uint16_t* a, const uint16_t* b, int32_t count) {
    kernel_table().add_rows(dst, a, b, count);
}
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
void span_copy8(uint8_t* dst, const uint8_t* src, int32_t count, uint32_t u, uint32_t s) {
    kernel_table().span_copy8(dst, src, count, u, s);
}
void span_copy8_keyed(uint8_t* dst, const uint8_t* src, int32_t count, uint32_t u, uint32_t s) {
    kernel_table().span_copy8_keyed(dst, src, count, u, s);
}
