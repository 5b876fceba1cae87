#include "scenes/random.h"

namespace {
uint32_t random_state = 1;
}

int32_t random_number() {
    random_state = random_state * 1103515245u + 12345u;
    return static_cast<int32_t>((random_state / 65536u) % 32768u);
}

void random_restart() { random_state = 1; }
