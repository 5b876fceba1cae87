// Text-mode scan-out: character cells from text memory drawn with the font in
// plane 2 and the attribute colours through the attribute palette and DAC.
#pragma once
#include <cstdint>

#include "platform/scanout.h"

void scan_text_screen(ScanoutPicture& picture);
