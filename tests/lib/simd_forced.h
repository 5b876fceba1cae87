// For test programs that make test runs again at each forced SIMD level
// (ZL_SIMD=avx512|avx2|ssse3|sse2|plain): included by one file of the
// program, it skips every test where the processor lacks the level asked
// for, with a line saying so, and fails them where ZL_SIMD names no level.
#pragma once
#include <gtest/gtest.h>

#include "framework/cpu_features.h"

class SimdForcedLevel : public ::testing::Environment {
public:
    void SetUp() override {
        const SimdRequest request = simd_request();
        if (request.kind == SimdRequest::invalid) FAIL() << "ZL_SIMD must be avx512, avx2, ssse3, sse2 or plain";
        if (request.kind == SimdRequest::level && request.asked > simd_best_level())
            GTEST_SKIP() << "ZL_SIMD=" << simd_level_name(request.asked)
                         << ": this processor does not have it (its best level is "
                         << simd_level_name(simd_best_level()) << ")";
    }
};

inline ::testing::Environment* const simd_forced_level =
    ::testing::AddGlobalTestEnvironment(new SimdForcedLevel);
