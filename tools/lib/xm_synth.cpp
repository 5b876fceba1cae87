/*
 * Computes drum, tonal and noise samples from formulas and returns them as 16-bit PCM at
 * synth_rate. Each synth function fills a buffer of doubles, then to_pcm scales its loudest sample
 * to a set peak, so only the balance inside a sound matters; the kick, which saturates first, also
 * depends on absolute level. Bass and lead pass through cycle, which sums harmonics into one
 * period. Nothing is kept between calls: each Noise is local and starts from a constant seed, so
 * the order of calls does not matter.
 */
#include "tools/lib/xm_synth.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double two_pi = 6.283185307179586;

// A small deterministic noise source (xorshift), so every build is identical.
struct Noise {
    // Must not be zero: the shifts and xors would keep it zero and next would return -1.0 for
    // good.
    uint32_t state;
    explicit Noise(uint32_t seed) : state(seed) {}
    double next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return static_cast<double>(state) / 2147483648.0 - 1.0;
    }
};

// Normalises to the peak, so gain sets the loudest sample: 1.0 gives 32000 and 0.7 gives 22400,
// both inside the int16_t range. A gain above about 1.02 would leave it.
std::vector<int16_t> to_pcm(const std::vector<double>& wave, double gain) {
    // The tiny floor keeps an all-zero wave from dividing by zero; it comes out as silence.
    double peak = 1e-9;
    for (double v : wave) peak = std::max(peak, std::fabs(v));
    std::vector<int16_t> out(wave.size());
    for (size_t i = 0; i < wave.size(); ++i)
        out[i] = static_cast<int16_t>(std::lround(wave[i] / peak * gain * 32000.0));
    return out;
}

// The fraction is cut off: 0.42 s is 14049.84 samples and gives 14049.
size_t samples_for(double seconds) { return static_cast<size_t>(seconds * synth_rate); }

// Additive cycle of 128 samples with the given harmonic amplitudes.
std::vector<int16_t> cycle(const std::vector<double>& harmonics, double gain) {
    std::vector<double> wave(128, 0.0);
    for (size_t n = 0; n < harmonics.size(); ++n)
        for (int i = 0; i < 128; ++i)
            wave[i] += harmonics[n] * std::sin(two_pi * static_cast<double>((n + 1) * i) / 128.0);
    return to_pcm(wave, gain);
}

}  // namespace

std::vector<int16_t> synth_kick() {
    std::vector<double> w(samples_for(0.42));
    Noise noise(0x1234567);
    double phase = 0.0;
    for (size_t i = 0; i < w.size(); ++i) {
        double t = static_cast<double>(i) / synth_rate;
        // The pitch drops from 164 Hz towards 44 Hz; after 25 ms it is near 104 Hz.
        double frequency = 44.0 + 120.0 * std::exp(-t * 28.0);
        // The phase is summed step by step because the frequency changes; sin(two_pi * frequency *
        // t) would bend the pitch wrongly.
        phase += two_pi * frequency / synth_rate;
        double body = std::sin(phase) * std::exp(-t * 6.5);
        double click = noise.next() * std::exp(-t * 900.0) * 0.6;
        // tanh rounds off the peaks where body and click add up, which thickens the start more
        // than the quieter tail.
        w[i] = std::tanh(1.8 * (body + click));
    }
    return to_pcm(w, 1.0);
}

std::vector<int16_t> synth_snare() {
    std::vector<double> w(samples_for(0.28));
    Noise noise(0xBADC0DE);
    double low = 0.0, previous = 0.0;
    for (size_t i = 0; i < w.size(); ++i) {
        double t = static_cast<double>(i) / synth_rate;
        double n = noise.next();
        low += 0.35 * (n - low);             // soften the top
        // previous holds the last value of low, not of the raw noise. A steady input keeps 0.4 of
        // its level here, while one that flips sign every sample gets 1.6.
        double band = low - previous * 0.6;  // and take away the bottom
        previous = low;
        double tone = std::sin(two_pi * 186.0 * t) * std::exp(-t * 30.0) * 0.55 +
                      std::sin(two_pi * 332.0 * t) * std::exp(-t * 40.0) * 0.25;
        w[i] = tone + band * std::exp(-t * 13.0) * 0.9;
    }
    return to_pcm(w, 1.0);
}

// A larger decay_per_second closes the hat sooner: at 50 the level falls to about 37% in 20 ms.
// seconds only sets where the sample is cut off.
std::vector<int16_t> synth_hat(double decay_per_second, double seconds) {
    std::vector<double> w(samples_for(seconds));
    Noise noise(0x5EED5);
    double previous = 0.0;
    for (size_t i = 0; i < w.size(); ++i) {
        double t = static_cast<double>(i) / synth_rate;
        double n = noise.next();
        double high = n - previous;   // first difference: mostly the upper octaves
        previous = n;
        // The product of two square waves has sum and difference tones that fit no harmonic
        // series, hence the metallic ring.
        double metal = (std::sin(two_pi * 7040.0 * t) > 0 ? 1.0 : -1.0) *
                       (std::sin(two_pi * 5227.0 * t) > 0 ? 1.0 : -1.0) * 0.25;
        w[i] = (high * 0.8 + metal) * std::exp(-t * decay_per_second);
    }
    return to_pcm(w, 0.7);
}

