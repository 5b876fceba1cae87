// The bright and dim colour tables built from the palette file.
#include "raster/palette.h"

#include "raster/pixels.h"

// Turns 6-bit palette levels into two RGB565 tables, one at four times the level and one darkened
// by a square law.
uint16_t palette_bright[palette_entry_count];
uint16_t palette_dim[palette_entry_count];

void build_palette_tables(const uint8_t* palette_file) {
    for (int i = 0; i < palette_entry_count; ++i) {
        const uint32_t r = palette_file[3 * i];
        const uint32_t g = palette_file[3 * i + 1];
        const uint32_t b = palette_file[3 * i + 2];
        // Level 63 gives 252, while 64 would wrap to 0.
        palette_bright[i] = pack_rgb565((4 * r) & 0xFFu, (4 * g) & 0xFFu, (4 * b) & 0xFFu);
        palette_dim[i] = pack_rgb565(dim_level(r), dim_level(g), dim_level(b));
    }
}
