// Text-mode scan-out: character cells from text memory drawn with the font in
// plane 2 and the attribute colours through the attribute palette and DAC.
#pragma once
#include <cstdint>
#include <vector>

#include "machine/scanout.h"

void scan_text_screen(ScanoutPicture& picture);

// The screen as cells, for a display that draws characters itself (the
// terminal host): each cell's character and its colours as 0x00RRGGBB.
struct TextCell {
    uint8_t character;
    uint32_t foreground;
    uint32_t background;
};
struct TextScreenCells {
    int columns;
    int rows;
    std::vector<TextCell> cells;   // row after row
};
// Fills screen from text memory and the VGA's registers; every cell blank
// (a space, black on black) while the screen is off. Meaningful while
// scanout_kind() is ScanoutKind::text.
void text_screen_cells(TextScreenCells& screen);
