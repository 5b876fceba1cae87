// The emulated machine's memory: the first megabyte (plus the 64 KB reachable
// above it from real mode), and device memory at physical addresses above
// 1 MB, such as the linear frame buffer of the video card.
//
// Linear addresses are host addresses: the first megabyte is mapped at its own
// linear base (real_pointer), and a physical range mapped through DPMI 0800h
// comes back as the host address of the device memory. All of them lie below
// 4 GB, so they fit the 32-bit registers of the DPMI services.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr uint32_t conventional_memory_size = 0x110000;   // up to FFFF:FFFF
constexpr uint32_t vga_window_address = 0xA0000;          // 64 KB, planar, see vga.h
constexpr uint32_t vga_window_size = 0x10000;
constexpr uint32_t hercules_memory_address = 0xB0000;     // 32 KB, four 8 KB banks
constexpr uint32_t text_memory_address = 0xB8000;         // colour text, 32 KB
constexpr uint32_t video_rom_address = 0xC0000;           // video BIOS strings and tables
constexpr uint32_t bios_data_address = 0x400;

// Host pointer for a physical address of the first megabyte, or null when the
// address lies outside it or inside the VGA graphics window 0xA0000..0xAFFFF,
// which is reached only through the VGA's read and write paths (vga.h).
uint8_t* dos_pointer(uint32_t physical);

// The host pointer of real-mode address segment:offset (segment x 16 + offset).
uint8_t* real_pointer(uint16_t segment, uint16_t offset);

// Physical address of a host pointer into the first megabyte, or -1.
int64_t dos_physical(const void* host);

// Device memory above 1 MB. A device registers its memory at a physical base;
// physical_range gives the host pointer of [physical, physical + size) when
// the whole range lies inside one registered region, else null.
void register_physical_region(uint32_t physical, uint8_t* host, uint32_t size);
uint8_t* physical_range(uint32_t physical, uint32_t size);

// Memory below 4 GB for device buffers (so linear addresses fit 32 bits), or
// null when the host cannot provide it. Zero-filled; never released.
uint8_t* allocate_low_memory(size_t size);

// Clears the first megabyte (the video ROM is rebuilt by the video BIOS).
void memory_reset();
