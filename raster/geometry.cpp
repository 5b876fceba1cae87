/*
 * Keeps the one global screen shape: set_geometry stores the size and the values derived from it,
 * then calls apply_depth_rule, which reads requested_depth and so has to run after that field is
 * stored.
 */
#include "raster/geometry.h"

ScreenGeometry geometry{};

void apply_depth_rule() {
    geometry.half_depth = geometry.requested_depth >> 1;
    if (geometry.requested_depth < 4) {
        geometry.bytes_per_pixel = geometry.requested_depth;
        // Depth 2 means two bytes: half_depth is 1, giving 8 << 1 = 16 bits.
        geometry.bits_per_pixel = 8 << geometry.half_depth;
    } else {
        geometry.bits_per_pixel = geometry.requested_depth;
        geometry.bytes_per_pixel = geometry.requested_depth / 8;
    }
}

void set_geometry(int32_t width, int32_t height, int32_t depth) {
    geometry.width = width;
    geometry.last_column = width - 1;
    geometry.centre_x = width >> 1;
    geometry.height = height;
    geometry.requested_depth = depth;
    geometry.last_row = height - 1;
    geometry.pixel_count = width * height;
    geometry.centre_y = height >> 1;
    apply_depth_rule();
}
