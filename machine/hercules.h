// The Hercules graphics card: 6845 index 0x3B4 and data 0x3B5, mode control
// 0x3B8 (bit 1 graphics, bit 3 display on, bit 5 blink, bit 7 page 1),
// status 0x3BA, configuration switch 0x3BF (bit 0 allows graphics, bit 1
// enables page 1). Memory: 0xB0000 (page 0) and 0xB8000 (page 1), 32 KB each,
// screen line y in bank y mod 4 at 90 x (y div 4).
#pragma once
#include <cstdint>

// The 6845 registers the scan-out reads, by name.
enum Hercules6845Register : uint8_t { h6845_horizontal_displayed = 1, h6845_vertical_displayed = 6,
                                      h6845_max_scan_line = 9 };

struct HerculesState {
    uint8_t crtc[18];
    uint8_t crtc_index;
    uint8_t mode_control;
    uint8_t config_switch;
    uint32_t status_reads;
    uint32_t shown_since;   // display_switch_stamp of the last display-on write; 0 never
};
extern HerculesState hercules_state;

void hercules_attach();
void hercules_reset();

// When the card last switched its display on (display_switch.h).
uint32_t hercules_shown_since();
// True when the card shows graphics: allowed by the switch, selected and on.
bool hercules_graphics_shown();
