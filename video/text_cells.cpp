// The mode 4 conversion of a frame into text cells.
#include "video/text_renderer.h"

#include "machine/memory.h"
#include "raster/geometry.h"

// The index has 12 bits, so table needs all 4096 entries: pure red 0xF800 reads entry 0xF00.
void text_cells_convert(const uint16_t* frame, const uint16_t* table, uint16_t* cells, int32_t count) {
    for (int32_t i = 0; i < count; ++i) cells[i] = table[text_cell_index(frame[i])];
}

void render_text_cells(const uint16_t* frame, const uint16_t* table) {
    uint8_t* memory = dos_pointer(text_memory_address);
    // Without a host pointer to text memory nothing is written.
    if (!memory) return;
    text_cells_convert(frame, table, reinterpret_cast<uint16_t*>(memory), geometry.pixel_count);
}
