// The opening scene's state, kept between frames and read by the second
// scene: the caption and logo shake offsets and the picture's resting height.
#pragma once
#include <cstdint>

constexpr int jitter_count = 8;
extern uint8_t jitter_x[jitter_count];   // 0..9, drawn at the start of order 4
extern uint8_t jitter_y[jitter_count];
extern int32_t mago_rise;                // the clock at the last frame of order 3

constexpr uint8_t opening_cue_flag = 3;

// The jitter slot for a row: a new offset every 2 rows, repeating every 16.
inline int jitter_index(uint32_t row) { return static_cast<int>((row % 16) / 2); }
