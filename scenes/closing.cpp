// The closing scene: the last picture collapses onto its middle line while
// washing out to white, the line shrinks to nothing, and the screen is black.
// Each step shows for at least one tick of the music clock.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "driver/intro_state.h"
#include "driver/music_clock.h"
#include "platform/cpu.h"
#include "raster/pixels.h"
#include "raster/sprites.h"
#include "scenes/closing.h"
#include "scenes/scenes.h"
#include "video/geometry.h"
#include "video/present.h"

namespace {

// Waits until the clock moves on; the wait point lets time and interrupts run.
void wait_for_tick(int32_t t0) {
    while (clock_read() == t0) service_point(ServicePoint::wait);
}

}  // namespace

int32_t closing_step(int32_t off) {
    const int32_t W = geometry.width;
    const int32_t H = geometry.height;
    std::memset(work_frame, 0, sizeof(uint16_t) * static_cast<size_t>(geometry.pixel_count));
    const uint32_t g = static_cast<uint32_t>(std::clamp(off - geometry.centre_y / 2, 0, 255));
    const int32_t dh = off < H ? H - off : 1;
    const int32_t dw = off < H ? W : (off < W + H ? W + H - off : 0);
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
