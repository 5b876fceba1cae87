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
    alignas(64) uint8_t planes[4][vga_plane_size];   // line-aligned for the vector stores
};
extern VgaState vga_state;

// Registers the ports with the CPU (once).
void vga_attach();
// All registers 0, planes and DAC cleared.
void vga_reset();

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
