// Binding of DIF picture members into ImageRecords kept beside the members.
#include "formats/image.h"

#include <cstring>
#include <memory>
#include <unordered_map>

namespace {

// One record per bound member block, found again by the block's address so
// that binding twice hands back the same record. A pointer does not fit the
// file's 4-byte address slot, so the records live here, not in the member.
std::unordered_map<const uint8_t*, std::unique_ptr<ImageRecord>> bound_images;

uint32_t read_u32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// The header's pixels must lie inside the member: the data_size bytes the
// header describes and the width x height 16-bit words every draw reads, at
// an address fit for 16-bit access. They must also leave the header fields
// alone, or exchanging red and blue in them would change what the next
// binding reads.
bool pixels_fit(const uint8_t* block, size_t member_size, uint32_t pixel_offset, uint32_t width,
                uint32_t height, uint8_t bytes_per_pixel, uint32_t* data_size) {
    uint64_t count = uint64_t(width) * height;
    if (count > member_size) return false;   // keeps the products below in range
    uint64_t bytes = count * bytes_per_pixel;
    uint64_t read_bytes = count * (bytes_per_pixel > 2 ? bytes_per_pixel : 2);
    if (bytes > UINT32_MAX) return false;
    if (pixel_offset < image_fields_end) return false;
    if (pixel_offset > member_size || read_bytes > member_size - pixel_offset) return false;
    if ((reinterpret_cast<uintptr_t>(block) + pixel_offset) % alignof(uint16_t) != 0) return false;
    *data_size = uint32_t(bytes);
    return true;
}

}  // namespace

ImageRecord* image_bind(uint8_t* block, size_t member_size) {
    if (block == nullptr) return nullptr;
    if (member_size < sizeof image_signature ||
        std::memcmp(block, image_signature, sizeof image_signature) != 0)
        return nullptr;
    if (member_size < image_fields_end) return nullptr;

    uint32_t pixel_offset = read_u32(block + image_pixel_offset_at);
    uint32_t width = read_u32(block + image_width_at);
    uint32_t height = read_u32(block + image_height_at);
    uint8_t bytes_per_pixel = block[image_bytes_per_pixel_at];
    uint32_t data_size = 0;
    if (!pixels_fit(block, member_size, pixel_offset, width, height, bytes_per_pixel, &data_size))
        return nullptr;

    std::unique_ptr<ImageRecord>& slot = bound_images[block];
    if (!slot) slot = std::make_unique<ImageRecord>();
    slot->pixels = reinterpret_cast<uint16_t*>(block + pixel_offset);
    slot->width = width;
    slot->height = height;
    slot->bytes_per_pixel = bytes_per_pixel;
    slot->data_size = data_size;
    return slot.get();
}

void image_release(const uint8_t* block) { bound_images.erase(block); }
