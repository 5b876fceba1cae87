// The colour text modes, set through the video BIOS.
#pragma once

void text_mode_80x25();
void text_mode_80x28();   // 400 scan lines, ROM 8x14 font
void text_mode_80x50();   // 400 scan lines, ROM 8x8 font
