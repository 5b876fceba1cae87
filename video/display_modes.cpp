// Set-up and tear-down of the current display mode, through its entry in
// the table, and what the set-up functions share.
#include "video/display_modes.h"

#include "framework/framework.h"
#include "framework/text_modes.h"
#include "machine/bios_video.h"
#include "machine/cpu.h"
#include "machine/vga.h"
#include "raster/geometry.h"
#include "video/vbe.h"

// Brings a mode up and down through the function pointers of its table entry. set_display_mode
// runs the hook, then the entry's set_up, which may use the helpers here to set the geometry, map
// a VBE frame buffer or program the VGA, and then allocates dbuf from the resulting geometry.
// restore_display looks the entry up again by number, so video.display_mode must not change in
// between.
VideoState video{};
DisplayModeHook display_mode_override = nullptr;

namespace {

// The mapped frame buffer as vbe_set_linear_mode returned it; mode 5 moves
// display_memory below it, so the mapping is released from here.
uint8_t* mapped_frame_buffer = nullptr;

uint8_t read_indexed(uint16_t port, uint8_t index) {
    port_out(port, index);
    return port_in(static_cast<uint16_t>(port + 1));
}

void write_indexed(uint16_t port, uint8_t index, uint8_t value) {
    port_out(port, index);
    port_out(static_cast<uint16_t>(port + 1), value);
}

constexpr uint16_t sequencer = 0x3C4;
constexpr uint16_t graphics_controller = 0x3CE;
constexpr uint16_t crt_controller = 0x3D4;
constexpr uint16_t dac_write_index = 0x3C8;
constexpr uint16_t dac_data = 0x3C9;

// The registers the X-mode set-up changes.
constexpr uint8_t memory_mode = 4;        // sequencer
constexpr uint8_t graphics_mode = 5;      // graphics controller
constexpr uint8_t miscellaneous = 6;      // graphics controller
constexpr uint8_t max_scan_line = 9;      // CRT controller
constexpr uint8_t underline = 0x14;       // CRT controller
constexpr uint16_t map_mask_all = 0x0F02; // sequencer register 2 (map mask) = 0x0F, as one word

}  // namespace

// The fields are derived together and must stay in step: 320 by 200 gives last column 319, last
// row 199, centre 160, 100 and 64000 pixels. A set_up must call it before returning, because dbuf
// is sized from pixel_count.
void force_geometry(int32_t width, int32_t height) {
    geometry.width = width;
    geometry.last_column = width - 1;
    geometry.centre_x = width >> 1;
    geometry.height = height;
    geometry.last_row = height - 1;
    geometry.centre_y = height >> 1;
    geometry.pixel_count = width * height;
}

const char* set_vbe_mode(uint16_t width, uint16_t height, uint8_t bits) {
    if (vbe_check() != 0) return framework_config.msg_no_vbe;
    uint16_t mode = vbe_find_mode(width, height, bits);
    if (static_cast<int16_t>(mode) == 0) return framework_config.msg_mode_missing;
    uint8_t* frame_buffer = vbe_set_linear_mode(mode);
    video.display_memory = frame_buffer;
    if (!frame_buffer) return framework_config.msg_no_linear_buffer;
    mapped_frame_buffer = frame_buffer;
    return nullptr;
}

void release_vbe_mode() {
    if (!mapped_frame_buffer) return;
    vbe_unmap(mapped_frame_buffer);
    mapped_frame_buffer = nullptr;
}

void xmode_setup() {
    video_bios(0x0013);
    // Turns chain-4 (0x08) off and sets 0x04 to disable odd/even addressing, so the map mask alone
    // decides which planes a write reaches.
    write_indexed(sequencer, memory_mode,
                  static_cast<uint8_t>((read_indexed(sequencer, memory_mode) & ~0x08) | 0x04));
    write_indexed(graphics_controller, graphics_mode,
                  static_cast<uint8_t>(read_indexed(graphics_controller, graphics_mode) & ~0x10));
    write_indexed(graphics_controller, miscellaneous,
                  static_cast<uint8_t>(read_indexed(graphics_controller, miscellaneous) & ~0x02));
    port_out16(sequencer, map_mask_all);
    // With all four planes selected one fill clears them together, so it has to follow the map
    // mask.
    vga_fill(0, 0, 0xFFFF);
    // Zeroes the low five bits, the repeat count of a row: mode 13h shows each of its 200 rows
    // twice, and now there are 400 separate lines.
    write_indexed(crt_controller, max_scan_line,
                  static_cast<uint8_t>(read_indexed(crt_controller, max_scan_line) & 0xE0));
    write_indexed(crt_controller, underline, static_cast<uint8_t>(read_indexed(crt_controller, underline) & ~0x40));
}

// The index is written once, as the DAC moves to the next entry after three data bytes. Levels are
// 6-bit, so the 5-bit red and blue are doubled (31 gives 62) and green goes in as it is. The ramp
// starts 0, 32 and 96 must match channel_index.
void xmode_palette() {
    port_out(dac_write_index, 0);
    for (int i = 0; i < 32; ++i) {
        port_out(dac_data, static_cast<uint8_t>(2 * i));
        port_out(dac_data, 0);
        port_out(dac_data, 0);
    }
    for (int i = 0; i < 64; ++i) {
        port_out(dac_data, 0);
        port_out(dac_data, static_cast<uint8_t>(i));
        port_out(dac_data, 0);
    }
    for (int i = 0; i < 32; ++i) {
        port_out(dac_data, 0);
        port_out(dac_data, 0);
        port_out(dac_data, static_cast<uint8_t>(2 * i));
    }
}

const char* set_display_mode() {
    if (display_mode_override) display_mode_override();
    // Looked up after the hook, which may have changed the number. A number without an entry is no
    // error: it still gets dbuf.
    const DisplayMode* mode = find_display_mode(video.display_mode);
    if (mode && mode->set_up)
        if (const char* failure = mode->set_up()) return failure;
    video.dbuf = static_cast<uint16_t*>(block_alloc(geometry.pixel_count * 2, 0));
    if (!video.dbuf) return framework_config.msg_no_dbuf;
    video.display_active = 1;
    return nullptr;
}

void restore_display() {
    if (video.display_active) {
        const DisplayMode* mode = find_display_mode(video.display_mode);
        if (mode && mode->tear_down) mode->tear_down();
        block_free(video.dbuf);
        video.dbuf = nullptr;
    }
    text_mode_80x28();
    video.display_active = 0;
}

void video_reset() {
    video = VideoState{};
    mapped_frame_buffer = nullptr;
    vbe_reset();
}
