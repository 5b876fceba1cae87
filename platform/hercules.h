// The Hercules graphics card: 6845 index 0x3B4 and data 0x3B5, mode control
// 0x3B8 (bit 1 graphics, bit 3 display on, bit 5 blink, bit 7 page 1),
// status 0x3BA, configuration switch 0x3BF (bit 0 allows graphics, bit 1
// enables page 1). Memory: 0xB0000 (page 0) and 0xB8000 (page 1), 32 KB each,
// screen line y in bank y mod 4 at 90 x (y div 4).
#pragma once
#include <cstdint>

struct HerculesState {
    uint8_t crtc[18];
    uint8_t crtc_index;
    uint8_t mode_control;
    uint8_t config_switch;
    uint32_t status_reads;
};
extern HerculesState hercules_state;

void hercules_attach();
void hercules_reset();

// True when the card shows graphics: allowed by the switch, selected and on.
bool hercules_graphics_shown();
