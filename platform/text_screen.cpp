// Colour text scan-out: 9- or 8-dot character cells, the font from plane 2,
// colours through the attribute palette and the DAC.
#include "platform/text_screen.h"

#include "platform/memory.h"
#include "platform/vga.h"

namespace {

// The pixel mask is applied before the lookup, and 6-bit levels are widened by repeating their top
// bits, so 63 gives 255.
inline uint32_t dac_colour(uint8_t index) {
    const uint8_t* e = vga_state.dac[index & vga_state.pel_mask];
    auto eight = [](uint8_t v) { return static_cast<uint32_t>((v << 2) | (v >> 4)); };
    return (eight(e[0]) << 16) | (eight(e[1]) << 8) | eight(e[2]);
}

// The low two bits step by 16 KB and bit 2 adds 8 KB: block 5 lies at 0x4000 + 0x2000 = 0x6000.
uint32_t font_block_offset(uint32_t block) { return (block & 3u) * 0x4000u + ((block >> 2) & 1u) * 0x2000u; }

}  // namespace

void scan_text_screen(ScanoutPicture& picture) {
    const VgaState& v = vga_state;
    const int columns = v.crtc[1] + 1;
    const int dots = (v.sequencer[1] & 1) ? 8 : 9;
    const int lines = (v.crtc[0x12] | ((v.crtc[7] & 0x02) << 7) | ((v.crtc[7] & 0x40) << 3)) + 1;
    const int double_scan = (v.crtc[9] & 0x80) ? 1 : 0;
    const int char_height = (v.crtc[9] & 0x1F) + 1;
    const uint32_t line_step = 2u * v.crtc[0x13];
    const uint32_t start = (static_cast<uint32_t>(v.crtc[0x0C]) << 8) | v.crtc[0x0D];
    const uint8_t mode = v.attribute[0x10];
    const bool blink = mode & 0x08;
    const bool line_graphics = mode & 0x04;
    const uint8_t map_select = v.sequencer[3];
    // Each block number is split in the register: map A takes bits 2-3 and bit 5, map B bits 0-1
    // and bit 4. Attribute bit 3 selects A.
    const uint32_t map_a = font_block_offset(((map_select >> 2) & 3) | ((map_select >> 3) & 4));
    const uint32_t map_b = font_block_offset((map_select & 3) | ((map_select >> 2) & 4));
    const uint8_t* text = dos_pointer(text_memory_address);

    picture.width = columns * dots;
    picture.height = lines;
    picture.pixels.assign(static_cast<size_t>(picture.width) * picture.height, 0);
    // Without text memory the picture is already sized and black.
    if (!text) return;
    uint32_t colours[16];
    // The palette register gives the low six bits of the DAC index, and register 0x14 bits 2-3
    // supply bits 6-7.
    for (int i = 0; i < 16; ++i)
        colours[i] = dac_colour(static_cast<uint8_t>((v.attribute[i] & 0x3F) | ((v.attribute[0x14] & 0x0C) << 4)));

    for (int y = 0; y < lines; ++y) {
        // Double scanning shows each character line twice, so the screen line is halved before the
        // row is found.
        const int scan = y >> double_scan;
        const int row = scan / char_height, glyph_line = scan % char_height;
        uint32_t* out = picture.pixels.data() + static_cast<size_t>(y) * picture.width;
        for (int column = 0; column < columns; ++column) {
            // Text memory holds character and attribute bytes, 32 KB from 0xB8000.
            const uint32_t cell = ((start + row * line_step + column) * 2u) & 0x7FFFu;
            const uint8_t ch = text[cell];
            const uint8_t attribute = text[cell + 1];
            const uint32_t font = (attribute & 0x08) ? map_a : map_b;
            // Glyphs lie 32 bytes apart whatever the character height: character 0x41 starts 0x820
            // bytes into its font.
            const uint8_t bits = glyph_line < 32 ? v.planes[2][font + ch * 32u + glyph_line] : 0;
            // With blinking enabled bit 7 blinks instead of brightening the background;
            // the picture shows the character steadily.
            const uint32_t fg = colours[attribute & 0x0F];
            const uint32_t bg = colours[blink ? (attribute >> 4) & 7 : attribute >> 4];
            uint32_t* cell_out = out + column * dots;
            for (int d = 0; d < 8; ++d) cell_out[d] = (bits & (0x80 >> d)) ? fg : bg;
            // The ninth dot repeats the eighth for 0xC0 to 0xDF when line graphics are enabled, so
            // horizontal box lines join across cells; otherwise it is background.
            if (dots == 9) cell_out[8] = (line_graphics && ch >= 0xC0 && ch <= 0xDF && (bits & 1)) ? fg : bg;
        }
    }
}
