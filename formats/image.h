// DIF pictures: a 16-byte signature, the picture's size and the offset of its
// RGB565 pixels, then the pixels. image_bind turns a loaded member block into
// the ImageRecord the scenes draw from.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr char image_signature[] = "Kelta Image File";   // compared with its 0x00
constexpr size_t image_header_size = 42;                  // pixels usually start here

// DIF header field offsets (integers little-endian).
constexpr size_t image_pixel_offset_at = 17;
constexpr size_t image_width_at = 25;
constexpr size_t image_height_at = 29;
constexpr size_t image_bytes_per_pixel_at = 33;
constexpr size_t image_fields_end = 34;   // binding reads offsets 0 to 33

struct ImageRecord {
    uint16_t* pixels;          // first pixel: member start + pixel offset (or its aligned copy)
    uint32_t width;            // pixels per row
    uint32_t height;           // rows
    uint8_t bytes_per_pixel;   // 2 in every picture of the intro
    uint32_t data_size;        // width x height x bytes_per_pixel
};

// Binds the member block of member_size bytes. Returns null for no block, a
// wrong signature, or a header whose pixels do not lie wholly inside the
// member after offset 33 (both data_size bytes and width x height 16-bit
// words). The record is kept apart from the member and refers into it; pixels
// at an odd address are read through an aligned copy made at the first
// binding. The record stays valid as long as the block, and binding the same
// block again re-reads the header into the same record. Binding never writes
// the member's bytes.
ImageRecord* image_bind(uint8_t* block, size_t member_size);

// Forgets the record of a block that is about to be released, so that a later
// block at the same address starts afresh. Records of live blocks stay valid.
void image_release(const uint8_t* block);
// Forgets every binding (between two runs of the program in one process,
// whose blocks may come back at the same addresses).
void image_release_all();
