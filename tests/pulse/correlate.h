// Where a reference signal lies in a recording: the lag of the peak of their
// cross-correlation (computed through an FFT), and how well they match there.
#pragma once
#include <cstdint>
#include <vector>

struct Alignment {
    int64_t lag;        // recording[i] matches reference[i - lag]
    double match;       // normalised correlation at that lag, 1 for identical samples
};

// Searches lags from 0 to recording.size() - 1.
Alignment align(const std::vector<float>& recording, const std::vector<float>& reference);
