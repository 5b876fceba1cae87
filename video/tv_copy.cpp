// Mode 3: the frame on the even lines of a screen of twice its height.
#include "video/present.h"

#include <cstring>

void present_tv_copy(const uint16_t* frame, uint16_t* screen, int32_t width, int32_t height) {
    const size_t row_bytes = static_cast<size_t>(width) * 2;
    for (int32_t i = 0; i < height; ++i)
        std::memcpy(screen + static_cast<size_t>(2 * i) * width, frame + static_cast<size_t>(i) * width, row_bytes);
}
