/*
 * Picks the SIMD level that vector code may use and remembers it. The processor is probed once;
 * the first query of the level in use combines that result with ZL_SIMD and stores the outcome in
 * one atomic, which later queries just read. Forcing a level writes the same atomic, clamped to
 * what the processor supports; if that happens before the first query, simd_level does not consult
 * the environment.
 */
#include "framework/cpu_features.h"

#include "framework/simd_forms.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Indexed by the numeric value of SimdLevel, so the order here must follow the enum.
constexpr const char* level_names[] = {"plain", "sse2", "ssse3", "avx2", "avx512"};

bool has_vbmi() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512vbmi");
#else
    return false;
#endif
}

SimdLevel lower(SimdLevel a, SimdLevel b) { return static_cast<int>(a) < static_cast<int>(b) ? a : b; }

// -1 means that no level has been chosen yet; real levels start at 0.
std::atomic<int> level_in_use{-1};

}  // namespace

SimdLevel simd_best_level() {
#if defined(__x86_64__) || defined(__i386__)
    static const SimdLevel best = [] {
        __builtin_cpu_init();
        // The tests run from highest to lowest and each level needs its whole set: a processor
        // with avx512f but no avx512vl falls through to the avx2 test.
        if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
            __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx2"))
            return SimdLevel::avx512;
        if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2") &&
            __builtin_cpu_supports("popcnt"))
            return SimdLevel::avx2;
        if (__builtin_cpu_supports("ssse3")) return SimdLevel::ssse3;
        if (__builtin_cpu_supports("sse2")) return SimdLevel::sse2;
        return SimdLevel::plain;
    }();
    return best;
#elif ZL_SIMD_128
    // WebAssembly SIMD is there whenever the module loads at all, and it has
    // all the SSSE3 forms need (byte shuffles included).
    return SimdLevel::ssse3;
#else
    return SimdLevel::plain;
#endif
}

const char* simd_level_name(SimdLevel level) {
    const int i = static_cast<int>(level);
    return i >= 0 && i < 5 ? level_names[i] : "plain";
}

bool simd_level_from_name(const char* name, SimdLevel* level) {
    for (int i = 0; i < 5; ++i)
        if (name != nullptr && std::strcmp(name, level_names[i]) == 0) {
            *level = static_cast<SimdLevel>(i);
            return true;
        }
    return false;
}

SimdRequest simd_request() {
    const char* asked = std::getenv("ZL_SIMD");
    if (asked == nullptr || *asked == 0) return {SimdRequest::none, SimdLevel::plain};
    SimdLevel level;
    // The match is exact and case-sensitive, so "AVX2" is invalid; level stays unset then and is
    // not read.
    if (!simd_level_from_name(asked, &level)) return {SimdRequest::invalid, SimdLevel::plain};
    return {SimdRequest::level, level};
}

SimdLevel simd_force_level(SimdLevel level) {
    // Asking for avx512 on a processor whose best is avx2 stores and returns avx2.
    const SimdLevel used = lower(level, simd_best_level());
    level_in_use.store(static_cast<int>(used), std::memory_order_release);
    return used;
}

SimdLevel simd_level() {
    const int level = level_in_use.load(std::memory_order_acquire);
    if (level >= 0) return static_cast<SimdLevel>(level);
    const SimdRequest request = simd_request();
    if (request.kind == SimdRequest::invalid)
        std::fprintf(stderr, "ZL_SIMD must be avx512, avx2, ssse3, sse2 or plain; using %s\n",
                     simd_level_name(simd_best_level()));
    return simd_force_level(request.kind == SimdRequest::level ? request.asked : simd_best_level());
}

bool simd_has_avx512_vbmi() {
    // This rests on the best level, not the one in use, so forcing a lower level does not change
    // the answer.
    static const bool vbmi = simd_best_level() == SimdLevel::avx512 && has_vbmi();
    return vbmi;
}
