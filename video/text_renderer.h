// Mode 4 renderer: every frame pixel becomes one cell of the colour text
// screen, looked up in a 4096-entry table of character/attribute words.
#pragma once
#include <cstdint>

constexpr int text_cell_entries = 4096;

// The 16 text attribute colours, (red, green, blue) on a 0..15 scale.
extern const uint8_t TEXT_PALETTE[16][3];

// Fills all 4096 entries: index r*256 + g*16 + b (top four bits of each
// channel) holds the nearest cell, attribute in the high byte, character low.
void build_text_cell_table(uint16_t* table);

// Index into the cell table for an RGB565 pixel.
inline uint32_t text_cell_index(uint16_t pixel) {
    return ((pixel >> 4) & 0xF00u) + ((pixel >> 3) & 0xF0u) + ((pixel >> 1) & 0xFu);
}

// Converts count pixels into count cells at cells (a buffer standing for
// text memory). A count of 0 or less writes nothing.
void text_cells_convert(const uint16_t* frame, const uint16_t* table, uint16_t* cells, int32_t count);

// Writes geometry.pixel_count cells to text memory at 0xB8000.
void render_text_cells(const uint16_t* frame, const uint16_t* table);
