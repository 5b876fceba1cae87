// The third scene's state and the fixed places of its word pictures.
#pragma once
#include <cstdint>

extern int32_t dolphin_start;   // the clock at the first frame of order 10, then of order 11

struct Placement {
    int32_t x;
    int32_t y;
};
constexpr int word_count = 4;
// Top-left corners: the four "I want" words, then the four "what" words.
extern const Placement placement_table[2 * word_count];

constexpr uint8_t eyes_cue_flag = 6;          // clock restart on entering the scene
constexpr uint8_t dolphins_cue_flag_a = 24;   // dolphin_start in order 10
constexpr uint8_t dolphins_cue_flag_b = 25;   // dolphin_start in order 11
