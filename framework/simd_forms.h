// Which SIMD forms this build compiles. x86 builds have them all, picked at
// run time by simd_level(). The web build (emscripten with -msimd128 -msse2,
// and -mssse3 for the SSSE3 files) translates the SSE2 and SSSE3 intrinsics
// into WebAssembly SIMD, so it has the 128-bit forms but no AVX2 or AVX-512
// ones. ZL_SIMD_128: the SSE2 and SSSE3 forms; ZL_SIMD_WIDE: AVX2 and AVX-512.
#pragma once

#if defined(__x86_64__) || defined(__i386__)
#define ZL_SIMD_128 1
#define ZL_SIMD_WIDE 1
#elif defined(__EMSCRIPTEN__) && defined(__wasm_simd128__) && defined(__SSE2__)
#define ZL_SIMD_128 1
#define ZL_SIMD_WIDE 0
#else
#define ZL_SIMD_128 0
#define ZL_SIMD_WIDE 0
#endif
