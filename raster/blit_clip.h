// The one clipping rule shared by every blit: turns a signed position and size
// on a W x H destination into the rows and columns that remain.
#pragma once
#include <cstddef>
#include <cstdint>

struct BlitClip {
    ptrdiff_t destination_start;  // first element written, y * W + x
    ptrdiff_t source_start;       // first element read
    ptrdiff_t destination_row;    // W
    ptrdiff_t source_row;         // the caller's w
    int32_t columns;              // clipped w, at least 1
    int32_t rows;                 // clipped h, at least 1
};

// Returns false when nothing is drawn. Works in 64-bit so that extreme
// positions and sizes cannot overflow.
bool clip_blit(int32_t x, int32_t y, int32_t w, int32_t h, int32_t W, int32_t H, BlitClip* clip);
