// The video BIOS, interrupt 0x10, as a real-mode service:
//   AH = 00h  set mode (AL = 03h colour text, 13h 320x200x256; bit 7 keeps memory)
//   AX = 1111h / 1112h / 1114h  load the ROM 8x14 / 8x8 / 8x16 font into block BL
//             and recompute the rows (80x28 / 80x50 / 80x25 at 400 lines)
//   AH = 12h, BL = 30h  scan lines at the next text mode set: AL 0 200, 1 350, 2 400
//   AH = 0Fh  current mode (AL mode, AH columns)
//   AH = 4Fh  VESA BIOS Extensions (vesa.h)
// Unknown functions leave the registers as they were.
#pragma once
#include <cstdint>

#include "machine/dpmi.h"

// Runs interrupt 0x10 on a real-mode register block (what DPMI 0300h calls).
void video_bios_call(RealModeRegisters& registers);

// Convenience for the plain calls: interrupt 0x10 with AX and BL, other
// registers 0. Returns AX after the call.
uint16_t video_bios(uint16_t ax, uint8_t bl = 0);

// What the BIOS set up last, for the scan-out and tests.
struct VideoBiosState {
    uint8_t mode;              // last standard mode (0x03, 0x13, ...)
    uint16_t scan_lines_next;  // 200, 350 or 400: used by the next text mode set
    uint8_t rows;              // text rows
    uint8_t char_height;       // scan lines per character
};
extern VideoBiosState video_bios_state;

// Power-on: VGA registers and memory as after the BIOS set mode 3 (80 x 25).
void video_bios_reset();

// The default 256-colour palette into the DAC (mode 13h, and the VESA
// extensions' 8-bit modes): the 16 text colours, a grey ramp, then nine
// 24-step hue wheels at three intensities and saturations.
void video_bios_default_palette();
