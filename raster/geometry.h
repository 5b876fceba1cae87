// Screen geometry: the size every renderer and scene draws at.
#pragma once
#include <cstdint>

struct ScreenGeometry {
    int32_t width;
    int32_t last_column;
    int32_t centre_x;
    int32_t height;
    int32_t last_row;
    int32_t centre_y;
    int32_t pixel_count;
    int32_t bytes_per_pixel;
    int32_t bits_per_pixel;
    int32_t requested_depth;
    int32_t half_depth;
};

extern ScreenGeometry geometry;

// Fills all eleven fields; a depth below 4 counts bytes per pixel, 4 or more bits.
void set_geometry(int32_t width, int32_t height, int32_t depth);

// Re-applies half_depth and the depth rule to the stored requested_depth.
void apply_depth_rule();
