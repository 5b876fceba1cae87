#include "scenes/random.h"

namespace {

// n steps of the generator in one: state * multiplier^n + increment * (1 +
// multiplier + ... + multiplier^(n-1)), all modulo 2^32.
struct Jump {
    uint32_t multiplier, increment;
};
constexpr Jump jump(int32_t n) {
    Jump j{1, 0};
    for (int32_t i = 0; i < n; ++i)
        j = {j.multiplier * random_multiplier, j.increment * random_multiplier + random_increment};
    return j;
}
constexpr Jump jump1 = jump(1), jump2 = jump(2), jump3 = jump(3), jump4 = jump(4);

inline uint16_t output(uint32_t state) { return static_cast<uint16_t>((state >> 16) & 0x7FFF); }

}  // namespace

void random_numbers(uint16_t* out, int32_t count) {
    // Four states from the same one each round: four short multiply chains
    // in place of one long one.
    uint32_t s = random_state;
    int32_t i = 0;
    for (; i + 4 <= count; i += 4) {
        const uint32_t s1 = s * jump1.multiplier + jump1.increment;
        const uint32_t s2 = s * jump2.multiplier + jump2.increment;
        const uint32_t s3 = s * jump3.multiplier + jump3.increment;
        s = s * jump4.multiplier + jump4.increment;
        out[i] = output(s1);
        out[i + 1] = output(s2);
        out[i + 2] = output(s3);
        out[i + 3] = output(s);
    }
    for (; i < count; ++i) {
        s = s * random_multiplier + random_increment;
        out[i] = output(s);
    }
    random_state = s;
}

void random_restart() { random_state = 1; }
