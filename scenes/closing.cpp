// The closing scene: the last picture collapses onto its middle line while
// washing out to white, the line shrinks to nothing, and the screen is black.
// Each step shows for at least one tick of the music clock.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "framework/music_clock.h"
#include "machine/cpu.h"
#include "raster/geometry.h"
#include "raster/pixels.h"
#include "raster/sprites.h"
#include "scenes/closing.h"
#include "scenes/scenes.h"
#include "scenes/show_state.h"
#include "video/present.h"

namespace {

// Waits until the clock moves on; the wait point lets time and interrupts run.
void wait_for_tick(int32_t t0) {
    while (clock_read() == t0) service_point(ServicePoint::wait);
}

// Clears the frame but for the rectangle that a centred sprite of dw x dh
// will cover: it is clipped like the sprite, and the colour-add spans write
// every pixel of it without reading the destination, so clearing it first
// would only be overwritten.
void clear_around_sprite(uint16_t* frame, int32_t cx, int32_t cy, int32_t dw, int32_t dh) {
    const int32_t W = geometry.width;
    const int32_t H = geometry.height;
    int32_t x0 = cx - dw / 2, y0 = cy - dh / 2;
    if (x0 < 0) dw += x0, x0 = 0;
    if (y0 < 0) dh += y0, y0 = 0;
    if (dw <= 0 || dh <= 0 || x0 >= W || y0 >= H) {
        std::memset(frame, 0, sizeof(uint16_t) * static_cast<size_t>(W) * H);
        return;
    }
    dw = std::min(dw, W - x0);
    dh = std::min(dh, H - y0);
    const auto clear = [](uint16_t* p, int32_t n) {
        if (n > 0) std::memset(p, 0, sizeof(uint16_t) * static_cast<size_t>(n));
    };
    clear(frame, y0 * W);
    for (int32_t y = y0; y < y0 + dh; ++y) {
        uint16_t* row = frame + static_cast<ptrdiff_t>(y) * W;
        clear(row, x0);
        clear(row + x0 + dw, W - x0 - dw);
    }
    clear(frame + static_cast<ptrdiff_t>(y0 + dh) * W, (H - y0 - dh) * W);
}

}  // namespace

int32_t closing_step(int32_t off) {
    const int32_t W = geometry.width;
    const int32_t H = geometry.height;
    const uint32_t g = static_cast<uint32_t>(std::clamp(off - geometry.centre_y / 2, 0, 255));
    const int32_t dh = off < H ? H - off : 1;
    const int32_t dw = off < H ? W : (off < W + H ? W + H - off : 0);
    clear_around_sprite(work_frame, geometry.centre_x, geometry.centre_y, dw, dh);
    sprite_add_colour(work_frame, still_frame, pack_rgb565(g, g, g), geometry.centre_x,
                      geometry.centre_y, dw, dh, W, H);
    present_frame(work_frame);
    return dw;
}

void closing_scene() {
    std::memcpy(still_frame, work_frame, sizeof(uint16_t) * static_cast<size_t>(geometry.pixel_count));
    for (int32_t off = 0;; off += closing_step_size) {
        const int32_t t0 = clock_read();
        const int32_t dw = closing_step(off);
        wait_for_tick(t0);
        if (dw <= 0) break;
    }
}
