// AVX2 blend kernels: sixteen pixels per 256-bit register. Only called when
// the processor reports AVX2.
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

#include "raster/kernels_table.h"

namespace {
// Gives AVX2 integer instructions the same names as the 128-bit V, so that kernel bodies included
// after the type can be written once and run at either width. Pixels enter through unaligned
// loads, pass through small static helpers and leave through the stores, with no state kept
// between calls. Shuffles, packs and byte shifts work inside each 128-bit half, so callers must
// treat a register as two lanes. The unnamed namespace keeps this V private to the file, as a V of
// another width also exists.
struct V {
    using R = __m256i;
    static constexpr int N = 16;
    static R load(const uint16_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
    static void store(uint16_t* p, R v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
    // The first 4 or 8 pixels (64 or 128 bits), the rest of the vector 0.
    static R load4(const uint16_t* p) {
        // The zero extension matters: a plain cast would leave the upper 128 bits undefined, while
        // here pixels 4 to 15 read as 0.
        return _mm256_zextsi128_si256(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
    }
    static R load8(const uint16_t* p) {
        return _mm256_zextsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
    }
    static void store4(uint16_t* p, R v) { _mm_storel_epi64(reinterpret_cast<__m128i*>(p), _mm256_castsi256_si128(v)); }
    static void store8(uint16_t* p, R v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm256_castsi256_si128(v)); }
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
    static R subs8(R a, R b) { return _mm256_subs_epu8(a, b); }
    static R subs16(R a, R b) { return _mm256_subs_epu16(a, b); }
    static R mulhi16(R a, R b) { return _mm256_mulhi_epu16(a, b); }
    static R cmpeq16(R a, R b) { return _mm256_cmpeq_epi16(a, b); }
    // The comparison is signed: a lane holding 0x8000 counts as -32768 and so is below 0.
    static R cmpgt16(R a, R b) { return _mm256_cmpgt_epi16(a, b); }
    template <int n> static R srli16(R a) { return _mm256_srli_epi16(a, n); }

    static constexpr int lanes128 = 2;
    static R load(const uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
    static void store(uint8_t* p, R v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
    static R set8(uint8_t x) { return _mm256_set1_epi8(char(x)); }
    static R add8(R a, R b) { return _mm256_add_epi8(a, b); }
    static R sub8(R a, R b) { return _mm256_sub_epi8(a, b); }
    static R sub32(R a, R b) { return _mm256_sub_epi32(a, b); }
    static R adds8(R a, R b) { return _mm256_adds_epu8(a, b); }
    static R mullo16(R a, R b) { return _mm256_mullo_epi16(a, b); }
    static R cmpeq8(R a, R b) { return _mm256_cmpeq_epi8(a, b); }
    // Packing goes lane by lane, so the result holds a's low four values, b's low four, a's high
    // four, then b's high four.
    static R packs32(R a, R b) { return _mm256_packs_epi32(a, b); }
    static R packus16(R a, R b) { return _mm256_packus_epi16(a, b); }
    static R packs16(R a, R b) { return _mm256_packs_epi16(a, b); }
    static int movemask8(R a) { return _mm256_movemask_epi8(a); }
    static R shift_in16(R a) { return _mm256_slli_si256(a, 2); }  // within each 128-bit lane
    // Sign extension lets packs32 keep all 16 bits: 0x0000FFFF would saturate to 0x7FFF, but as -1
    // it packs back to 0xFFFF.
    static R low16_signed(R a) { return _mm256_srai_epi32(_mm256_slli_epi32(a, 16), 16); }
    static R first32(R a) { return _mm256_shuffle_epi32(a, 0); }
    template <int n> static R srli32(R a) { return _mm256_srli_epi32(a, n); }
    // With per_lane 8 and first 1 the multipliers are 1 to 4 in the low lane and 9 to 12 in the
    // high one; products keep their low 32 bits.
    static R positions(uint32_t step, int per_lane, int first) {
        const R k = _mm256_add_epi32(_mm256_setr_epi32(0, 1, 2, 3, per_lane, per_lane + 1, per_lane + 2, per_lane + 3),
                                     _mm256_set1_epi32(first));
        return _mm256_mullo_epi32(k, _mm256_set1_epi32(int(step)));
    }

    static constexpr bool shuffles = true;
    // A control byte picks by its low four bits from the 16 bytes of its own lane, and gives 0
    // when its top bit is set.
    static R shuffle8(R table, R control) { return _mm256_shuffle_epi8(table, control); }
    // The intrinsic takes the high half first, hence w1 before w0; each window reads 16 bytes.
    static R windows(const uint16_t* w0, const uint16_t* w1) {
        return _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(w1), reinterpret_cast<const __m128i*>(w0));
    }
    static R windows(const uint8_t* w0, const uint8_t* w1) {
        return _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(w1), reinterpret_cast<const __m128i*>(w0));
    }

    static R lane_values32(uint32_t lane0, uint32_t lane1) {
        return _mm256_set_m128i(_mm_set1_epi32(int(lane1)), _mm_set1_epi32(int(lane0)));
    }
};
}  // namespace

#include "raster/kernels_simd.inl"

extern const KernelTable kernel_table_avx2 = {ZL_KERNEL_TABLE_ENTRIES};
#endif