std::vector<int16_t> synth_crash() {
    std::vector<double> w(samples_for(1.8));
    Noise noise(0xC0FFEE);
    double previous = 0.0, smooth = 0.0;
    for (size_t i = 0; i < w.size(); ++i) {
        double t = static_cast<double>(i) / synth_rate;
        double n = noise.next();
        double high = n - previous;
        previous = n;
        smooth += 0.6 * (high - smooth);
        double ring = std::sin(two_pi * 3150.0 * t) * std::sin(two_pi * 4610.0 * t) * 0.3;
        // The last factor is a 2.5 ms fade-in that softens the first edge of the noise.
        w[i] = (smooth + ring) * std::exp(-t * 2.4) * std::min(1.0, t * 400.0);
    }
    return to_pcm(w, 0.75);
}

std::vector<int16_t> synth_bass_cycle() {
    // A rounded saw: 1/n harmonics rolled off above the fifth.
    std::vector<double> h;
    for (int n = 1; n <= 20; ++n) h.push_back(1.0 / n / (1.0 + (n / 6.0) * (n / 6.0)));
    return cycle(h, 1.0);
}

std::vector<int16_t> synth_lead_cycle() {
    // Mostly odd harmonics (a soft square) with a little even colour.
    std::vector<double> h;
    for (int n = 1; n <= 24; ++n) {
        // Even harmonics get 0.18 of the odd ones' weight: before the roll-off the second has 0.09
        // and the third 0.33.
        double a = (n % 2 == 1 ? 1.0 : 0.18) / n;
        h.push_back(a / (1.0 + (n / 10.0) * (n / 10.0)));
    }
    return cycle(h, 1.0);
}

std::vector<int16_t> synth_pad_loop() {
    // Three saws detuned by one step of a 65536-sample loop, so every partial
    // is whole in the loop and it repeats without a click.
    constexpr int length = 65536;
    constexpr int base = 512;   // 512 cycles in the loop: the same pitch as the 128-sample cycles
    std::vector<double> w(length, 0.0);
    // One cycle more or less in the loop is about 0.51 Hz, so the voices drift slowly against each
    // other. The counts must stay whole numbers or the loop point would jump.
    const int voices[3] = {base - 1, base, base + 1};
    const double voice_phase[3] = {0.0, 1.7, 4.1};
    for (int v = 0; v < 3; ++v) {
        for (int n = 1; n <= 14; ++n) {
            double a = 1.0 / n / (1.0 + (n / 4.0) * (n / 4.0));
            double step = two_pi * static_cast<double>(n * voices[v]) / length;
            // Multiplying the phase by n shifts each saw in time as a whole, so it keeps its shape
            // while the three start apart.
            for (int i = 0; i < length; ++i) w[i] += a * std::sin(step * i + voice_phase[v] * n);
        }
    }
    return to_pcm(w, 1.0);
}

std::vector<int16_t> synth_bell() {
    std::vector<double> w(samples_for(1.6));
    // About 261 Hz, the pitch of the 128-sample cycles, so the bell is in tune with them at the
    // same note.
    const double f = static_cast<double>(synth_rate) / 128.0;
    for (size_t i = 0; i < w.size(); ++i) {
        double t = static_cast<double>(i) / synth_rate;
        w[i] = std::sin(two_pi * f * t) * std::exp(-t * 2.2) +
               0.35 * std::sin(two_pi * 2.0 * f * t) * std::exp(-t * 3.5) +
               0.22 * std::sin(two_pi * 2.76 * f * t) * std::exp(-t * 6.0) +
               0.12 * std::sin(two_pi * 5.4 * f * t) * std::exp(-t * 11.0);
        w[i] *= std::min(1.0, t * 300.0);
    }
    return to_pcm(w, 1.0);
}

std::vector<int16_t> synth_static_loop() {
    // Hiss with a faint mains hum and crackles; the end fades into the start
    // so the loop does not click.
    const size_t length = samples_for(1.0);
    std::vector<double> w(length);
    Noise noise(0x7E1E);
    double smooth = 0.0;
    for (size_t i = 0; i < length; ++i) {
        double t = static_cast<double>(i) / synth_rate;
        double n = noise.next();
        smooth += 0.45 * (n - smooth);
        // About 25 samples a second pass the threshold. Only those draw a further number for their
        // height, so changing the threshold also changes all the hiss that follows.
        double crackle = (noise.next() > 0.9985) ? noise.next() * 2.5 : 0.0;
        w[i] = smooth * 0.8 + crackle + 0.08 * std::sin(two_pi * 50.0 * t);
    }
    const size_t blend = 2000;
    for (size_t i = 0; i < blend; ++i) {
        double a = static_cast<double>(i) / blend;
        w[length - blend + i] = w[length - blend + i] * (1.0 - a) + w[i] * a;
    }
    return to_pcm(w, 0.6);
}

std::vector<int16_t> synth_noise_sweep() {
    // State-variable filter on noise, its centre rising from 150 Hz to 7 kHz.
    const double seconds = 3.6;
    std::vector<double> w(samples_for(seconds));
    Noise noise(0x5EE9);
    double low = 0.0, band = 0.0;
    for (size_t i = 0; i < w.size(); ++i) {
        double t = static_cast<double>(i) / synth_rate;
        double x = t / seconds;
        // The centre rises by equal ratios in equal times: halfway it is near 1025 Hz, not 3575.
        double centre = 150.0 * std::pow(7000.0 / 150.0, x);
        double f = 2.0 * std::sin(3.14159265 * centre / synth_rate);
        double q = 0.18;
        // The three updates depend on their order: high uses the last low and band, band uses the
        // new high, and low the new band. A smaller q damps less and makes the peak sharper.
        double high = noise.next() - low - q * band;
        band += f * high;
        low += f * band;
        // Loudest at about 1.57 s and down to zero at about 3.13 s, since x * 1.15 is capped at 1.
        double envelope = std::sin(3.14159265 * std::min(1.0, x * 1.15));
        w[i] = band * std::max(0.0, envelope);
    }
    return to_pcm(w, 0.7);
}
