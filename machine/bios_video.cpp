// The video BIOS: standard mode sets with their register tables, palettes
// and fonts, the scan-line selection and font loads of the text modes, and
// the hand-off of AH = 4Fh to the VESA extensions.
#include "machine/bios_video.h"

#include <cstring>

#include "machine/hercules.h"
#include "machine/memory.h"
#include "machine/rom_font.h"
#include "machine/vesa.h"
#include "machine/vga.h"
#include "machine/vga_decode.h"

VideoBiosState video_bios_state{0x03, 400, 25, 16};

namespace {

// The members follow the VGA's register groups: miscellaneous output, then 5 sequencer, 25 CRTC, 9
// graphics controller and 21 attribute controller values, each group in index order.
const VgaRegisterSet mode_13h = {
    0x63,
    {0x03, 0x01, 0x0F, 0x00, 0x0E},
    {0x5F, 0x4F, 0x50, 0x82, 0x54, 0x80, 0xBF, 0x1F, 0x00, 0x41, 0x00, 0x00, 0x00,
     0x00, 0x00, 0x00, 0x9C, 0x8E, 0x8F, 0x28, 0x40, 0x96, 0xB9, 0xA3, 0xFF},
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x05, 0x0F, 0xFF},
    {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A,
     0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x41, 0x00, 0x0F, 0x00, 0x00},
};

// 80 x 25 colour text at 400 lines, 9-dot characters, 16 lines each.
const VgaRegisterSet mode_03h = {
    0x67,
    {0x00, 0x00, 0x03, 0x00, 0x02},
    {0x5F, 0x4F, 0x50, 0x82, 0x55, 0x81, 0xBF, 0x1F, 0x00, 0x4F, 0x0D, 0x0E, 0x00,
     0x00, 0x00, 0x00, 0x9C, 0x8E, 0x8F, 0x28, 0x1F, 0x96, 0xB9, 0xA3, 0xFF},
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x0E, 0x00, 0xFF},
    {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07, 0x38, 0x39, 0x3A,
     0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x0C, 0x00, 0x0F, 0x08, 0x00},
};

// The 64 colours of the text modes: bits 0-2 blue, green, red at 2/3, bits 3-5 at 1/3.
void load_text_palette() {
    // Entry 0x14 has bits 2 and 4 set, which gives red 42, green 21, blue 0: brown. Entry 0x3F
    // reaches 63 in each component, the top of the DAC's 6-bit range.
    for (int i = 0; i < 64; ++i)
        vga_set_dac(static_cast<uint8_t>(i), static_cast<uint8_t>(42 * ((i >> 2) & 1) + 21 * ((i >> 5) & 1)),
                    static_cast<uint8_t>(42 * ((i >> 1) & 1) + 21 * ((i >> 4) & 1)),
                    static_cast<uint8_t>(42 * (i & 1) + 21 * ((i >> 3) & 1)));
}

// Stores the low byte first, as the PC does. An address for which dos_pointer gives null is
// skipped.
void put16(uint32_t address, uint16_t value) {
    if (uint8_t* p = dos_pointer(address)) {
        p[0] = static_cast<uint8_t>(value);
        p[1] = static_cast<uint8_t>(value >> 8);
    }
}
void put8(uint32_t address, uint8_t value) {
    if (uint8_t* p = dos_pointer(address)) *p = value;
}

// Copies the state into the BIOS data area, where programs look for the mode, columns, page size,
// CRTC port, last row and character height. It must run after each change to video_bios_state, or
// the two disagree.
void update_bios_data() {
    const VideoBiosState& s = video_bios_state;
    const bool text = s.mode == 0x03;
    put8(0x449, s.mode);
    put16(0x44A, text ? 80 : 40);
    // The text page size is rounded up to a multiple of 256 bytes: 25 rows take 4000 bytes and are
    // stored as 4096, 50 rows take 8000 and are stored as 8192.
    put16(0x44C, static_cast<uint16_t>(text ? ((80 * s.rows * 2 + 0xFF) & ~0xFF) : 0x2000));
    put16(0x463, 0x3D4);
    // This byte holds the number of the last row, so 25 rows are stored as 24.
    put8(0x484, static_cast<uint8_t>(s.rows - 1));
    put16(0x485, s.char_height);
}

// Each glyph in a 32-byte slot of the font block in plane 2, zero-padded.
void load_font(uint8_t block, int height) {
    const uint8_t* glyphs = rom_font(height);
    if (!glyphs) return;
    const uint32_t at = vga_font_block_offset(block & 7u);
    uint8_t slot[32];
    for (uint32_t c = 0; c < 256; ++c) {
        std::memset(slot, 0, sizeof slot);
        // Glyphs are packed height bytes apart in the ROM font but 32 apart in plane 2, so height
        // must not exceed 32. The slot is cleared first so that no lines of the previous glyph
        // remain below a short one.
        std::memcpy(slot, glyphs + c * static_cast<uint32_t>(height), static_cast<size_t>(height));
        vga_write_plane(2, at + 32 * c, slot, sizeof slot);
    }
}

