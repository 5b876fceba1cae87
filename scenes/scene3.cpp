// The third scene, orders 9 to 11: the eyes fade in red, green, then blue;
// two dolphins leap along sine curves; words appear one by one.
#include <algorithm>
#include <cstdint>

#include "framework/music_clock.h"
#include "raster/blits.h"
#include "raster/geometry.h"
#include "raster/pixels.h"
#include "scenes/eyes.h"
#include "scenes/noise.h"
#include "scenes/scene3.h"
#include "scenes/scene_math.h"
#include "scenes/scenes.h"
#include "scenes/show_state.h"
#include "scenes/triggers.h"
#include "video/present.h"

int32_t dolphin_start = 0;

const Placement placement_table[2 * word_count] = {
    {170, 40}, {50, 70}, {100, 160}, {180, 90},    // iwant1 .. iwant4
    {40, 40},  {170, 70}, {140, 140}, {100, 100},  // what1 .. what4
};

namespace {

// n counts rows on from order 9, 64 to an order, so the fade runs across the order change. The
// colour is subtracted from the eyes, and a channel is fully shown once its amount reaches 0: a at
// n = 43, b at 64, c at 85, which is row 21 of order 10. The max stops the amounts from going
// negative.
void fade_in_eyes() {
    if (take_cue(eyes_cue_flag)) clock_set(0);
    const int32_t n = static_cast<int32_t>(music_row) + 64 * (static_cast<int32_t>(music_order) - 9);
    const uint32_t a = static_cast<uint32_t>(std::max(0, 255 - 6 * n));
    const uint32_t b = static_cast<uint32_t>(std::max(0, 255 - 4 * n));
    const uint32_t c = static_cast<uint32_t>(std::max(0, 255 - 3 * n));
    const uint16_t colour = invert_colours ? pack_rgb565(c, b, a) : pack_rgb565(a, b, c);
    blit16_subtract_colour(colour, work_frame + noise_top_row * geometry.width, misojos3_image->pixels,
                           0, 0, static_cast<int32_t>(misojos3_image->width), eyes_height(),
                           geometry.width, geometry.height);
}

void add_picture(const ImageRecord* p, int32_t x, int32_t y) {
    blit16_add(work_frame, p->pixels, x, y, static_cast<int32_t>(p->width),
               static_cast<int32_t>(p->height), geometry.width, geometry.height);
}

// y = base - ((amplitude x s(trunc(speed x t))) >> 16), t read anew.
int32_t leap(int32_t base, int32_t amplitude, double speed) {
    const int32_t t = clock_read() - dolphin_start;
    // At speed 2.5 a clock difference of 100 gives angle 250, and a full turn takes about 410. A
    // table value of 32768 with amplitude 160 lifts the picture 80 rows above base; a negative
    // value puts it below.
    const int64_t angle = static_cast<int64_t>(speed * t);
    return base - static_cast<int32_t>((static_cast<int64_t>(amplitude) * sine_at(angle)) >> 16);
}

// Each order has its own flag, so order 11 starts its leaps again near angle 0 although order 10
// has used up the first flag. The two speeds differ, so the dolphins drift out of step.
void dolphins(bool second_order) {
    if (take_cue(second_order ? dolphins_cue_flag_b : dolphins_cue_flag_a))
        dolphin_start = clock_read();
    if (!second_order) {
        add_picture(delfin1_image, 180, leap(220, 160, 2.8));
        add_picture(delfin2_image, 260, leap(240, 196, 2.5));
    } else {
        add_picture(delfin1_image, 160, leap(220, 160, 2.4));
        add_picture(delfin2_image, 240, leap(240, 196, 2.6));
    }
}

// Row 33 shows one word, row 40 two, row 48 three and row 56 all four; the min keeps row 64 from
// reading a fifth. The early return also keeps music_row - 32 from wrapping below zero.
void words(bool second_order) {
    if (music_row <= 32) return;
    const int shown = static_cast<int>(std::min<uint32_t>((music_row - 32) / 8, word_count - 1));
    ImageRecord* const* pictures = second_order ? what_images : iwant_images;
    const Placement* places = placement_table + (second_order ? word_count : 0);
    for (int i = 0; i <= shown; ++i) add_picture(pictures[i], places[i].x, places[i].y);
}

}  // namespace

// The background must be redrawn before the dolphins and words, because these are added to the
// frame and would otherwise build up from one frame to the next. By order 11 the fade amounts are
// all 0, so a plain copy of the eyes is enough.
void scene3_frame() {
    clear_letterbox(work_frame);
    if (music_order == 11) {
        copy_eyes();
    } else {
        clear_window_around_eyes();
        fade_in_eyes();
    }
    if (music_order == 10 || music_order == 11) {
        const bool second_order = music_order == 11;
        dolphins(second_order);
        words(second_order);
    }
    present_frame(work_frame);
}
