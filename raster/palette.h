// The two colour tables built from the 768-byte palette file (256 entries of
// red, green, blue 6-bit levels). The scenes read them and change them in place.
#pragma once
#include <cstdint>

constexpr int palette_entry_count = 256;
constexpr int palette_file_size = 768;

extern uint16_t palette_bright[palette_entry_count];
extern uint16_t palette_dim[palette_entry_count];

// palette_bright[i] = pack_rgb565 of the levels times 4 (cut to 8 bits);
// palette_dim[i] = pack_rgb565 of dim_level of the levels. The file is only read.
void build_palette_tables(const uint8_t* palette_file);
