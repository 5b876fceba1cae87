// The processor's SIMD instruction-set levels, detected once, and the one
// switch that forces a lower level: ZL_SIMD=avx512|avx2|ssse3|sse2|plain in
// the environment, or simd_force_level from a test. Every form written for
// an instruction set asks simd_level() which one may run.
#pragma once

enum class SimdLevel { plain, sse2, ssse3, avx2, avx512 };

// avx512 means AVX-512 F, BW and VL; avx2 also BMI1, BMI2 and POPCNT. The
// web build, compiled for WebAssembly SIMD, has ssse3 (framework/simd_forms.h).
SimdLevel simd_best_level();

// The level in use: the best one, lowered by ZL_SIMD (read at the first call)
// or by simd_force_level. Never above the best.
SimdLevel simd_level();
inline bool simd_at_least(SimdLevel level) { return static_cast<int>(simd_level()) >= static_cast<int>(level); }

// Forces a level, clamped to the best; returns the level now in use.
SimdLevel simd_force_level(SimdLevel level);

// Whether the processor has AVX-512 VBMI (byte permutes) besides the avx512
// level; a form that needs it runs only while the level in use is avx512.
bool simd_has_avx512_vbmi();

// "plain", "sse2", "ssse3", "avx2", "avx512".
const char* simd_level_name(SimdLevel level);
bool simd_level_from_name(const char* name, SimdLevel* level);

// What ZL_SIMD asks for: nothing (unset or empty), a level, or a name that
// is not one (the best level is used then, with a warning on stderr).
struct SimdRequest {
    enum Kind { none, level, invalid } kind;
    SimdLevel asked;
};
SimdRequest simd_request();
