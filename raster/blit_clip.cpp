// The blit clipping rule.
#include "raster/blit_clip.h"

// Cuts the block at the top and left first, moving the source start past the rows and columns
// lost, then at the right and bottom, and fills clip only when something remains. With x = -3, y =
// -2, w = 10, h = 5 on 320 x 200, source_start is 2 * 10 + 3 = 23 and 7 columns by 3 rows are
// left.
bool clip_blit(int32_t x32, int32_t y32, int32_t w32, int32_t h32, int32_t W32, int32_t H32,
               BlitClip* clip) {
    int64_t x = x32, y = y32, w = w32, h = h32;
    const int64_t W = W32, H = H32;
    if (x + w < 0 || y + h < 0) return false;
    int64_t source_start = 0;
    if (y < 0) {
        source_start += -y * static_cast<int64_t>(w32);
        h += y;
        y = 0;
    }
    if (x < 0) {
        source_start += -x;
        w += x;
        x = 0;
    }
    if (x + w > W) w = W - x;
    if (y + h > H) h = H - y;
    if (w <= 0 || h <= 0) return false;
    clip->destination_start = static_cast<ptrdiff_t>(y * W + x);
    clip->source_start = static_cast<ptrdiff_t>(source_start);
    clip->destination_row = static_cast<ptrdiff_t>(W);
    clip->source_row = static_cast<ptrdiff_t>(w32);
    clip->columns = static_cast<int32_t>(w);
    clip->rows = static_cast<int32_t>(h);
    return true;
}