// Character height and rows after a font load, like the BIOS's recalculation.
void set_char_height(int height) {
    const VgaState& v = vga_state;
    // Double scan shows each line twice, so the rows come from half the count. With 400 lines, the
    // 8-line font gives 50 rows normally and 200 / 8 = 25 under double scan.
    const int lines = vga_displayed_lines(v) >> (vga_double_scan(v) ? 1 : 0);
    // The low five bits hold the height minus one. The top three, double scan among them, belong
    // to the mode and are kept.
    vga_set_crtc(crtc_max_scan_line, static_cast<uint8_t>((v.crtc[crtc_max_scan_line] & 0xE0) | (height - 1)));
    // The cursor covers the last two lines of the cell, 14 and 15 for a 16-line font.
    vga_set_crtc(crtc_cursor_start, static_cast<uint8_t>(height - 2));
    vga_set_crtc(crtc_cursor_end, static_cast<uint8_t>(height - 1));
    video_bios_state.char_height = static_cast<uint8_t>(height);
    video_bios_state.rows = static_cast<uint8_t>(lines / height);
    update_bios_data();
}

// Loads the 400-line table, then patches it for 350 or 200 lines. The registers must be final
// before set_char_height, which works out the rows from them, and the mode must be stored before
// it too, because update_bios_data picks the text values by mode.
void set_text_mode(bool keep_memory) {
    vga_load_registers(mode_03h);
    int height = 16;
    // The selection is read but not reset, so it holds for later text mode sets until
    // alternate_select or video_bios_reset changes it.
    if (video_bios_state.scan_lines_next == 350) {
        vga_set_misc_output(0xA3);
        vga_set_crtc(crtc_vertical_retrace_start, 0x83);
        vga_set_crtc(crtc_vertical_retrace_end, 0x85);
        // This is the low byte of 349, the last displayed line. Its bit 8 is already set in the
        // overflow register from mode_03h, so 0x15D + 1 gives 350 lines.
        vga_set_crtc(crtc_vertical_display_end, 0x5D);
        vga_set_crtc(crtc_vertical_blank_start, 0x63);
        vga_set_crtc(crtc_vertical_blank_end, 0xBA);
        height = 14;
    } else if (video_bios_state.scan_lines_next == 200) {
        vga_set_crtc(crtc_max_scan_line, 0x80);   // double scan, 8-line characters on 400 lines
        vga_set_sequencer(seq_clocking_mode, 0x01);
        height = 8;
    }
    // Plane 2 holds the fonts, so this happens even when the caller keeps memory, and it also
    // removes fonts loaded into other blocks.
    vga_clear_plane(2);
    load_font(0, height);
    load_text_palette();
    video_bios_state.mode = 0x03;
    set_char_height(height);
    if (!keep_memory) {
        // Fills 0x4000 cells, 32 KB of character and attribute pairs, with spaces in light grey on
        // black.
        if (uint8_t* text = dos_pointer(text_memory_address))
            for (int i = 0; i < 0x4000; ++i) {
                text[2 * i] = 0x20;
                text[2 * i + 1] = 0x07;
            }
    }
}

void set_graphics_mode(bool keep_memory) {
    vga_load_registers(mode_13h);
    if (!keep_memory)
        for (int plane = 0; plane < 4; ++plane) vga_clear_plane(plane);
    video_bios_default_palette();
    video_bios_state.mode = 0x13;
    video_bios_state.rows = 25;
    video_bios_state.char_height = 8;
    update_bios_data();
}

void set_mode(RealModeRegisters& r) {
    const uint8_t al = static_cast<uint8_t>(r.eax);
    const uint8_t mode = al & 0x7F;
    const bool keep = al & 0x80;
    // Mode 2 is set up as mode 3 and is reported as 3 afterwards.
    if (mode == 0x02 || mode == 0x03) {
        set_text_mode(keep);
    } else if (mode == 0x13) {
        set_graphics_mode(keep);
    } else {
        // Returning here skips vbe_leave_mode, so an unknown mode number changes nothing at all.
        return;   // modes this card's BIOS does not offer
    }
    vbe_leave_mode();
}

void character_generator(RealModeRegisters& r) {
    const uint8_t al = static_cast<uint8_t>(r.eax);
    const uint8_t block = static_cast<uint8_t>(r.ebx) & 7;
    int height = 0;
    // The low four bits choose the font and bit 4 asks for new rows. AL = 12h loads the 8-line
    // font and recomputes, while 02h loads the same glyphs and leaves the character height alone.
    switch (al & 0x0F) {
        case 0x01: height = 14; break;
        case 0x02: height = 8; break;
        case 0x04: height = 16; break;
        default: return;
    }
    if (video_bios_state.mode != 0x03) return;   // text-mode font loads only
    load_font(block, height);
    if (al & 0x10) set_char_height(height);
}

