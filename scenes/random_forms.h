// The random-number generator in several steps at once: the jump of n steps
// and the SSE2 and AVX2 forms of random_numbers.
#pragma once
#include <cstdint>

#include "scenes/random.h"

// n steps of the generator in one: state x multiplier^n + increment x (1 +
// multiplier + ... + multiplier^(n-1)), all modulo 2^32.
struct RandomJump {
    uint32_t multiplier, increment;
    constexpr uint32_t apply(uint32_t state) const { return state * multiplier + increment; }
};
constexpr RandomJump random_jump(int32_t n) {
    RandomJump j{1, 0};
    for (int32_t i = 0; i < n; ++i)
        j = {j.multiplier * random_multiplier, j.increment * random_multiplier + random_increment};
    return j;
}

// The next 16 x groups numbers from state into out; returns the state after
// them. Only on a processor with AVX2.
uint32_t random_numbers_avx2(uint16_t* out, int32_t groups, uint32_t state);
// The next 8 x groups numbers the same way; only where the build has the
// 128-bit forms (framework/simd_forms.h).
uint32_t random_numbers_sse2(uint16_t* out, int32_t groups, uint32_t state);
