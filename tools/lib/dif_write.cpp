/*
 * Writes a picture as a zeroed header with a few fields filled in, followed by its pixels with the
 * low byte first. The input must hold width x height pixels without row padding.
 */
#include "tools/lib/dif_write.h"

#include <cstring>

#include "formats/image.h"

namespace {
// Shifts instead of copying memory, so the file is little-endian on every host.
void put_u32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = uint8_t(value >> (8 * i));
}
}  // namespace

bool dif_encode(const uint16_t* pixels, uint32_t width, uint32_t height,
                std::vector<uint8_t>* bytes, std::string* error) {
    // The first factor is widened so that the product is taken in 64 bits: 70000 x 40000 pixels
    // need 5,600,000,000 bytes, which 32 bits cannot hold, and are refused below.
    uint64_t data_size = uint64_t(width) * height * 2;
    if (data_size > UINT32_MAX - image_header_size) {
        *error = "picture of " + std::to_string(width) + " x " + std::to_string(height) +
                 " is too large for a .dif file";
        return false;
    }
    // Header bytes that are not set below stay 0.
    bytes->assign(image_header_size + data_size, 0);
    std::memcpy(bytes->data(), image_signature, sizeof image_signature);
    put_u32(*bytes, image_pixel_offset_at, uint32_t(image_header_size));
    put_u32(*bytes, image_width_at, width);
    put_u32(*bytes, image_height_at, height);
    (*bytes)[image_bytes_per_pixel_at] = 2;
    put_u32(*bytes, 38, uint32_t(data_size));   // informative; binding recomputes it
    uint8_t* out = bytes->data() + image_header_size;
    for (uint64_t i = 0; i < uint64_t(width) * height; ++i) {
        // The pixel 0x18C3 is stored as C3 18.
        out[2 * i] = uint8_t(pixels[i]);
        out[2 * i + 1] = uint8_t(pixels[i] >> 8);
    }
    return true;
}
