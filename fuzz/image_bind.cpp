// Binds arbitrary bytes as a picture member; a bound record must describe
// pixels inside the member, which are then all read (and exchanged) once.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "formats/image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A block of exactly the member's size, so that any read beyond it is caught.
    uint8_t* block = static_cast<uint8_t*>(std::malloc(size == 0 ? 1 : size));
    if (size != 0) std::memcpy(block, data, size);
    ImageRecord* image = image_bind(block, size);
    if (image != nullptr) {
        uint16_t* pixels = image->pixels;
        uint64_t count = uint64_t(image->width) * image->height;
        if (image->data_size != count * image->bytes_per_pixel) std::abort();
        uint32_t sum = 0;
        for (uint64_t i = 0; i < count; ++i) {
            sum += pixels[i];
            pixels[i] = uint16_t((pixels[i] & 0x1F) << 11 | (pixels[i] & 0x7E0) | pixels[i] >> 11);
        }
        if (image_bind(block, size) != image || image->pixels != pixels) std::abort();
        volatile uint32_t keep = sum;
        (void)keep;
        image_release(block);
    }
    std::free(block);
    return 0;
}
