// Display modes: the video layer's state, the table of modes (the one place
// that lists them: display_mode_table.cpp) and the set-up and tear-down of the
// current mode.
//   0 VBE 320x200x16            5 VBE 320x400x16, frame in the middle lines
//   1 fake hi-colour, interlaced 6 VBE 320x200x8 on/off dots, 160x100 frame
//   2 fake hi-colour            7 Hercules graphics, 360x174 frame
//   3 VBE 320x400x16, TV lines  8 and numbers without an entry: nothing is shown
//   4 80x50 colour text cells
#pragma once
#include <cstdint>

#include "raster/frame.h"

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

// The video layer as at program start: the video state, the frame buffer
// mapped and the VBE access (its calls' registers, blocks and copies).
void video_reset();

struct DisplayMode {
    uint8_t number;              // as -m# gives it
    uint8_t offered;             // 1: the intro's command line offers it; 0: the capture tool only
    const char* caption;         // a short name, as the capture tool lists it
    const char* help_line;       // the intro's help line; null unless offered
    // Each may be null (nothing to do). set_up may change the geometry and
    // returns null on success, else one of the framework's video messages.
    const char* (*set_up)();
    // The frame after every blur pass but the last. Modes with blend_on_copy
    // get blend 1 when that pass is still to do and fold it into the copy;
    // for the others present_frame has already folded it into dbuf.
    void (*present)(FrameBuffer frame, int32_t blend);
    void (*tear_down)();         // before dbuf is released
    uint8_t blend_on_copy;
};

// Every mode, in the order the intro's help lists them.
extern const DisplayMode display_mode_table[];
extern const int display_mode_count;

// The entry of a mode number; null for numbers without one.
const DisplayMode* find_display_mode(uint8_t number);

// Called by set_display_mode before anything else, when set: the capture
// tool chooses its mode there (also those the command line does not offer).
using DisplayModeHook = void (*)();
extern DisplayModeHook display_mode_override;

// Sets up video.display_mode and allocates dbuf; may change the geometry.
// Returns null on success, else one of the framework's four video messages.
const char* set_display_mode();

// Tears the mode down (releasing its mapping and dbuf) and always leaves the
// VGA in 80 x 28 colour text mode. Safe without a set-up and more than once.
void restore_display();

// What the set-up functions of the table share: the geometry of a mode that
// draws at its own size, and a VBE mode found, set and mapped to
// video.display_memory (null on success, else a framework message).
void force_geometry(int32_t width, int32_t height);
const char* set_vbe_mode(uint16_t width, uint16_t height, uint8_t bits);
// Releases the mapping set_vbe_mode made; nothing when there is none.
void release_vbe_mode();

// Programs the VGA for modes 1 and 2: unchained 400-line 256-colour mode.
void xmode_setup();
// Loads the red, green and blue ramps of modes 1 and 2 into DAC entries 0..127.
void xmode_palette();
