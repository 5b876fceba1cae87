// The scenes' random numbers: a linear congruential generator of the classic
// C-library form, started from seed 1 and never seeded, so that the static
// and the jitter come out the same on every machine.
#pragma once
#include <cstdint>

constexpr int32_t random_maximum = 32767;
constexpr uint32_t random_multiplier = 1103515245u;
constexpr uint32_t random_increment = 12345u;

// The generator's state; every number moves it on by one step.
inline uint32_t random_state = 1;

// The next number, 0 to 32767.
inline int32_t random_number() {
    random_state = random_state * random_multiplier + random_increment;
    return static_cast<int32_t>((random_state >> 16) & 0x7FFF);
}

// The next count numbers into out, the same ones that count calls of
// random_number would give, computed several at a time.
void random_numbers(uint16_t* out, int32_t count);

// Back to the start state (seed 1). The show never calls it; tests and
// capture runs use it to draw the same frames again.
void random_restart();
