// SSE2 blend kernels: eight pixels per 128-bit register.
#if defined(__x86_64__) || defined(__i386__)
#include <emmintrin.h>

#include "raster/kernels_table.h"

namespace {
struct V {
    using R = __m128i;
    static constexpr int N = 8;
    static R load(const uint16_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
    static void store(uint16_t* p, R v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
    static R set16(uint16_t x) { return _mm_set1_epi16(short(x)); }
    static R set32(uint32_t x) { return _mm_set1_epi32(int(x)); }
    static R zero() { return _mm_setzero_si128(); }
    static R and_(R a, R b) { return _mm_and_si128(a, b); }
    static R or_(R a, R b) { return _mm_or_si128(a, b); }
    static R xor_(R a, R b) { return _mm_xor_si128(a, b); }
    static R andnot(R a, R b) { return _mm_andnot_si128(a, b); }  // ~a & b
    static R add16(R a, R b) { return _mm_add_epi16(a, b); }
    static R add32(R a, R b) { return _mm_add_epi32(a, b); }
    static R sub16(R a, R b) { return _mm_sub_epi16(a, b); }
    static R adds16(R a, R b) { return _mm_adds_epu16(a, b); }
    static R subs16(R a, R b) { return _mm_subs_epu16(a, b); }
    static R mulhi16(R a, R b) { return _mm_mulhi_epu16(a, b); }
    static R cmpeq16(R a, R b) { return _mm_cmpeq_epi16(a, b); }
    static R cmpgt16(R a, R b) { return _mm_cmpgt_epi16(a, b); }
    template <int n> static R srli16(R a) { return _mm_srli_epi16(a, n); }
    // No lane permutes in SSE2: spans sample their source one pixel at a time.
    static int32_t gather16(uint16_t*, const uint16_t*, int32_t, uint64_t&, uint64_t, uint64_t) { return 0; }
};
}  // namespace

#include "raster/kernels_simd.inl"

extern const KernelTable kernel_table_sse2 = {ZL_KERNEL_TABLE_ENTRIES};
#endif
