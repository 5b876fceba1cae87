// Binding of DIF picture members into ImageRecords kept beside the members.
#include "formats/image.h"

#include <cstring>
#include <memory>
#include <unordered_map>
#include <vector>

namespace {

// One record per bound member block, found again by the block's address so
// that binding twice hands back the same record. A pointer does not fit the
// file's 4-byte address slot, so the records live here, not in the member.
//
// A pixel offset that leaves the pixels at an odd address is well formed, but
// 16-bit words may not be read there: such pixels are copied once, at the
// first binding, to an aligned block that the record then points to. Binding
// again with the same header keeps that copy, so that what was done to the
// pixels through the record (the -r exchange) holds.
struct BoundImage {
    ImageRecord record{};
    std::vector<uint16_t> aligned;     // the copy; empty when the member's pixels are aligned
    uint32_t aligned_offset = 0;       // the header the copy was taken for
    uint64_t aligned_bytes = 0;
};
std::unordered_map<const uint8_t*, std::unique_ptr<BoundImage>> bound_images;

uint32_t read_u32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// The header's pixels must lie inside the member: the data_size bytes the
// header describes and the width x height 16-bit words every draw reads
// (read_bytes, the larger of the two). They must also leave the header fields
// alone, or exchanging red and blue in them would change what the next
// binding reads.
bool pixels_fit(size_t member_size, uint32_t pixel_offset, uint32_t width, uint32_t height,
                uint8_t bytes_per_pixel, uint32_t* data_size, uint64_t* pixel_bytes) {
    uint64_t count = uint64_t(width) * height;
    if (count > member_size) return false;   // keeps the products below in range
    uint64_t bytes = count * bytes_per_pixel;
    uint64_t read_bytes = count * (bytes_per_pixel > 2 ? bytes_per_pixel : 2);
    if (bytes > UINT32_MAX) return false;
    if (pixel_offset < image_fields_end) return false;
    if (pixel_offset > member_size || read_bytes > member_size - pixel_offset) return false;
    *data_size = uint32_t(bytes);
    *pixel_bytes = read_bytes;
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
    uint64_t pixel_bytes = 0;
    if (!pixels_fit(member_size, pixel_offset, width, height, bytes_per_pixel, &data_size, &pixel_bytes))
        return nullptr;

    std::unique_ptr<BoundImage>& slot = bound_images[block];
    if (!slot) slot = std::make_unique<BoundImage>();
    uint8_t* first = block + pixel_offset;
    if (reinterpret_cast<uintptr_t>(first) % alignof(uint16_t) == 0) {
        slot->aligned.clear();
        slot->record.pixels = reinterpret_cast<uint16_t*>(first);
    } else {
        if (slot->aligned.empty() || slot->aligned_offset != pixel_offset || slot->aligned_bytes != pixel_bytes) {
            // One spare word, so that a picture without pixels has an address too.
            slot->aligned.assign(size_t(pixel_bytes / 2) + 1, 0);
            std::memcpy(slot->aligned.data(), first, size_t(pixel_bytes));
            slot->aligned_offset = pixel_offset;
            slot->aligned_bytes = pixel_bytes;
        }
        slot->record.pixels = slot->aligned.data();
    }
    slot->record.width = width;
    slot->record.height = height;
    slot->record.bytes_per_pixel = bytes_per_pixel;
    slot->record.data_size = data_size;
    return &slot->record;
}

void image_release(const uint8_t* block) { bound_images.erase(block); }

void image_release_all() { bound_images.clear(); }
