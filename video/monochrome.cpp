// Mode 6: the frame at half size shown as on/off dots on a 256-colour screen.
#include "video/present.h"

void render_monochrome(const uint16_t* frame, uint8_t* destination, int32_t width, int32_t height,
                       uint8_t on) {
    const int32_t line = 2 * width;
    for (int32_t r = 0; r < height; ++r) {
        const uint16_t* row = frame + r * width;
        uint8_t* top = destination + 2 * r * line;
        uint8_t* bottom = top + line;
        for (int32_t x = 0; x < width; ++x) {
            uint16_t p = row[x];
            top[2 * x] = (p & 0x0010) ? on : 0;
            top[2 * x + 1] = (p & 0x0400) ? on : 0;
            bottom[2 * x] = (p & 0x8000) ? on : 0;
        }
    }
}
