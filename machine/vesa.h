// The VESA BIOS Extensions of the emulated video card (interrupt 0x10, AH = 4Fh):
//   4F00h controller information into ES:DI (512 bytes with "VBE2" signature)
//   4F01h mode information of mode CX into ES:DI (256 bytes)
//   4F02h set mode BX (bit 14 linear frame buffer, bit 15 keep memory)
//   4F0Ah BL = 0: protected-mode table in ES:DI, size in CX
// Success is AX = 004Fh; a failed supported call is AX = 014Fh; a card without
// the extensions leaves AX unchanged.
#pragma once
#include <cstdint>

#include "machine/dpmi.h"

struct VbeModeEntry {
    uint16_t number;
    uint16_t width;
    uint16_t height;
    uint8_t bits;         // 8, 15, 16, 24 or 32
};

// The card. The default is a VBE 2.0 card with 2 MB and a realistic mode list;
// tests configure others.
struct VbeCardConfig {
    bool present;                      // the extensions answer at all
    uint16_t version;                  // BCD, 0x0200 = 2.0
    uint16_t total_memory;             // 64 KB blocks
    uint16_t software_revision;        // BCD, high byte major
    const char* oem_string;
    const char* vendor_name;
    const char* product_name;
    const char* product_revision;
    const VbeModeEntry* modes;         // null: the built-in list
    int mode_count;
    bool list_in_rom;                  // mode list in the ROM instead of the caller's block
    uint16_t failing_info_modes[4];    // 4F01h fails for these (0 = unused)
    bool fail_mode_set;                // 4F02h answers 014Fh
    bool pm_interface;                 // 4F0Ah supported
    uint32_t frame_buffer_physical;    // PhysBasePtr
};

VbeCardConfig vbe_default_card();
// Installs a card (and its frame buffer). The strings and mode list must stay
// alive while the card is in use.
void vbe_configure(const VbeCardConfig& card);
const VbeCardConfig& vbe_card();

void vbe_bios_call(RealModeRegisters& registers);

constexpr uint32_t vbe_frame_buffer_physical = 0xE0000000u;
constexpr uint32_t vbe_aperture_size = 0x400000;   // what is mapped at the physical base

// The card's state after the last 4F02h; mode 0 when a standard BIOS mode is shown.
struct VbeState {
    uint16_t mode;
    uint16_t width;
    uint16_t height;
    uint8_t bits;
    uint16_t bytes_per_line;
    uint8_t* frame_buffer;    // host memory of the aperture
};
extern VbeState vbe_state;

// Leaves the VBE mode (a standard mode set calls this).
void vbe_leave_mode();
