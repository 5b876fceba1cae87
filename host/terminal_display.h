// The stand-in PC's screen in the terminal, for machines without a window:
// graphics as Unicode upper half blocks (U+2580) in 24-bit colour, two
// picture rows per cell, sized to the terminal at 4:3 and redrawn 25 times
// a second (on a grid of its own, at the monitor's first refresh at or after
// each point), changed cells only. The 80 x 50 colour text screen is
// shown as its own characters in their colours when the terminal is large
// enough. The picture lives on the terminal's alternate screen while the
// show is on; console output written meanwhile is held and printed when the
// normal screen returns. The 25- and 28-row text modes are the console
// itself, so the normal screen stays in view then.
#pragma once
#include <cstdint>

// Shows a scan-out (0x00RRGGBB) when standard output is a terminal.
void terminal_display_show(const uint32_t* pixels, int width, int height);
// Redraws of the picture so far, and their rate.
uint64_t terminal_display_draws();
constexpr double terminal_display_rate = 25.0;

// Back to the normal screen with the cursor shown, then the held output.
// Also run at exit and on fatal signals.
void terminal_display_close();
