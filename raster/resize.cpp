// Bilinear resampling of a whole RGB565 picture.
//
// Destination pixel (k, r) sits at source position x = k * xs, y = (r + 1) * ys
// (16.16, with xs = sw * 65536 / dw and ys = sh * 65536 / dh). It blends the
// pixel at (x >> 16, y >> 16) with its right and lower neighbours, weighted by
// the 16-bit fractions of x and y. The source is read as one run of pixels:
// the right neighbour of a row's last column is the next row's first pixel;
// only reads that would fall past the picture hold the last row and, on it,
// the last column. Each channel is blended on its own: horizontally
// c = left * (65536 - fx) + right * fx, then vertically
// (top * (65536 - fy) + bottom * fy + 2^31) >> 32, i.e. rounded to nearest.
#include <cstdint>

#include "raster/sprites.h"

namespace {

struct Channels {
    uint64_t red, green, blue;
};

Channels channels_of(uint16_t p) { return {uint64_t{p} >> 11, (uint64_t{p} >> 5) & 0x3F, uint64_t{p} & 0x1F}; }

Channels blend(const Channels& a, const Channels& b, uint64_t f) {
    const uint64_t g = 65536 - f;
    return {a.red * g + b.red * f, a.green * g + b.green * f, a.blue * g + b.blue * f};
}

}  // namespace

void resize_bilinear(uint16_t* destination, const uint16_t* source, int32_t dw, int32_t dh,
                     int32_t sw, int32_t sh) {
    if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0) return;
    if (dw == sw && dh == sh) return;
    const uint64_t xs = (uint64_t(sw) << 16) / uint64_t(dw);
    const uint64_t ys = (uint64_t(sh) << 16) / uint64_t(dh);
    // Pixel (row, column) of the source read as one run, held inside it.
    const auto at = [source, sw, sh](uint64_t row, uint64_t column) {
        if (row >= uint64_t(sh)) row = uint64_t(sh) - 1;
        if (row == uint64_t(sh) - 1 && column >= uint64_t(sw)) column = uint64_t(sw) - 1;
        return source[row * uint64_t(sw) + column];
    };
    for (int64_t r = 0; r < dh; ++r) {
        const uint64_t y = uint64_t(r + 1) * ys;
        const uint64_t fy = y & 0xFFFF, top = y >> 16, bottom = top + 1;
        uint16_t* out = destination + uint64_t(r) * uint64_t(dw);
        for (int64_t k = 0; k < dw; ++k) {
            const uint64_t x = uint64_t(k) * xs;
            const uint64_t fx = x & 0xFFFF, left = x >> 16, right = left + 1;
            const Channels upper = blend(channels_of(at(top, left)), channels_of(at(top, right)), fx);
            const Channels lower = blend(channels_of(at(bottom, left)), channels_of(at(bottom, right)), fx);
            const Channels both = blend(upper, lower, fy);
            const uint64_t half = uint64_t{1} << 31;
            out[k] = static_cast<uint16_t>((((both.red + half) >> 32) << 11) |
                                           (((both.green + half) >> 32) << 5) |
                                           ((both.blue + half) >> 32));
        }
    }
}
