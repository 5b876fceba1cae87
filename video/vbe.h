// VESA BIOS Extensions 2.0 access from protected mode: each VBE call goes
// through DPMI's real-mode interrupt service with conventional memory borrowed
// for the exchange; the results are copied into buffers kept here.
#pragma once
#include <cstdint>

#include "machine/dpmi.h"

// The real-mode register block of every VBE call. Each call fills only the
// fields it needs; the rest keep what the previous call left.
extern RealModeRegisters RealModeCall;

constexpr int vbe_controller_info_size = 512;
constexpr int vbe_mode_info_size = 256;

// Offsets of the fields read from the VbeInfoBlock and the ModeInfoBlock.
namespace vbe_field {
constexpr int version = 4;
constexpr int oem_string = 6;
constexpr int video_modes = 14;
constexpr int total_memory = 18;
constexpr int oem_software_revision = 20;
constexpr int oem_vendor_name = 22;
constexpr int oem_product_name = 26;
constexpr int oem_product_revision = 30;
constexpr int x_resolution = 18;
constexpr int y_resolution = 20;
constexpr int bits_per_pixel = 25;
constexpr int phys_base = 40;
}  // namespace vbe_field

// The protected-mode entries of the last successful 4F0Ah query.
struct VbePmEntries {
    const uint8_t* set_window;
    const uint8_t* set_display_start;
    const uint8_t* set_primary_palette;
};
extern VbePmEntries vbe_pm_entries;

// The VBE access as at program start: no call made, no block borrowed.
void vbe_reset();

// The 512-byte controller information (asked for as "VBE2"), or null.
const uint8_t* vbe_controller_info();
// The 256-byte information of a mode, or null.
const uint8_t* vbe_mode_info(uint16_t mode);
// 0 on success (entries recorded), -1 on failure.
int vbe_pm_interface();

// 0 usable; 1 no VBE; 2 version below 2.0; 3 no protected-mode interface.
int vbe_check();
// vbe_check with a console report of the driver.
int vbe_report();

// The first listed mode of that size and depth, or 0.
uint16_t vbe_find_mode(uint16_t width, uint16_t height, uint8_t bits);
// Sets the mode with its linear frame buffer (cleared) and maps the buffer;
// returns its address, or null.
uint8_t* vbe_set_linear_mode(uint16_t mode);
// Releases a mapping made by vbe_set_linear_mode.
void vbe_unmap(uint8_t* address);

// Lists every mode on the console, 26 per page, each page followed by a
// prompt and a wait for Escape.
void vbe_list_modes();
