// The video BIOS's character sets: 256 glyphs of 8 dots, 8, 14 or 16 lines,
// one byte per line, most significant bit the leftmost dot.
#pragma once
#include <cstdint>

// Glyphs of the given height (8, 14 or 16), 256 x height bytes; null otherwise.
const uint8_t* rom_font(int height);
