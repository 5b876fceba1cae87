// The keyed sprite: a transparent-keyed copy with its own stepping (sw / dw
// and sh / dh, left and top clips in whole source pixels and rows).
#include "raster/sprites.h"

#include "raster/geometry.h"
#include "raster/kernels.h"

namespace {

// The source column that destination pixel k of a span reads (span sampling).
int64_t sampled_column(uint32_t u, uint32_t s, int64_t k) {
    const int64_t whole = u >> 16, fraction = u & 0xFFFF;
    const int64_t step_whole = s >> 16, step_fraction = s & 0xFFFF;
    return whole + (k + 1) * step_whole + (fraction + k * step_fraction) / 65536;
}

}  // namespace

void sprite_keyed(uint16_t* destination, const uint16_t* source, int32_t cx, int32_t cy,
                  int32_t dw, int32_t dh, int32_t sw, int32_t sh) {
    const int64_t width = geometry.width, height = geometry.height;
    if (dw <= 0 || dh <= 0) return;
    if (sw <= 0 || sh <= 0 || sw > 0xFFFF || sh > 0xFFFF) return;
    int64_t x0 = static_cast<int64_t>(cx) - dw / 2;
    if (x0 >= width) return;
    int64_t y0 = static_cast<int64_t>(cy) - dh / 2;
    if (y0 >= height) return;
    const int64_t us = (static_cast<int64_t>(sw) * 65536) / dw;
    const int64_t vs = (static_cast<int64_t>(sh) * 65536) / dh;
    int64_t u0 = 0, v = 0;
    int64_t columns = dw, rows = dh;
    if (x0 < 0) {
        u0 = ((-x0 * us) >> 16) << 16;
        columns += x0;
        if (columns < 0) return;
        x0 = 0;
    }
    if (y0 < 0) {
        v = ((-y0 * vs) >> 16) << 16;
        rows += y0;
        if (rows < 0) return;
        y0 = 0;
    }
    if (x0 + columns >= width) columns = width - x0;
    if (y0 + rows >= height) rows = height - y0;
    v += vs;
    if (rows <= 0 || columns <= 0) return;

    // A step of exactly sw / dw lets the last sample of a row land one past
    // the source row's last column. Inside the picture that is the first
    // pixel of the next row, which is read as it is; only on the last row
    // (and on rows past it, which read the last row) does the sample fall
    // outside the picture, and there it reads the last column instead.
    const auto u = static_cast<uint32_t>(u0), s = static_cast<uint32_t>(us);
    int64_t inside_last_row = columns;
    while (inside_last_row > 0 && sampled_column(u, s, inside_last_row - 1) >= sw) --inside_last_row;
    const auto last_column = static_cast<uint32_t>(sw - 1) << 16;

    uint16_t* row = destination + y0 * width + x0;
    for (int64_t r = 0; r < rows; ++r) {
        int64_t source_row = v >> 16;
        if (source_row >= sh) source_row = sh - 1;
        const uint16_t* line = source + source_row * sw;
        if (source_row < sh - 1) {
            span_copy_keyed(row, line, static_cast<int32_t>(columns), u, s);
        } else {
            span_copy_keyed(row, line, static_cast<int32_t>(inside_last_row), u, s);
            for (int64_t k = inside_last_row; k < columns; ++k) span_copy_keyed(row + k, line, 1, last_column, 0);
        }
        v += vs;
        row += width;
    }
}
