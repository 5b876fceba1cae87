// Small helpers of the scenes' arithmetic.
#pragma once
#include <cmath>
#include <cstdint>

// Truncates toward zero; values beyond the 32-bit range are held at its ends
// (a long-running clock must not turn a position into undefined behaviour).
inline int32_t truncate_to_int32(double v) {
    if (!(v == v)) return 0;
    if (v >= 2147483647.0) return INT32_MAX;
    if (v <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(v);
}

// The sine table at an angle reduced to 10 bits (1024 steps a turn).
int32_t sine_at(int64_t angle);
