// Sine tables: n + n/4 entries of 2^b x scale x sin(2 x 3.1416 x i / n),
// truncated toward zero; the narrower variants keep the low bits.
#pragma once
#include <cstdint>

void build_sine_table(int32_t* table, int32_t n, int32_t b, float scale);
void build_sine_table(int16_t* table, int32_t n, int32_t b, float scale);
void build_sine_table(int8_t* table, int32_t n, int32_t b, float scale);
