// Colour text modes through the video BIOS: mode 3 as it comes (25 rows), or
// at 400 scan lines with the ROM 8x14 font (28 rows) or 8x8 font (50 rows).
#include "framework/text_modes.h"

#include "machine/bios_video.h"

void text_mode_80x25() { video_bios(0x0003); }

void text_mode_80x28() {
    video_bios(0x1202, 0x30);
    video_bios(0x0003);
    video_bios(0x1111, 0x00);
}

void text_mode_80x50() {
    video_bios(0x1202, 0x30);
    video_bios(0x0003);
    video_bios(0x1112, 0x00);
}
