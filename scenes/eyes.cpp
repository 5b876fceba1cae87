/*
 * Copies the top rows of a picture into the letterbox window of the work frame, blackening the
 * window beforehand if the picture is narrower or shorter than it.
 */
#include "scenes/eyes.h"

#include <algorithm>
#include <cstring>

#include "raster/blits.h"
#include "raster/geometry.h"
#include "scenes/noise.h"
#include "scenes/show_state.h"

int32_t eyes_height() {
    return std::min<int32_t>(eyes_rows, static_cast<int32_t>(misojos3_image->height));
}

void clear_window_around_eyes() {
    if (misojos3_image->width >= static_cast<uint32_t>(geometry.width) && eyes_height() == eyes_rows)
        return;
    std::memset(work_frame + noise_top_row * geometry.width, 0,
                sizeof(uint16_t) * static_cast<size_t>(geometry.width) * eyes_rows);
}

void copy_eyes() {
    // This must precede the blit, because it blanks full rows, the picture's area included.
    clear_window_around_eyes();
    blit16(work_frame + noise_top_row * geometry.width, misojos3_image->pixels, 0, 0,
           static_cast<int32_t>(misojos3_image->width), eyes_height(), geometry.width, eyes_rows);
}
