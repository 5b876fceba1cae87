// The VGA: sequencer (0x3C4/0x3C5), graphics controller (0x3CE/0x3CF), CRT
// controller (0x3D4/0x3D5), attribute controller (0x3C0/0x3C1), miscellaneous
// output (0x3C2 write, 0x3CC read), input status (0x3DA), the DAC (0x3C6 mask,
// 0x3C7 read index, 0x3C8 write index, 0x3C9 data, 6-bit levels) and four
// 64 KB planes behind the graphics window at 0xA0000.
//
// Stores into the window take the VGA's write path: chain-4 (plane = address
// bits 0-1), odd/even or unchained addressing, filtered by the map mask
// (sequencer register 2). Write mode 0 without set/reset or logic functions.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr size_t vga_plane_size = 0x10000;

struct VgaState {
    uint8_t sequencer[5];
    uint8_t sequencer_index;
    uint8_t graphics[9];
    uint8_t graphics_index;
    uint8_t crtc[25];
    uint8_t crtc_index;
    uint8_t attribute[21];
    uint8_t attribute_index;       // bit 5: palette address source (display on)
    bool attribute_data_next;      // flip-flop of port 0x3C0
    uint8_t misc_output;
    uint8_t dac[256][3];           // 6-bit levels
    uint8_t dac_write_index;
    uint8_t dac_read_index;
    uint8_t dac_write_component;
    uint8_t dac_read_component;
    bool dac_reading;              // last index set was the read index
    uint8_t pel_mask;
    uint32_t status_reads;         // toggles retrace and display-enable bits
    uint32_t shown_since;          // display_switch_stamp of the last mode set; 0 never
    alignas(64) uint8_t planes[4][vga_plane_size];   // line-aligned for the vector stores
};
extern VgaState vga_state;

// Registers the ports with the CPU (once).
void vga_attach();
// All registers 0, planes and DAC cleared.
void vga_reset();

// The register indices the system and the BIOS use, by name.
enum VgaSequencerRegister : uint8_t { seq_reset = 0, seq_clocking_mode = 1, seq_map_mask = 2,
                                      seq_character_map = 3, seq_memory_mode = 4 };
enum VgaGraphicsRegister : uint8_t { gc_read_map = 4, gc_mode = 5, gc_misc = 6 };
enum VgaCrtcRegister : uint8_t {
    crtc_horizontal_displayed = 0x01, crtc_overflow = 0x07, crtc_max_scan_line = 0x09,
    crtc_cursor_start = 0x0A, crtc_cursor_end = 0x0B, crtc_start_high = 0x0C, crtc_start_low = 0x0D,
    crtc_vertical_retrace_start = 0x10, crtc_vertical_retrace_end = 0x11, crtc_vertical_display_end = 0x12,
    crtc_offset = 0x13, crtc_underline = 0x14, crtc_vertical_blank_start = 0x15,
    crtc_vertical_blank_end = 0x16, crtc_mode_control = 0x17,
};
enum VgaAttributeRegister : uint8_t { attr_mode_control = 0x10, attr_colour_select = 0x14 };

// The VGA's own operations, for its BIOS: what the BIOS would do through the
// ports, without the port protocol (indices, flip-flops, CRTC protection).
struct VgaRegisterSet {
    uint8_t misc;
    uint8_t sequencer[5];
    uint8_t crtc[25];
    uint8_t graphics[9];
    uint8_t attribute[21];
};
// A mode set: every register file loaded, the sequencer out of reset, the
// attribute palette given to the display, the DAC mask open; from now on the
// monitor shows the VGA.
void vga_load_registers(const VgaRegisterSet& set);
void vga_set_misc_output(uint8_t value);
void vga_set_sequencer(uint8_t index, uint8_t value);
void vga_set_crtc(uint8_t index, uint8_t value);
// DAC entry with 6-bit levels (higher bits are dropped, as through 0x3C9).
void vga_set_dac(uint8_t index, uint8_t red, uint8_t green, uint8_t blue);
void vga_set_pel_mask(uint8_t mask);
// The monitor shows the VGA from now on (a VBE mode set).
void vga_show();
uint32_t vga_shown_since();
// Plane memory as the BIOS's font loads reach it.
void vga_clear_plane(int plane);
void vga_write_plane(int plane, uint32_t offset, const uint8_t* data, size_t count);

// CPU access to the graphics window: offset from 0xA0000. Offsets at or past
// 64 KB fall outside the window and are ignored (loads give 0xFF).
void vga_store(uint32_t offset, uint8_t value);
void vga_store_block(uint32_t offset, const uint8_t* data, size_t count);
// Stores data[i] at offset + i * stride, as that many single stores would:
// the bytes between are not written, stores past the window are dropped.
void vga_store_strided(uint32_t offset, const uint8_t* data, size_t count, uint32_t stride);
void vga_fill(uint32_t offset, uint8_t value, size_t count);
uint8_t vga_load(uint32_t offset);

// CRTC register 0x11 bit 7 protects registers 0..7 (except the line compare
// bit of register 7) from writes.
constexpr uint8_t crtc_protect_bit = 0x80;
