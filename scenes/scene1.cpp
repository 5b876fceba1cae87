// The opening scene, orders 0 to 5: static, the picture rising with its
// additive ghost, the shaking captions and the flickering logo.
#include <cstdint>

#include "formats/font.h"
#include "framework/music_clock.h"
#include "raster/blits.h"
#include "raster/geometry.h"
#include "raster/kernels.h"
#include "raster/palette.h"
#include "raster/pixels.h"
#include "scenes/captions.h"
#include "scenes/noise.h"
#include "scenes/random.h"
#include "scenes/scene1.h"
#include "scenes/scene_math.h"
#include "scenes/scenes.h"
#include "scenes/show_state.h"
#include "scenes/show_words.h"
#include "scenes/triggers.h"
#include "video/present.h"

uint8_t jitter_x[jitter_count] = {};
uint8_t jitter_y[jitter_count] = {};
int32_t mago_rise = 0;

namespace {

// With -r the computed colours exchange red and blue like the pictures do.
uint16_t scene_colour(uint32_t red, uint32_t green, uint32_t blue) {
    return invert_colours ? pack_rgb565(blue, green, red) : pack_rgb565(red, green, blue);
}

void draw_jitter() {
    for (uint8_t& x : jitter_x) x = static_cast<uint8_t>(random_number() % 10);
    for (uint8_t& y : jitter_y) y = static_cast<uint8_t>(random_number() % 10);
}

// From here on the bright scan lines gain red and the dim ones lose some.
void redden_palette() {
    add_colour_pairs(scene_colour(64, 0, 0), palette_entry_count, palette_bright, palette_bright);
    subtract_colour_pairs(scene_colour(32, 0, 0), palette_entry_count, palette_dim, palette_dim);
}

// The picture at x centred, y from the top of the frame.
void draw_picture(int32_t y) {
    const ImageRecord* p = mago5_image;
    const int32_t w = static_cast<int32_t>(p->width);
    blit16_keyed(work_frame, p->pixels, geometry.centre_x - w / 2, y, w,
                 static_cast<int32_t>(p->height), geometry.width, geometry.height);
}

// The additive ghost, confined to the static window; y counts from its top.
void draw_ghost(int32_t y) {
    const ImageRecord* p = mago5_image;
    const int32_t w = static_cast<int32_t>(p->width);
    blit16_add(work_frame + noise_top_row * geometry.width, p->pixels, geometry.centre_x - w / 2, y,
               w, static_cast<int32_t>(p->height), geometry.width, noise_screen_rows);
}

int32_t picture_at_rest() { return geometry.height - mago_rise - 60; }

// The static of the order: past row 32 of order 3 it pulses (the whole
// frame lowered by a colour, every eighth row a strong one); in order 4 it
// flashes (the whole frame brightened, most on every eighth row).
void draw_static_of_order() {
    const uint32_t n = music_row;
    if (music_order == 3 && n > 32) {
        const uint32_t k = n % 8 == 0 ? n - 30 : 0;
        return draw_static_frame_faded(scene_colour(0, k, 2 * k));
    }
    if (music_order == 4) {
        const uint32_t z = n % 8 == 0 ? 1 : 0;
        return draw_static_frame_flashed(scene_colour(n & 0xFF, (z * (64 - n)) & 0xFF, (z * (132 - n)) & 0xFF));
    }
    draw_static_frame();
}

void order4_caption() {
    const uint32_t c = music_row / 8;
    if (c >= caption_count) return;
    const int d = jitter_index(music_row);
    draw_text(font22_font, align_centre, work_frame, geometry.centre_x + jitter_x[d],
              geometry.centre_y + jitter_y[d], geometry.width, geometry.height, blit16_add, "%s",
              show_captions[c]);
}

void order5_logo() {
    const ImageRecord* logo = logo5_image;
    const int32_t s = sine_table[(music_row * 32) % 1024];
    const uint32_t g = static_cast<uint32_t>((s * 256) >> 16) & 0xFF;
    const int d = jitter_index(music_row);
    const int32_t w = static_cast<int32_t>(logo->width);
    const int32_t h = static_cast<int32_t>(logo->height);
    blit16_subtract_colour_keyed(pack_grey565(g), work_frame, logo->pixels,
                                 geometry.centre_x - w / 2 + jitter_x[d],
                                 geometry.centre_y - h / 2 + jitter_y[d], w, h, geometry.width,
                                 geometry.height);
}

}  // namespace

void scene1_frame() {
    draw_static_of_order();
    const int32_t H = geometry.height;

    switch (music_order) {
    case 0:
        break;
    case 1:
        row_zero_trigger(opening_cue_flag, nullptr);
        draw_ghost(H - clock_read() / 2);
        draw_picture(H - clock_read() / 4);
        break;
    case 2:
        row_zero_trigger(opening_cue_flag, nullptr);
        draw_ghost(H - clock_read() - 40);
        draw_picture(H - clock_read() / 2 - 40);
        break;
    case 3:
        row_zero_trigger(opening_cue_flag, nullptr);
        draw_ghost(truncate_to_int32(H - 2.5 * clock_read() - 60));
        draw_picture(H - clock_read() - 60);
        mago_rise = clock_read();
        break;
    case 4:
        row_zero_trigger(opening_cue_flag, draw_jitter);
        draw_picture(picture_at_rest());
        order4_caption();
        break;
    case 5:
        row_zero_trigger(opening_cue_flag, redden_palette);
        draw_picture(picture_at_rest());
        order5_logo();
        break;
    default:
        break;
    }
    present_frame(work_frame);
}
