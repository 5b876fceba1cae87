// Screenshots of the 256-colour 320 x 200 screen as uncompressed colour-mapped
// TGA files under the first free name prefix000.tga .. prefix998.tga.
#pragma once
#include <cstdint>

constexpr int snapshot_width = 320;
constexpr int snapshot_height = 200;
constexpr int snapshot_pixel_count = snapshot_width * snapshot_height;
constexpr int snapshot_file_size = 18 + 768 + snapshot_pixel_count;   // 64786
constexpr int snapshot_name_count = 999;

// Saves the current DAC palette and mode-13h screen. Reports nothing: a
// snapshot that cannot be written is simply missing (never left half-written).
void save_snapshot(const char* prefix);

// The same from plain buffers: dac holds 256 entries of red, green, blue
// 6-bit levels, screen 64000 palette indices, top row first. Returns the
// number used, or -1 when nothing was written.
int save_snapshot_from(const char* prefix, const uint8_t* dac, const uint8_t* screen);
