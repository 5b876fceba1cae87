// Cross-correlation by a plain radix-2 FFT: both signals padded to a power of
// two at least as long as both together, so that no lag wraps around.
#include "correlate.h"

#include <cmath>
#include <complex>
#include <numbers>

namespace {

using Complex = std::complex<double>;

// Works in place and needs a power-of-two length. The inverse is not divided by n, so its values
// come out n times too large, which does not move the peak that align looks for.
void fft(std::vector<Complex>& a, bool inverse) {
    const size_t n = a.size();
    // Puts the elements in bit-reversed order, with j as the reversal of i: for n = 8, 1 pairs
    // with 4 and 3 with 6. The test i < j swaps each pair once instead of twice.
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(a[i], a[j]);
    }
    for (size_t len = 2; len <= n; len <<= 1) {
        double angle = 2 * std::numbers::pi / static_cast<double>(len) * (inverse ? 1 : -1);
        Complex step(std::cos(angle), std::sin(angle));
        for (size_t i = 0; i < n; i += len) {
            Complex w(1);
            for (size_t k = 0; k < len / 2; ++k) {
                Complex u = a[i + k];
                Complex v = a[i + k + len / 2] * w;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
                w *= step;
            }
        }
    }
}

}  // namespace

Alignment align(const std::vector<float>& recording, const std::vector<float>& reference) {
    size_t n = 1;
    while (n < recording.size() + reference.size()) n <<= 1;
    std::vector<Complex> a(n), b(n);
    for (size_t i = 0; i < recording.size(); ++i) a[i] = recording[i];
    for (size_t i = 0; i < reference.size(); ++i) b[i] = reference[i];
    fft(a, false);
    fft(b, false);
    // Multiplying by the conjugate makes the inverse transform give, at each lag, the sum of
    // recording[lag + j] * reference[j].
    for (size_t i = 0; i < n; ++i) a[i] *= std::conj(b[i]);
    fft(a, true);
    Alignment best{0, 0.0};
    double peak = -1e300;
    for (size_t lag = 0; lag < recording.size(); ++lag) {
        // The strict comparison keeps the smallest lag among equal peaks.
        if (a[lag].real() > peak) {
            peak = a[lag].real();
            best.lag = static_cast<int64_t>(lag);
        }
    }
    // Only the overlap is measured, so a reference running past the recording's end does not lower
    // the match; silence on either side gives 0 instead of a division by zero.
    double dot = 0, rec_energy = 0, ref_energy = 0;
    for (size_t i = static_cast<size_t>(best.lag); i < recording.size(); ++i) {
        size_t j = i - static_cast<size_t>(best.lag);
        if (j >= reference.size()) break;
        dot += static_cast<double>(recording[i]) * reference[j];
        rec_energy += static_cast<double>(recording[i]) * recording[i];
        ref_energy += static_cast<double>(reference[j]) * reference[j];
    }
    best.match = rec_energy > 0 && ref_energy > 0 ? dot / std::sqrt(rec_energy * ref_energy) : 0.0;
    return best;
}
