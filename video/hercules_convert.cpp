// The mode 7 conversion of a frame into Hercules memory.
#include "video/hercules_renderer.h"

namespace {

constexpr int line_bytes = 90;
constexpr int shown_rows = 87;

// Four pixels become one byte of four dot pairs, leftmost pixel in the top bits.
inline uint8_t red_dots(const uint16_t* p) {
    uint32_t byte = 0;
    for (int i = 0; i < 4; ++i) byte = (byte << 2) + (p[i] >> 15);
    return static_cast<uint8_t>(byte);
}

inline uint8_t green_blue_dots(const uint16_t* p) {
    uint32_t byte = 0;
    for (int i = 0; i < 4; ++i) {
        byte <<= 2;
        if (p[i] & 0x0400) byte += 2;
        if (p[i] & 0x0010) byte += 1;
    }
    return static_cast<uint8_t>(byte);
}

}  // namespace

void hercules_convert(const uint16_t* frame, uint8_t* memory) {
    uint8_t* bank0 = memory;
    uint8_t* bank1 = memory + hercules_bank_size;
    uint8_t* bank2 = memory + 2 * hercules_bank_size;
    uint8_t* bank3 = memory + 3 * hercules_bank_size;
    for (int k = 0; k < shown_rows; ++k) {
        const uint16_t* row = frame + 2 * k * hercules_frame_width;
        for (int j = 0; j < line_bytes; ++j) {
            uint8_t byte = red_dots(row + 4 * j);
            bank0[line_bytes * k + j] = byte;
            bank2[line_bytes * k + j] = byte;
        }
    }
    for (int k = 0; k < shown_rows; ++k) {
        const uint16_t* row = frame + 2 * k * hercules_frame_width;
        for (int j = 0; j < line_bytes; ++j) {
            uint8_t byte = green_blue_dots(row + 4 * j);
            bank1[line_bytes * k + j] = byte;
            bank3[line_bytes * k + j] = byte;
        }
    }
}
