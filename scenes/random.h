// The scenes' random numbers: a linear congruential generator of the classic
// C-library form, started from seed 1 and never seeded, so that the static
// and the jitter come out the same on every machine.
#pragma once
#include <cstdint>

constexpr int32_t random_maximum = 32767;

// The next number, 0 to 32767.
int32_t random_number();

// Back to the start state (seed 1). The show never calls it; tests and
// capture runs use it to draw the same frames again.
void random_restart();
