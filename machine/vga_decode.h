// The VGA's register state read as its display side reads it: one copy of
// each decode, for the scan-out, the text screen and the BIOS.
#pragma once
#include <cstdint>

#include "machine/vga.h"

// Scan lines displayed: the vertical display end with its two overflow bits, plus 1.
inline int vga_displayed_lines(const VgaState& v) {
    const uint8_t overflow = v.crtc[crtc_overflow];
    return (v.crtc[crtc_vertical_display_end] | ((overflow & 0x02) << 7) | ((overflow & 0x40) << 3)) + 1;
}

// Each scan line shown twice (maximum scan line bit 7).
inline bool vga_double_scan(const VgaState& v) { return v.crtc[crtc_max_scan_line] & 0x80; }
// Scan lines per character row (or per graphics row before double scanning).
inline int vga_row_height(const VgaState& v) { return (v.crtc[crtc_max_scan_line] & 0x1F) + 1; }
inline int vga_character_clocks(const VgaState& v) { return v.crtc[crtc_horizontal_displayed] + 1; }
// Display start address and the step from one row to the next, in character clocks.
inline uint32_t vga_start_address(const VgaState& v) {
    return (static_cast<uint32_t>(v.crtc[crtc_start_high]) << 8) | v.crtc[crtc_start_low];
}
inline uint32_t vga_row_step(const VgaState& v) { return 2u * v.crtc[crtc_offset]; }

inline bool vga_graphics_shown(const VgaState& v) { return v.attribute[attr_mode_control] & 0x01; }
inline bool vga_screen_off(const VgaState& v) { return v.sequencer[seq_clocking_mode] & 0x20; }

// A DAC entry through the pixel mask, as 0x00RRGGBB with 8-bit channels.
inline uint32_t vga_dac_colour(const VgaState& v, uint8_t index) {
    const uint8_t* e = v.dac[index & v.pel_mask];
    auto eight = [](uint8_t level) { return static_cast<uint32_t>((level << 2) | (level >> 4)); };
    return (eight(e[0]) << 16) | (eight(e[1]) << 8) | eight(e[2]);
}

// Text colour i (0..15) through the attribute palette and colour select to the DAC.
inline uint32_t vga_text_colour(const VgaState& v, int i) {
    const uint8_t select = static_cast<uint8_t>((v.attribute[attr_colour_select] & 0x0C) << 4);
    return vga_dac_colour(v, static_cast<uint8_t>((v.attribute[i] & 0x3F) | select));
}

// Font block n in plane 2: 16 KB steps for blocks 0-3, then 8 KB in between.
inline uint32_t vga_font_block_offset(uint32_t block) {
    return (block & 3u) * 0x4000u + ((block >> 2) & 1u) * 0x2000u;
}
