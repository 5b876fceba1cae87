// Fake hi-colour (modes 1 and 2): each 400-line screen line shows one colour
// channel of a frame row through the DAC ramps, so neighbouring lines blend
// into the row's colour.
#include "video/present.h"

#include "platform/cpu.h"
#include "platform/vga.h"

namespace {

constexpr int frame_width = 320;
constexpr int plane_line = 160;
constexpr int output_lines = 399;
constexpr int line_pixels = 80;

}  // namespace

void fake_plane_lines(const uint16_t* source, uint8_t* destination) {
    // 133 groups of three lines: red, green, blue. Row j / 2 of line j.
    for (int j = 0; j < output_lines; ++j) {
        const uint16_t* row = source + (j >> 1) * frame_width;
        uint8_t* out = destination + plane_line * j;
        switch (j % 3) {
            case 0:
                for (int k = 0; k < line_pixels; ++k) out[2 * k] = static_cast<uint8_t>(row[4 * k] >> 11);
                break;
            case 1:
                for (int k = 0; k < line_pixels; ++k)
                    out[2 * k] = static_cast<uint8_t>(((row[4 * k] >> 5) & 63) + 32);
                break;
            default:
                for (int k = 0; k < line_pixels; ++k)
                    out[2 * k] = static_cast<uint8_t>((row[4 * k] & 31) + 96);
                break;
        }
    }
}

namespace {

// One plane's 399 lines are built here and stored through the VGA write path
// in one sweep. The odd addresses are never shown; they stay 0 here, as the
// mode set-up cleared them in the planes.
uint8_t plane_lines[output_lines * plane_line];

}  // namespace

void present_fake_colour(const uint16_t* frame, bool interlaced) {
    for (int p = 0; p < 4; ++p) {
        port_out16(0x3C4, static_cast<uint16_t>((1u << p) << 8 | 2));
        uint32_t destination = (interlaced && (p & 1)) ? plane_line : 0;
        fake_plane_lines(frame + p, plane_lines);
        vga_store_block(destination, plane_lines, sizeof plane_lines);
    }
}
