// Bilinear resampling of a whole RGB565 picture.
//
// Destination pixel (k, r) sits at source position x = k * xs, y = (r + 1) * ys
// (16.16, with xs = sw * 65536 / dw and ys = sh * 65536 / dh). It blends the
// pixel at (x >> 16, y >> 16) with its right and lower neighbours, weighted by
// the 16-bit fractions of x and y; indices past the last column or row read
// the last one. Each channel is blended on its own: horizontally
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
    const auto clamp_column = [sw](uint64_t i) { return i < uint64_t(sw) ? i : uint64_t(sw) - 1; };
    const auto clamp_row = [sh](uint64_t i) { return i < uint64_t(sh) ? i : uint64_t(sh) - 1; };
    for (int64_t r = 0; r < dh; ++r) {
        const uint64_t y = uint64_t(r + 1) * ys;
        const uint64_t fy = y & 0xFFFF;
        const uint16_t* top = source + clamp_row(y >> 16) * uint64_t(sw);
        const uint16_t* bottom = source + clamp_row((y >> 16) + 1) * uint64_t(sw);
        uint16_t* out = destination + uint64_t(r) * uint64_t(dw);
        for (int64_t k = 0; k < dw; ++k) {
            const uint64_t x = uint64_t(k) * xs;
            const uint64_t fx = x & 0xFFFF;
            const uint64_t left = clamp_column(x >> 16), right = clamp_column((x >> 16) + 1);
            const Channels upper = blend(channels_of(top[left]), channels_of(top[right]), fx);
            const Channels lower = blend(channels_of(bottom[left]), channels_of(bottom[right]), fx);
            const Channels both = blend(upper, lower, fy);
            const uint64_t half = uint64_t{1} << 31;
            out[k] = static_cast<uint16_t>((((both.red + half) >> 32) << 11) |
                                           (((both.green + half) >> 32) << 5) |
                                           ((both.blue + half) >> 32));
        }
    }
}
