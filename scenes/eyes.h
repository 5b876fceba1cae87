// The eyes picture in the letterbox window (rows 20 to 179), shared by the
// third and fourth scenes.
#pragma once
#include <cstdint>

constexpr int32_t eyes_rows = 160;

// Rows of the picture that are drawn: 160, or fewer if the picture is shorter.
int32_t eyes_height();

// Blackens the window when the picture does not cover it, so that no pixels
// of an earlier frame remain around it.
void clear_window_around_eyes();

// The first 160 rows of the picture, unchanged, into the window.
void copy_eyes();
