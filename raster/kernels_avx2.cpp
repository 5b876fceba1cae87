// AVX2 blend kernels: sixteen pixels per 256-bit register. Only called when
// the processor reports AVX2.
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

#include "raster/kernels_table.h"

namespace {
struct V {
    using R = __m256i;
    static constexpr int N = 16;
    static R load(const uint16_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
    static void store(uint16_t* p, R v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
    static R set16(uint16_t x) { return _mm256_set1_epi16(short(x)); }
    static R set32(uint32_t x) { return _mm256_set1_epi32(int(x)); }
    static R zero() { return _mm256_setzero_si256(); }
    static R and_(R a, R b) { return _mm256_and_si256(a, b); }
    static R or_(R a, R b) { return _mm256_or_si256(a, b); }
    static R xor_(R a, R b) { return _mm256_xor_si256(a, b); }
    static R andnot(R a, R b) { return _mm256_andnot_si256(a, b); }  // ~a & b
    static R add16(R a, R b) { return _mm256_add_epi16(a, b); }
    static R add32(R a, R b) { return _mm256_add_epi32(a, b); }
    static R sub16(R a, R b) { return _mm256_sub_epi16(a, b); }
    static R adds16(R a, R b) { return _mm256_adds_epu16(a, b); }
    static R subs16(R a, R b) { return _mm256_subs_epu16(a, b); }
    static R mulhi16(R a, R b) { return _mm256_mulhi_epu16(a, b); }
    static R cmpeq16(R a, R b) { return _mm256_cmpeq_epi16(a, b); }
    static R cmpgt16(R a, R b) { return _mm256_cmpgt_epi16(a, b); }
    template <int n> static R srli16(R a) { return _mm256_srli_epi16(a, n); }

    // Samples 8 destination pixels from one 16-pixel window of the source:
    // each lane picks its 32-bit word with a lane permute and shifts its
    // pixel down. Works while 8 steps stay inside the window (s at most 2.0),
    // and only where the whole window lies at or before the span's last
    // sampled pixel, so nothing past the source row is read.
    static __m256i sample8(const uint16_t* src, uint64_t pos, __m256i offsets) {
        const uint16_t* window = src + uint32_t(pos >> 16);
        __m256i w = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(window));
        __m256i rel = _mm256_srli_epi32(_mm256_add_epi32(_mm256_set1_epi32(int(pos & 0xFFFF)), offsets), 16);
        __m256i word = _mm256_permutevar8x32_epi32(w, _mm256_srli_epi32(rel, 1));
        __m256i shift = _mm256_slli_epi32(_mm256_and_si256(rel, _mm256_set1_epi32(1)), 4);
        return _mm256_and_si256(_mm256_srlv_epi32(word, shift), _mm256_set1_epi32(0xFFFF));
    }
    static int32_t gather16(uint16_t* out, const uint16_t* src, int32_t n, uint64_t& pos, uint64_t step,
                            uint64_t last_index) {
        if (step > 0x20000) return 0;
        const __m256i offsets = _mm256_mullo_epi32(_mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7),
                                                   _mm256_set1_epi32(int(step)));
        int32_t k = 0;
        for (; k + 16 <= n; k += 16) {
            uint64_t pos8 = pos + 8 * step;
            if ((pos8 >> 16) + 15 > last_index) break;
            __m256i lo = sample8(src, pos, offsets), hi = sample8(src, pos8, offsets);
            __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi32(lo, hi), 0xD8);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + k), packed);
            pos += 16 * step;
        }
        return k;
    }
};
}  // namespace

#include "raster/kernels_simd.inl"

extern const KernelTable kernel_table_avx2 = {ZL_KERNEL_TABLE_ENTRIES};
#endif
