// Mode 7 renderer and the Hercules card programming: the 360 x 174 frame is
// shown at 720 x 348 dots, each shown pixel a 2 x 4 cell of on/off dots from
// the top bits of its red, green and blue.
#pragma once
#include <cstdint>

constexpr int hercules_bank_size = 0x2000;
constexpr int hercules_memory_size = 4 * hercules_bank_size;
constexpr int hercules_frame_width = 360;
constexpr int hercules_frame_height = 174;

// Graphics mode 720 x 348, page 0 cleared.
void hercules_graphics_on();
// Back to 80 x 25 text mode, first 4000 bytes cleared.
void hercules_text_on();

// Converts a 360 x 174 RGB565 frame into the four banks of memory (a buffer
// of hercules_memory_size bytes standing for 0xB0000). Only the even frame
// rows are shown; bytes past 90 x 87 in each bank are left alone.
void hercules_convert(const uint16_t* frame, uint8_t* memory);

// Writes the frame to Hercules memory at 0xB0000.
void render_hercules(const uint16_t* frame);
