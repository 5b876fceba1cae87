// Display modes: the video layer's state, and the set-up and tear-down of
// each of the nine modes.
//   0 VBE 320x200x16            5 VBE 320x400x16, frame in the middle lines
//   1 fake hi-colour, interlaced 6 VBE 320x200x8 on/off dots, 160x100 frame
//   2 fake hi-colour            7 Hercules graphics, 360x174 frame
//   3 VBE 320x400x16, TV lines  8 and above: nothing is shown
//   4 80x50 colour text cells
#pragma once
#include <cstdint>

struct VideoState {
    int32_t previous_blur_passes;   // blur_passes when the last frame was presented
    uint16_t* dbuf;                 // blur history, pixel_count pixels
    uint8_t display_mode;           // set by the caller before set_display_mode
    uint8_t display_active;         // 1 between a successful set-up and restore_display
    int32_t blur_passes;            // motion-blur passes, set by the intro
    uint8_t* display_memory;        // where modes 0, 3, 5 and 6 write
    uint16_t* text_cell_table;      // mode 4's 4096 cells
};

extern VideoState video;

// Sets up video.display_mode and allocates dbuf; may change the geometry.
// Returns null on success, else one of the framework's four video messages.
const char* set_display_mode();

// Tears the mode down (releasing its mapping and dbuf) and always leaves the
// VGA in 80 x 28 colour text mode. Safe without a set-up and more than once.
void restore_display();

// Programs the VGA for modes 1 and 2: unchained 400-line 256-colour mode.
void xmode_setup();
// Loads the red, green and blue ramps of modes 1 and 2 into DAC entries 0..127.
void xmode_palette();
