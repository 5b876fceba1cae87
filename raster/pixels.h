// RGB565 pixels: red in bits 15..11, green 10..5, blue 4..0. 0x0000 is the
// transparent key of every keyed operation.
#pragma once
#include <cstdint>

// (red & 0xF8) << 8 | (green & 0xFC) << 3 | blue >> 3. Blue is not masked:
// callers pass levels 0..255.
uint16_t pack_rgb565(uint32_t red, uint32_t green, uint32_t blue);

// Grey from the low 8 bits of level: red = blue = level >> 3, green = level >> 2.
uint16_t pack_grey565(uint32_t level);

// Square-law darkening of a 6-bit level: (l * l / 64) * 4, cut to 8 bits,
// with l the low 8 bits of level.
uint32_t dim_level(uint32_t level);

// Exchanges the 5-bit red and blue fields of count pixels in place.
void swap_red_blue_565(uint16_t* pixels, uint32_t count);

// Exchanges the first and third byte of count 3-byte palette entries in place.
void swap_red_blue_palette(uint8_t* entries, uint32_t count);
