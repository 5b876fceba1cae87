// The kernel tables a test can run on this processor, besides the reference.
#pragma once
#include <ostream>
#include <string>
#include <vector>

#include "framework/simd_forms.h"
#include "raster/kernels.h"
#include "raster/kernels_table.h"

// Pairs each SIMD kernel table that is compiled in and that the processor can run with a name,
// which labels the tests and their failure messages.
struct LevelUnderTest {
    std::string name;
    const KernelTable* table;
};

inline std::vector<LevelUnderTest> simd_levels() {
    std::vector<LevelUnderTest> levels;
    // Both blocks below can be compiled out, which would leave this unused.
    [[maybe_unused]] const int best = static_cast<int>(simd_best_level());
#if ZL_SIMD_128
    if (best >= static_cast<int>(SimdLevel::sse2)) levels.push_back({"sse2", &kernel_table_sse2});
    if (best >= static_cast<int>(SimdLevel::ssse3)) levels.push_back({"ssse3", &kernel_table_ssse3});
#endif
#if ZL_SIMD_WIDE
    if (best >= static_cast<int>(SimdLevel::avx2)) levels.push_back({"avx2", &kernel_table_avx2});
#endif
    return levels;
}

// GoogleTest finds this overload by argument-dependent lookup and prints the name instead of raw
// bytes.
inline void PrintTo(const LevelUnderTest& level, std::ostream* os) { *os << level.name; }
