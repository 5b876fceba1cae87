// The second scene, orders 6 to 8: the static darkens to black around the
// shaking logo while the risen picture fades with it; then the logo alone
// fades out; then black.
#include <cstdint>
#include <cstring>

#include "framework/music_clock.h"
#include "raster/blits.h"
#include "raster/geometry.h"
#include "raster/kernels.h"
#include "raster/pixels.h"
#include "scenes/noise.h"
#include "scenes/scene1.h"
#include "scenes/scenes.h"
#include "scenes/show_state.h"
#include "video/present.h"

namespace {

// Grey level rising by 4 a row: row 10 gives 40 and row 63 gives 252, but 4 x 64 wraps to 0, which
// would subtract nothing.
uint16_t fade(uint32_t row) { return pack_grey565(4 * row % 256); }

// The fade of the pictures holds at its darkest on row 64.
uint16_t picture_fade(uint32_t row) { return fade(row == 64 ? 63 : row); }

// Without this, order 7 would leave earlier logos behind, since it redraws only the logo's
// rectangle and the shake moves that.
void clear_frame() {
    std::memset(work_frame, 0, sizeof(uint16_t) * static_cast<size_t>(geometry.pixel_count));
}

// The offsets are only read here, so the logo keeps shaking through the slots that order 4 filled.
// They are unsigned, so it moves 0 to 9 pixels right and down of centre; row 21 uses slot 2.
void logo_at_jitter(int32_t* x, int32_t* y) {
    const int d = jitter_index(music_row);
    *x = geometry.centre_x - static_cast<int32_t>(logo5_image->width) / 2 + jitter_x[d];
    *y = geometry.centre_y - static_cast<int32_t>(logo5_image->height) / 2 + jitter_y[d];
}

// Drawn back to front: static, picture, logo. The picture keeps the resting height of orders 4 and
// 5, so it does not jump when the scene changes. The logo comes last and unfaded, so it stays at
// full strength while the rest darkens.
void order6() {
    const uint32_t row = music_row;
    const int32_t W = geometry.width;
    const int32_t H = geometry.height;
    draw_static_frame_faded(fade(row));
    // The last picture is drawn on row 53, with 212 subtracted.
    if (row < 54) {
        const ImageRecord* p = mago5_image;
        const int32_t w = static_cast<int32_t>(p->width);
        blit16_subtract_colour_keyed(picture_fade(row), work_frame, p->pixels,
                                     geometry.centre_x - w / 2, H - mago_rise - 60, w,
                                     static_cast<int32_t>(p->height), W, H);
    }
    int32_t x, y;
    logo_at_jitter(&x, &y);
    blit16_keyed(work_frame, logo5_image->pixels, x, y, static_cast<int32_t>(logo5_image->width),
                 static_cast<int32_t>(logo5_image->height), W, H);
}

// Row 0 subtracts 0, so the logo starts here as bright as order 6 left it.
void order7() {
    clear_frame();
    int32_t x, y;
    logo_at_jitter(&x, &y);
    blit16_subtract_colour_keyed(picture_fade(music_row), work_frame, logo5_image->pixels, x, y,
                                 static_cast<int32_t>(logo5_image->width),
                                 static_cast<int32_t>(logo5_image->height), geometry.width,
                                 geometry.height);
}

}  // namespace

void scene2_frame() {
    switch (music_order) {
    case 6:
        order6();
        break;
    case 7:
        order7();
        break;
    default:   // 8
        clear_frame();
        break;
    }
    present_frame(work_frame);
}
