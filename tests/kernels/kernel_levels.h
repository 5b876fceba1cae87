// The kernel tables a test can run on this processor, besides the reference.
#pragma once
#include <ostream>
#include <string>
#include <vector>

#include "raster/kernels.h"
#include "raster/kernels_table.h"

struct LevelUnderTest {
    std::string name;
    const KernelTable* table;
};

inline std::vector<LevelUnderTest> simd_levels() {
    std::vector<LevelUnderTest> levels;
#if defined(__x86_64__) || defined(__i386__)
    const int best = static_cast<int>(simd_best_level());
    if (best >= static_cast<int>(SimdLevel::sse2)) levels.push_back({"sse2", &kernel_table_sse2});
    if (best >= static_cast<int>(SimdLevel::ssse3)) levels.push_back({"ssse3", &kernel_table_ssse3});
    if (best >= static_cast<int>(SimdLevel::avx2)) levels.push_back({"avx2", &kernel_table_avx2});
#endif
    return levels;
}

inline void PrintTo(const LevelUnderTest& level, std::ostream* os) { *os << level.name; }
