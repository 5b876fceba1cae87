// The 128-bit lane type of the blend kernels, shared by the SSE2 and SSSE3
// files. With SSSE3 (byte shuffles) the span kernels sample their source in
// registers; with SSE2 alone they sample one pixel at a time.
#pragma once
#include "framework/simd_forms.h"
#if ZL_SIMD_128
#include <emmintrin.h>
#if defined(__SSSE3__)
#include <tmmintrin.h>
#endif

#include <cstdint>

namespace {
struct V {
    using R = __m128i;
    static constexpr int N = 8;         // 16-bit lanes
    static constexpr int lanes128 = 1;  // 128-bit lanes, each shuffled on its own
    static R load(const uint16_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
    static R load(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
    static void store(uint16_t* p, R v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
    static void store(uint8_t* p, R v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
    // The first 4 pixels (64 bits), the rest of the vector 0.
    static R load4(const uint16_t* p) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)); }
    static void store4(uint16_t* p, R v) { _mm_storel_epi64(reinterpret_cast<__m128i*>(p), v); }
    static R load8(const uint16_t* p) { return load(p); }
    static void store8(uint16_t* p, R v) { store(p, v); }
    static R set8(uint8_t x) { return _mm_set1_epi8(char(x)); }
    static R set16(uint16_t x) { return _mm_set1_epi16(short(x)); }
    static R set32(uint32_t x) { return _mm_set1_epi32(int(x)); }
    static R zero() { return _mm_setzero_si128(); }
    static R and_(R a, R b) { return _mm_and_si128(a, b); }
    static R or_(R a, R b) { return _mm_or_si128(a, b); }
    static R xor_(R a, R b) { return _mm_xor_si128(a, b); }
    static R andnot(R a, R b) { return _mm_andnot_si128(a, b); }  // ~a & b
    static R add16(R a, R b) { return _mm_add_epi16(a, b); }
    static R add32(R a, R b) { return _mm_add_epi32(a, b); }
    static R add8(R a, R b) { return _mm_add_epi8(a, b); }
    static R sub8(R a, R b) { return _mm_sub_epi8(a, b); }
    static R sub16(R a, R b) { return _mm_sub_epi16(a, b); }
    static R sub32(R a, R b) { return _mm_sub_epi32(a, b); }
    static R adds8(R a, R b) { return _mm_adds_epu8(a, b); }
    static R adds16(R a, R b) { return _mm_adds_epu16(a, b); }
    static R subs8(R a, R b) { return _mm_subs_epu8(a, b); }
    static R subs16(R a, R b) { return _mm_subs_epu16(a, b); }
    static R mulhi16(R a, R b) { return _mm_mulhi_epu16(a, b); }
    static R mullo16(R a, R b) { return _mm_mullo_epi16(a, b); }
    static R cmpeq8(R a, R b) { return _mm_cmpeq_epi8(a, b); }
    static R cmpeq16(R a, R b) { return _mm_cmpeq_epi16(a, b); }
    static R cmpgt16(R a, R b) { return _mm_cmpgt_epi16(a, b); }
    static R packs32(R a, R b) { return _mm_packs_epi32(a, b); }
    static R packus16(R a, R b) { return _mm_packus_epi16(a, b); }
    static R packs16(R a, R b) { return _mm_packs_epi16(a, b); }
    static int movemask8(R a) { return _mm_movemask_epi8(a); }
    // Each 16-bit element takes its left neighbour's value (the first takes 0).
    static R shift_in16(R a) { return _mm_slli_si128(a, 2); }
    // The low 16 bits of each 32-bit element, sign-extended (for packs32).
    static R low16_signed(R a) { return _mm_srai_epi32(_mm_slli_epi32(a, 16), 16); }
    static R first32(R a) { return _mm_shuffle_epi32(a, 0); }  // element 0 of each 128-bit lane, everywhere
    template <int n> static R srli16(R a) { return _mm_srli_epi16(a, n); }
    template <int n> static R srli32(R a) { return _mm_srli_epi32(a, n); }
    // Per 32-bit element e of 128-bit lane l: (l * per_lane + e + first) * step.
    static R positions(uint32_t step, int per_lane, int first) {
        return _mm_setr_epi32(int(uint32_t(first) * step), int(uint32_t(first + 1) * step),
                              int(uint32_t(first + 2) * step), int(uint32_t(first + 3) * step));
    }

#if defined(__SSSE3__)
    static constexpr bool shuffles = true;
    static R shuffle8(R table, R control) { return _mm_shuffle_epi8(table, control); }
    // One window per 128-bit lane, lane l starting at the given pixel.
    static R windows(const uint16_t* w0, const uint16_t*) { return load(w0); }
    static R windows(const uint8_t* w0, const uint8_t*) { return load(w0); }
#else
    static constexpr bool shuffles = false;
    static R shuffle8(R table, R) { return table; }
    static R windows(const uint16_t* w0, const uint16_t*) { return load(w0); }
    static R windows(const uint8_t* w0, const uint8_t*) { return load(w0); }
#endif
    static R lane_values32(uint32_t lane0, uint32_t) { return set32(lane0); }
};
}  // namespace
#endif
