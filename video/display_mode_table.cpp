// The display modes: each one's number, whether the intro's command line
// offers it, its names, and its set-up, presentation and tear-down. Every
// list of modes (the command lines and their help, the capture tool, the
// tests) is read from here.
#include <cstring>

#include "framework/framework.h"
#include "framework/text_modes.h"
#include "raster/geometry.h"
#include "raster/kernels.h"
#include "video/display_modes.h"
#include "video/hercules_renderer.h"
#include "video/present.h"
#include "video/text_renderer.h"

namespace {

// These three narrow the geometry to the types set_vbe_mode takes. They read it at the moment of
// the call, so a set-up that changes the geometry must call them first.
uint16_t width16() { return static_cast<uint16_t>(geometry.width); }
uint16_t height16() { return static_cast<uint16_t>(geometry.height); }
uint8_t bits8() { return static_cast<uint8_t>(geometry.bits_per_pixel); }

// Modes 0 and 5 copy the frame to the screen, blending the last pass on the way.
void present_linear(FrameBuffer frame, int32_t blend) {
    const int32_t count = geometry.pixel_count;
    uint16_t* screen = reinterpret_cast<uint16_t*>(video.display_memory);
    // A count of zero or less copies nothing; cast to size_t, a negative one would become an
    // enormous length.
    if (blend == 0)
        std::memcpy(screen, frame, count > 0 ? static_cast<size_t>(count) * 2 : 0);
    else
        average_565_dual(frame, video.dbuf, screen, video.dbuf, count);
}

const char* set_up_vbe_320x200() { return set_vbe_mode(width16(), height16(), bits8()); }

const char* set_up_vbe_tv() {
    // Only the screen mode is doubled: a 320x200 geometry asks for 320x400 and keeps its 200 lines
    // for the frame.
    return set_vbe_mode(width16(), static_cast<uint16_t>(2 * geometry.height), bits8());
}
void present_tv(FrameBuffer frame, int32_t) {
    present_tv_copy(frame, reinterpret_cast<uint16_t*>(video.display_memory), geometry.width, geometry.height);
}

// The frame in the middle 200 of the 400 lines.
const char* set_up_cinemascope() {
    const char* failure = set_up_vbe_tv();
    // With a 320x200 geometry this skips 100 * 320 * 2 = 64000 bytes, or 100 lines, leaving 100
    // free above the frame and 100 below. It must wait for success, as a failed set-up may leave
    // no buffer to move in.
    if (!failure) video.display_memory += static_cast<intptr_t>(geometry.centre_y) * geometry.width * 2;
    return failure;
}

const char* set_up_monochrome() {
    // The mode is set at full size before the geometry is halved. From 320x200 the frame becomes
    // 160x100, a quarter of the screen's pixels.
    const char* failure = set_vbe_mode(width16(), height16(), 8);
    if (!failure) {
        force_geometry(geometry.width / 2, geometry.height / 2);
        // The screen has 8 bits per pixel but the frame asks for 16; the request must be in place
        // before apply_depth_rule runs.
        geometry.requested_depth = 16;
        apply_depth_rule();
    }
    return failure;
}
void present_monochrome(FrameBuffer frame, int32_t) {
    render_monochrome(frame, video.display_memory, geometry.width, geometry.height, 15);
}

const char* set_up_fake_colour() {
    force_geometry(320, 200);
    apply_depth_rule();
    xmode_setup();
    xmode_palette();
    return nullptr;
}
// Modes 1 and 2 share their set-up and differ only in this flag. The blend argument goes unused,
// since their blend_on_copy is 0.
void present_interlaced(FrameBuffer frame, int32_t) { present_fake_colour(frame, true); }
void present_non_interlaced(FrameBuffer frame, int32_t) { present_fake_colour(frame, false); }

const char* set_up_text() {
    // One frame pixel for each character cell, 80 columns by 50 rows.
    force_geometry(80, 50);
    apply_depth_rule();
    uint16_t* table = static_cast<uint16_t*>(block_alloc(text_cell_entries * 2, 0));
    // Without its table the mode cannot show anything; it is a memory
    // failure like the history buffer's.
    if (!table) return framework_config.msg_no_dbuf;
    video.text_cell_table = table;
    build_text_cell_table(table);
    // The screen is switched last, so a failed allocation leaves it as it was.
    text_mode_80x50();
    return nullptr;
}
void present_text(FrameBuffer frame, int32_t) { render_text_cells(frame, video.text_cell_table); }

const char* set_up_hercules() {
    hercules_graphics_on();
    force_geometry(hercules_frame_width, hercules_frame_height);
    geometry.requested_depth = 16;
    apply_depth_rule();
    return nullptr;
}
void present_hercules(FrameBuffer frame, int32_t) { render_hercules(frame); }

}  // namespace

// An entry's parts belong together: set-ups that go through set_vbe_mode are paired with
// release_vbe_mode, and blend_on_copy is 1 just for present_linear, the one presenter here that
// uses its blend argument. Mode 8 has no functions but still needs its entry, so that its number
// is found and listed.
const DisplayMode display_mode_table[] = {
    {3, 1, "VBE 320x400 TV lines", "3 - Vesa 2.0 320x400x16 TV Mode (default)", set_up_vbe_tv, present_tv,
     release_vbe_mode, 0},
    {0, 1, "VBE 320x200 hi-colour", "0 - Vesa 2.0 320x200x16", set_up_vbe_320x200, present_linear,
     release_vbe_mode, 1},
    {5, 1, "VBE 320x400 cinemascope", "5 - Vesa 2.0 320x400x16 Cinamascope", set_up_cinemascope, present_linear,
     release_vbe_mode, 1},
    {1, 1, "fake hi-colour interlaced", "1 - X-Mode Interlaced Fake 320x400x8", set_up_fake_colour,
     present_interlaced, nullptr, 0},
    {2, 1, "fake hi-colour", "2 - X-Mode Non-Interlaced Fake 320x400x8", set_up_fake_colour,
     present_non_interlaced, nullptr, 0},
    {4, 0, "80x50 colour text", nullptr, set_up_text, present_text, nullptr, 0},
    {6, 0, "VBE 8-bit monochrome dots", nullptr, set_up_monochrome, present_monochrome, release_vbe_mode, 0},
    {7, 0, "Hercules graphics", nullptr, set_up_hercules, present_hercules, hercules_text_on, 0},
    {8, 0, "no picture", nullptr, nullptr, nullptr, nullptr, 0},
};
// Taken from the array itself, so it follows when an entry is added.
const int display_mode_count = static_cast<int>(sizeof display_mode_table / sizeof display_mode_table[0]);

const DisplayMode* find_display_mode(uint8_t number) {
    // The first match wins, so numbers must be unique. The pointer refers to the static table and
    // needs no release.
    for (const DisplayMode& mode : display_mode_table)
        if (mode.number == number) return &mode;
    return nullptr;
}
