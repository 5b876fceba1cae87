// The show's instruments: samples synthesised from scratch, deterministic.
// Tonal samples repeat a 128-sample period at 33452 Hz, so with a relative
// note of +24 the note C-4 sounds at about 261 Hz.
#pragma once
#include <cstdint>
#include <vector>

constexpr int synth_rate = 33452;
constexpr int synth_relative_note = 24;

std::vector<int16_t> synth_kick();
std::vector<int16_t> synth_snare();
std::vector<int16_t> synth_hat(double decay_per_second, double seconds);
std::vector<int16_t> synth_crash();
std::vector<int16_t> synth_bass_cycle();      // one looped period
std::vector<int16_t> synth_lead_cycle();      // one looped period
std::vector<int16_t> synth_pad_loop();        // 65536 samples, loops seamlessly
std::vector<int16_t> synth_bell();
std::vector<int16_t> synth_static_loop();     // one second of television noise, looped
std::vector<int16_t> synth_noise_sweep();     // noise through a rising resonant filter
