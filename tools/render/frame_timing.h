// The capture's time base: frame n is the picture at n / fps and owns the
// audio samples of [n / fps, (n + 1) / fps), counted so that no sample is
// lost or doubled between frames however the rate and fps divide.
#pragma once
#include <cstdint>

// round(n * rate / fps), halves rounded up; n, rate and fps not negative.
inline int64_t samples_before_frame(int64_t n, int64_t rate, int64_t fps) {
    return (2 * n * rate + fps) / (2 * fps);
}

inline int64_t samples_of_frame(int64_t n, int64_t rate, int64_t fps) {
    return samples_before_frame(n + 1, rate, fps) - samples_before_frame(n, rate, fps);
}

inline double frame_time(int64_t n, int64_t fps) { return static_cast<double>(n) / static_cast<double>(fps); }
