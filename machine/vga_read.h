// Reading back the VGA's palette and the mode-13h screen.
#pragma once
#include <cstdint>

// DAC entry index through port 0x3C7, then three reads of port 0x3C9: red,
// green, blue, 6 bits each.
void read_dac_entry(uint8_t index, uint8_t* red, uint8_t* green, uint8_t* blue);

// Copies the 64000 bytes of graphics memory at 0xA0000 (the chained 320 x 200
// screen, one byte per pixel, row-major) to out.
void read_vga_screen(uint8_t* out);
