/*
 * Puts the program-wide state that the scenes read into a known condition before each test, with
 * pictures, a font and colour tables built in memory instead of loaded from the archive. The clock
 * runs on a counter that moves only when a test sets it or when a wait point is reached with
 * wait_advances on, so timing is repeatable. The frames and grids are allocated once and cleared
 * for each test, while the pictures and the font belong to the fixture object and the globals
 * point into it. The small helpers at the end read the work frame or push one pixel through a
 * raster kernel to get an expected value.
 */
#include "scene_fixture.h"

#include <algorithm>
#include <cstring>

#include "driver/sine_table.h"
#include "framework/framework.h"
#include "framework/music_clock.h"
#include "machine/cpu.h"
#include "raster/geometry.h"
#include "raster/kernels.h"
#include "raster/palette.h"
#include "scenes/random.h"
#include "scenes/scene1.h"
#include "scenes/scene3.h"
#include "scenes/scene4.h"
#include "scenes/scenes.h"
#include "scenes/show_state.h"
#include "tests/lib/simd_forced.h"
#include "video/display_modes.h"

uint32_t fake_timer_units = 0;
bool wait_advances = false;

namespace {

uint32_t fake_timer() { return fake_timer_units; }

void wait_hook(ServicePoint where) {
    // 66 / 65536 s is about 1.007 ms, so a loop that waits for the clock sees time pass without
    // real delay.
    if (where == ServicePoint::wait && wait_advances) fake_timer_units += 66;
}

// A frame is 320 * 200 pixels of 2 bytes, 128000 bytes in all.
constexpr int32_t frame_bytes = 128000;
constexpr int32_t grid_bytes = 6720;

}  // namespace

TestPicture make_picture(int32_t w, int32_t h, uint16_t colour) {
    TestPicture p;
    p.pixels.assign(static_cast<size_t>(w) * h, colour);
    // The record points into the vector's own buffer. Moving a TestPicture keeps that buffer, but
    // a copy's record would still point at the pixels of the picture it was copied from.
    p.record.pixels = p.pixels.data();
    p.record.width = static_cast<uint32_t>(w);
    p.record.height = static_cast<uint32_t>(h);
    p.record.bytes_per_pixel = 2;
    p.record.data_size = static_cast<uint32_t>(w * h * 2);
    return p;
}

std::vector<uint8_t> make_font_member() {
    const size_t glyph_at = font_glyphs_at + 1;   // glyphs at an even offset
    const size_t glyph_pixels = test_glyph_width * test_font_height;
    std::vector<uint8_t> m(glyph_at + 2 * glyph_pixels, 0);
    std::memcpy(m.data(), font_signature, sizeof font_signature);
    std::memcpy(m.data() + font_author_at, "scene tests", 11);
    m[font_header_at + 1] = test_font_height;
    m[font_header_at + 3] = 1;
    // Characters 32 to 126 share one glyph and differ only in the space's smaller width, so text
    // tests depend on positions and not on letter shapes.
    for (int c = 32; c < 127; ++c) {
        m[font_widths_at + c] = c == ' ' ? test_space_width : test_glyph_width;
        // The glyph offset is stored as four bytes, lowest first.
        for (int b = 0; b < 4; ++b)
            m[font_offsets_at + 4 * c + b] = static_cast<uint8_t>(glyph_at >> (8 * b));
    }
    for (size_t i = 0; i < glyph_pixels; ++i) {
        // Pixels are also stored low byte first: 0x4208 becomes 0x08, 0x42.
        m[glyph_at + 2 * i] = test_glyph_colour & 0xFF;
        m[glyph_at + 2 * i + 1] = test_glyph_colour >> 8;
    }
    return m;
}

