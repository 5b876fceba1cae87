// The main function of every benchmark program. ZL_SIMD (avx512, avx2,
// ssse3, sse2 or plain) forces the instruction-set level that every SIMD form
// runs at, so one build gives the figures of each level; the level in use is
// named in the context ("simd_level"). A level the processor does not have
// skips the program with a line saying so; a name that is no level fails.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

#include "framework/cpu_features.h"

inline int bench_main(int argc, char** argv) {
    const SimdRequest request = simd_request();
    if (request.kind == SimdRequest::invalid) {
        std::fprintf(stderr, "ZL_SIMD must be avx512, avx2, ssse3, sse2 or plain (it is \"%s\")\n",
                     std::getenv("ZL_SIMD"));
        return 1;
    }
    if (request.kind == SimdRequest::level && request.asked > simd_best_level()) {
        std::printf("ZL_SIMD=%s: this processor does not have it (its best level is %s); skipped\n",
                    simd_level_name(request.asked), simd_level_name(simd_best_level()));
        return 0;
    }
    benchmark::AddCustomContext("simd_level", simd_level_name(simd_level()));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

#define ZL_BENCH_MAIN() \
    int main(int argc, char** argv) { return bench_main(argc, argv); }
