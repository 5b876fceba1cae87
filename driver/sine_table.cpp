/*
 * Fills a table with one and a quarter sine periods through one template that serves three element
 * widths.
 */
#include "driver/sine_table.h"

#include <cmath>

namespace {

// 3.1416, not pi: the table is not exactly periodic (entry 256 is 65535).
int32_t sine_entry(int32_t i, int32_t n, int32_t b, float scale) {
    double amplitude = std::ldexp(1.0, b) * static_cast<double>(scale);
    return static_cast<int32_t>(amplitude * std::sin(2.0 * 3.1416 * i / n));
}

template <typename T>
void fill(T* table, int32_t n, int32_t b, float scale) {
    // For n = 1024 this is 1024 + 256 = 1280 entries, and the caller's table must have room for
    // them all.
    int32_t count = n + n / 4;
    for (int32_t i = 0; i < count; ++i)
        table[i] = static_cast<T>(static_cast<uint32_t>(sine_entry(i, n, b, scale)));
}

}  // namespace

void build_sine_table(int32_t* table, int32_t n, int32_t b, float scale) { fill(table, n, b, scale); }
void build_sine_table(int16_t* table, int32_t n, int32_t b, float scale) { fill(table, n, b, scale); }
void build_sine_table(int8_t* table, int32_t n, int32_t b, float scale) { fill(table, n, b, scale); }
