// Colour text scan-out: 9- or 8-dot character cells, the font from plane 2,
// colours through the attribute palette and the DAC.
#include "machine/text_screen.h"

#include "machine/memory.h"
#include "machine/vga.h"
#include "machine/vga_decode.h"

namespace {

// The text screen's layout and colours as the registers give them now.
struct TextLayout {
    int columns;
    int lines;               // scan lines displayed
    int double_scan;         // 1: each scan line shown twice
    int char_height;
    int rows;
    uint32_t row_step;
    uint32_t start;
    bool blink;              // attribute bit 7 blinks instead of brightening the background
    uint32_t colours[16];
};

// Shared by the pixel and the cell scan, so both read the registers alike.
TextLayout text_layout(const VgaState& v) {
    TextLayout t{};
    t.columns = vga_character_clocks(v);
    t.lines = vga_displayed_lines(v);
    t.double_scan = vga_double_scan(v) ? 1 : 0;
    t.char_height = vga_row_height(v);
    // Only whole rows count: 400 lines of 16-line characters give 25, but 350 lines give 21, with
    // 14 lines over that scan_text_screen still draws.
    t.rows = (t.lines >> t.double_scan) / t.char_height;
    t.row_step = vga_row_step(v);
    t.start = vga_start_address(v);
    t.blink = v.attribute[attr_mode_control] & 0x08;
    for (int i = 0; i < 16; ++i) t.colours[i] = vga_text_colour(v, i);
    return t;
}

// Text memory holds character and attribute bytes, 32 KB from 0xB8000.
inline uint32_t cell_address(const TextLayout& t, int row, int column) {
    // Start and row step count cells, doubled here into bytes. The result is even and wraps at 32
    // KB, so cell 0x4000 is address 0 again and the attribute at the next byte stays inside.
    return ((t.start + static_cast<uint32_t>(row) * t.row_step + static_cast<uint32_t>(column)) * 2u) & 0x7FFFu;
}

// With blinking enabled bit 7 blinks instead of brightening the background;
// the picture shows the character steadily.
inline uint32_t background(const TextLayout& t, uint8_t attribute) {
    // Attribute 0x9F has background 1 with blinking on and 9 with it off.
    return t.colours[t.blink ? (attribute >> 4) & 7 : attribute >> 4];
}

}  // namespace

void scan_text_screen(ScanoutPicture& picture) {
    const VgaState& v = vga_state;
    const TextLayout t = text_layout(v);
    const int dots = (v.sequencer[seq_clocking_mode] & 1) ? 8 : 9;
    const bool line_graphics = v.attribute[attr_mode_control] & 0x04;
    const uint8_t map_select = v.sequencer[seq_character_map];
    // Each font number has its low two bits together and its third bit apart: bits 2, 3 and 5 for
    // the first, 0, 1 and 4 for the second. A register of 0x24 gives fonts 5 and 0.
    const uint32_t map_a = vga_font_block_offset(((map_select >> 2) & 3) | ((map_select >> 3) & 4));
    const uint32_t map_b = vga_font_block_offset((map_select & 3) | ((map_select >> 2) & 4));
    const uint8_t* text = dos_pointer(text_memory_address);

    picture.width = t.columns * dots;
    picture.height = t.lines;
    picture.pixels.assign(static_cast<size_t>(picture.width) * picture.height, 0);
    if (!text) return;

    for (int y = 0; y < t.lines; ++y) {
        const int scan = y >> t.double_scan;
        const int row = scan / t.char_height, glyph_line = scan % t.char_height;
        uint32_t* out = picture.pixels.data() + static_cast<size_t>(y) * picture.width;
        for (int column = 0; column < t.columns; ++column) {
            const uint32_t cell = cell_address(t, row, column);
            const uint8_t ch = text[cell];
            const uint8_t attribute = text[cell + 1];
            // Attribute bit 3 picks the font as well as the bright foreground; both fonts are the
            // same when the two numbers agree.
            const uint32_t font = (attribute & 0x08) ? map_a : map_b;
            const uint32_t glyph = font + ch * 32u + static_cast<uint32_t>(glyph_line);
            // Glyphs lie 32 bytes apart whatever their height, so lines from 32 on are left blank
            // instead of running into the next glyph.
            const uint8_t bits = glyph_line < 32 ? v.planes[2][glyph] : 0;
            const uint32_t fg = t.colours[attribute & 0x0F];
            const uint32_t bg = background(t, attribute);
            uint32_t* cell_out = out + column * dots;
            for (int d = 0; d < 8; ++d) cell_out[d] = (bits & (0x80 >> d)) ? fg : bg;
            // The ninth dot is background, except that codes 0xC0 to 0xDF may repeat the eighth so
            // that horizontal box lines join up.
            if (dots == 9) cell_out[8] = (line_graphics && ch >= 0xC0 && ch <= 0xDF && (bits & 1)) ? fg : bg;
        }
    }
}

void text_screen_cells(TextScreenCells& screen) {
    const VgaState& v = vga_state;
    const TextLayout t = text_layout(v);
    screen.columns = t.columns;
    screen.rows = t.rows;
    // Filled with black spaces first, so a screen that is off still gets its full size, with every
    // cell blank.
    screen.cells.assign(static_cast<size_t>(t.columns) * static_cast<size_t>(t.rows > 0 ? t.rows : 0),
                        TextCell{0x20, 0, 0});
    const uint8_t* text = dos_pointer(text_memory_address);
    if (!text || vga_screen_off(v)) return;
    for (int row = 0; row < t.rows; ++row) {
        for (int column = 0; column < t.columns; ++column) {
            const uint32_t at = cell_address(t, row, column);
            const uint8_t attribute = text[at + 1];
            screen.cells[static_cast<size_t>(row) * t.columns + column] = {text[at], t.colours[attribute & 0x0F],
                                                                           background(t, attribute)};
        }
    }
}