void alternate_select(RealModeRegisters& r) {
    const uint8_t bl = static_cast<uint8_t>(r.ebx);
    const uint8_t al = static_cast<uint8_t>(r.eax);
    if (bl == 0x30 && al <= 2) {
        static const uint16_t lines[3] = {200, 350, 400};
        // Only recorded here: the screen keeps its lines until the next text mode set.
        video_bios_state.scan_lines_next = lines[al];
        r.eax = (r.eax & 0xFFFFFF00u) | 0x12;   // function supported
    } else if (bl == 0x10) {
        r.ebx = (r.ebx & 0xFFFF0000u) | 0x0003;   // colour, 256 KB
        r.ecx = (r.ecx & 0xFFFF0000u) | 0x0009;
    }
}

}  // namespace

void video_bios_default_palette() {
    load_text_palette();
    static const uint8_t attr[16] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07,
                                     0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F};
    uint8_t ega[16][3];
    // Picks the 16 text colours out of the 64 just loaded. Colour 6 comes from entry 0x14, brown
    // (42, 21, 0), where entry 6 would be a dark yellow (42, 42, 0).
    for (int i = 0; i < 16; ++i) std::memcpy(ega[i], vga_state.dac[attr[i]], 3);
    for (int i = 0; i < 16; ++i) vga_set_dac(static_cast<uint8_t>(i), ega[i][0], ega[i][1], ega[i][2]);
    static const uint8_t greys[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};
    for (int i = 0; i < 16; ++i) vga_set_dac(static_cast<uint8_t>(16 + i), greys[i], greys[i], greys[i]);
    static const uint8_t tops[3] = {63, 28, 16};
    // Indexed by level, then saturation. A higher floor narrows the span between the weakest and
    // strongest component, which makes the wheel paler.
    static const uint8_t floors[3][3] = {{0, 31, 45}, {0, 14, 20}, {0, 8, 11}};
    int index = 32;
    for (int level = 0; level < 3; ++level) {
        for (int sat = 0; sat < 3; ++sat) {
            const int hi = tops[level], lo = floors[level][sat];
            for (int step = 0; step < 24; ++step) {
                // Each sextant moves one component in four steps. With lo 0 and hi 63, t = 1 gives
                // up = 15 and down = 48. Step 0 is pure blue (0, 0, 63) and step 4 is magenta (63,
                // 0, 63).
                const int sextant = step / 4, t = step % 4;
                const int up = lo + (hi - lo) * t / 4, down = hi - (hi - lo) * t / 4;
                int r = lo, g = lo, b = lo;
                switch (sextant) {   // blue, magenta, red, yellow, green, cyan, back to blue
                    case 0: r = up; b = hi; break;
                    case 1: r = hi; b = down; break;
                    case 2: r = hi; g = up; break;
                    case 3: r = down; g = hi; break;
                    case 4: g = hi; b = up; break;
                    default: g = down; b = hi; break;
                }
                vga_set_dac(static_cast<uint8_t>(index), static_cast<uint8_t>(r), static_cast<uint8_t>(g),
                            static_cast<uint8_t>(b));
                ++index;
            }
        }
    }
    // The wheels end at 32 + 9 * 24 = 248, so the last eight entries become black.
    for (; index < 256; ++index) vga_set_dac(static_cast<uint8_t>(index), 0, 0, 0);
}

void video_bios_call(RealModeRegisters& r) {
    const uint8_t ah = static_cast<uint8_t>(r.eax >> 8);
    switch (ah) {
        case 0x00: set_mode(r); break;
        case 0x0F:
            // AH carries the columns, 0x50 for 80 or 0x28 for 40, and AL the mode. Clearing BH
            // below reports page 0.
            r.eax = (r.eax & 0xFFFF0000u) | (video_bios_state.mode == 0x03 ? 0x5000u : 0x2800u) |
                    video_bios_state.mode;
            r.ebx &= 0xFFFF00FFu;
            break;
        case 0x11: character_generator(r); break;
        case 0x12: alternate_select(r); break;
        case 0x1A:
            if ((r.eax & 0xFF) == 0) {
                r.eax = (r.eax & 0xFFFFFF00u) | 0x1A;
                r.ebx = (r.ebx & 0xFFFF0000u) | 0x0508;   // VGA colour, Hercules mono as second
            }
            break;
        case 0x4F: vbe_bios_call(r); break;
        default: break;
    }
}

// Only AX comes back; what a function returns in BX or CX is lost, so such calls need
// video_bios_call.
uint16_t video_bios(uint16_t ax, uint8_t bl) {
    RealModeRegisters r{};
    r.eax = ax;
    r.ebx = bl;
    video_bios_call(r);
    return static_cast<uint16_t>(r.eax);
}

void video_bios_reset() {
    vga_reset();
    // Must precede set_text_mode, which reads scan_lines_next: a leftover 350 or 200 would change
    // the power-on screen.
    video_bios_state = {0x03, 400, 25, 16};
    set_text_mode(false);
}