void SceneTest::SetUp() {
    set_geometry(320, 200, 16);
    video.display_mode = 8;
    video.blur_passes = 0;
    framework_config.player = 1;
    clock_kit_timer = fake_timer;
    add_service_hook(wait_hook);
    fake_timer_units = 0;
    wait_advances = false;
    // The clock is set after the fake timer is installed and zeroed, so it starts from 0 against
    // that timer.
    clock_set(0);

    // Static pointers keep the blocks from test to test; clearing them below stops one test's
    // picture from reaching the next.
    static uint16_t* frames[2] = {};
    static uint8_t* grids[2] = {};
    for (int i = 0; i < 2; ++i) {
        if (!frames[i]) frames[i] = static_cast<uint16_t*>(block_alloc(frame_bytes, 0));
        if (!grids[i]) grids[i] = static_cast<uint8_t*>(block_alloc(grid_bytes, 0));
        ASSERT_NE(frames[i], nullptr);
        ASSERT_NE(grids[i], nullptr);
        std::memset(frames[i], 0, frame_bytes);
        std::memset(grids[i], 0, grid_bytes);
    }
    work_frame = frames[0];
    still_frame = frames[1];
    // The maps start 160 bytes in, two rows of 80 cells, because the static's drawing also reads
    // row -1, which has to stay 0.
    grid_map_a = grids[0] + 160;
    grid_map_b = grids[1] + 160;

    for (int i = 0; i < palette_entry_count; ++i) {
        palette_bright[i] = bright_entry(i);
        palette_dim[i] = dim_entry(i);
    }
    build_sine_table(sine_table, 1024, 16, 1.0f);
    std::memset(cue_flags, 1, sizeof cue_flags);
    invert_colours = 0;
    scenes_reset();
    music_order = 0;
    music_row = 0;

    mago = make_picture(40, 30, 0x001F);
    logo = make_picture(60, 20, 0xFFFF);
    eyes = make_picture(320, 160, 0x0000);
    dolphin1 = make_picture(20, 10, 0x07E0);
    dolphin2 = make_picture(24, 12, 0xF800);
    for (int i = 0; i < 4; ++i) {
        // The multiplier gives the four pictures different colours, 0x0801, 0x1002, 0x1803 and
        // 0x2004, so a pixel tells which one was drawn.
        iwant[i] = make_picture(8, 6, static_cast<uint16_t>(0x0801 * (i + 1)));
        what[i] = make_picture(8, 6, static_cast<uint16_t>(0x0041 * (i + 1)));
        // These globals point at members of the fixture, so they are valid only while the current
        // test object lives.
        iwant_images[i] = &iwant[i].record;
        what_images[i] = &what[i].record;
    }
    mago5_image = &mago.record;
    logo5_image = &logo.record;
    misojos3_image = &eyes.record;
    delfin1_image = &dolphin1.record;
    delfin2_image = &dolphin2.record;
    font_member = make_font_member();
    ASSERT_EQ(font_bind(&font, font_member.data(), font_member.size()), 0);
    novela_font = &font;
    font22_font = &font;
}

void SceneTest::TearDown() {
    wait_advances = false;
    invert_colours = 0;
}

// Call this after SetUp, which fills the tables with nonzero entries and so also undoes it for the
// next test.
void SceneTest::black_static() {
    std::fill(palette_bright, palette_bright + palette_entry_count, 0);
    std::fill(palette_dim, palette_dim + palette_entry_count, 0);
}

void SceneTest::set_position(uint32_t order, uint32_t row) {
    music_order = order;
    music_row = row;
}

// Coordinates are not checked: x must be 0 to 319 and y 0 to 199.
uint16_t SceneTest::pixel(int32_t x, int32_t y) { return work_frame[y * 320 + x]; }

std::vector<uint16_t> SceneTest::frame_copy() { return {work_frame, work_frame + 64000}; }

uint16_t added_pixel(uint16_t destination, uint16_t source) {
    uint16_t out = 0;
    add_rows(&out, &destination, &source, 1);
    return out;
}

// The kernel writes its result over under, which is a by-value parameter, so the caller's pixel
// stays as it was.
uint16_t keyed_subtract_pixel(uint16_t under, uint16_t source, uint16_t colour) {
    subtract_colour_keyed_row(colour, 1, &source, &under);
    return under;
}
