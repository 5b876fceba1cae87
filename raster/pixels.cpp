// RGB565 packing rules and the red/blue exchange.
#include "raster/pixels.h"

// Packs levels into RGB565, darkens levels for the dim table and swaps red with blue in place, in
// pixels or in 3-byte entries.
uint16_t pack_rgb565(uint32_t red, uint32_t green, uint32_t blue) {
    return static_cast<uint16_t>(((red & 0xF8u) << 8) | ((green & 0xFCu) << 3) | (blue >> 3));
}

uint16_t pack_grey565(uint32_t level) {
    const uint32_t l = level & 0xFFu;
    const uint32_t rb = l >> 3;
    return static_cast<uint16_t>((rb << 11) | ((l >> 2) << 5) | rb);
}

uint32_t dim_level(uint32_t level) {
    const uint32_t l = level & 0xFFu;
    // Level 32 gives 1024 / 64 * 4 = 64, half its bright level of 128.
    return ((l * l / 64) * 4) & 0xFFu;
}

void swap_red_blue_565(uint16_t* pixels, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t p = pixels[i];
        pixels[i] = static_cast<uint16_t>(((p & 0x001Fu) << 11) | (p & 0x07E0u) | (p >> 11));
    }
}

void swap_red_blue_palette(uint8_t* entries, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
        // The index is widened first so that 3 * i cannot wrap at 32 bits.
        uint8_t* e = entries + 3 * static_cast<uint64_t>(i);
        const uint8_t red = e[0];
        e[0] = e[2];
        e[2] = red;
    }
}
