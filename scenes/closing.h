// The closing scene's single step, for the scene loop and for measurements.
#pragma once
#include <cstdint>

constexpr int32_t closing_step_size = 16;

// Draws and presents the step at off from still_frame: the picture scaled to
// its step's size, centred, plus the step's grey. Returns the step's width
// (0 or less on the last, black step).
int32_t closing_step(int32_t off);
