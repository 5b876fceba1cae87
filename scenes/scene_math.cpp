/*
 * Masks angles to 0..1023 before the lookup, so -1 reads entry 1023.
 */
#include "scenes/scene_math.h"

#include "scenes/show_state.h"

int32_t sine_at(int64_t angle) { return sine_table[angle & 1023]; }
