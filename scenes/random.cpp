/*
 * Fills a buffer with the serial generator's sequence: a vector form takes the whole blocks,
 * scalar steps finish the rest, and each stage hands its state to the next.
 */
#include "scenes/random.h"

#include "framework/cpu_features.h"
#include "framework/simd_forms.h"
#include "scenes/random_forms.h"

namespace {

constexpr RandomJump jump1 = random_jump(1), jump2 = random_jump(2), jump3 = random_jump(3),
                     jump4 = random_jump(4);

inline uint16_t output(uint32_t state) { return static_cast<uint16_t>((state >> 16) & 0x7FFF); }

}  // namespace

void random_numbers(uint16_t* out, int32_t count) {
    uint32_t s = random_state;
    int32_t i = 0;
#if ZL_SIMD_WIDE
    if (simd_at_least(SimdLevel::avx2)) {
        s = random_numbers_avx2(out, count / 16, s);
        // With AVX2 a count of 39 gives 32 numbers here, then one round of four and three single
        // steps.
        i = count / 16 * 16;
    } else
#endif
#if ZL_SIMD_128
    if (simd_at_least(SimdLevel::sse2)) {
        s = random_numbers_sse2(out, count / 8, s);
        i = count / 8 * 8;
    }
#endif
    // Four states from the same one each round: four short multiply chains
    // in place of one long one.
    for (; i + 4 <= count; i += 4) {
        const uint32_t s1 = jump1.apply(s), s2 = jump2.apply(s), s3 = jump3.apply(s);
        // Stays after the three jumps above, which need the old s.
        s = jump4.apply(s);
        out[i] = output(s1);
        out[i + 1] = output(s2);
        out[i + 2] = output(s3);
        out[i + 3] = output(s);
    }
    for (; i < count; ++i) {
        s = jump1.apply(s);
        out[i] = output(s);
    }
    // Stored once, so the next draw continues after the last number written.
    random_state = s;
}

void random_restart() { random_state = 1; }
