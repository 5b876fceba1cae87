// One frame of each scene, drawing plus present_frame in mode 3 on the
// stand-in card, as a ratio to a memcpy of the 128000 frame bytes run
// interleaved with it call by call (counter "ratio_to_memcpy"); also the
// closing scene's steps and the static alone, all at the instruction-set
// level in use (ZL_SIMD, see bench/bench_main.h). Pictures and fonts are
// synthetic ones of the show's sizes.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "bench/bench_main.h"
#include "bench/bench_support.h"
#include "driver/sine_table.h"
#include "framework/framework.h"
#include "framework/music_clock.h"
#include "machine/scanout.h"
#include "raster/geometry.h"
#include "raster/kernels.h"
#include "raster/palette.h"
#include "scenes/closing.h"
#include "scenes/noise.h"
#include "scenes/scenes.h"
#include "scenes/show_state.h"
#include "video/display_modes.h"

namespace {

using namespace bench_support;

uint32_t still_timer() { return 0; }

struct Picture {
    std::vector<uint16_t> pixels;
    ImageRecord record{};
    Picture(int32_t w, int32_t h, std::mt19937& rng) : pixels(static_cast<size_t>(w) * h) {
        // A third of the pixels transparent, like drawn pictures on black.
        for (auto& p : pixels) p = rng() % 3 == 0 ? 0 : static_cast<uint16_t>(rng());
        record = {pixels.data(), static_cast<uint32_t>(w), static_cast<uint32_t>(h), 2,
                  static_cast<uint32_t>(w * h * 2)};
    }
};

// A font of 12 x 22 glyphs for every printable character.
std::vector<uint8_t> font_member() {
    const size_t glyph_at = font_glyphs_at + 1, glyph = 12 * 22;
    std::vector<uint8_t> m(glyph_at + 2 * glyph, 0x21);
    std::memset(m.data(), 0, glyph_at);
    std::memcpy(m.data(), font_signature, sizeof font_signature);
    m[font_header_at + 1] = 22;
    m[font_header_at + 3] = 1;
    for (int c = 32; c < 127; ++c) {
        m[font_widths_at + c] = 12;
        for (int b = 0; b < 4; ++b) m[font_offsets_at + 4 * c + b] = static_cast<uint8_t>(glyph_at >> (8 * b));
    }
    return m;
}

struct Show {
    std::mt19937 rng{7};
    Picture mago{160, 150, rng}, logo{240, 80, rng}, eyes{320, 160, rng};
    Picture dolphin1{90, 60, rng}, dolphin2{100, 70, rng};
    Picture words[8] = {{110, 30, rng}, {90, 30, rng}, {120, 30, rng}, {100, 30, rng},
                        {110, 30, rng}, {90, 30, rng}, {120, 30, rng}, {100, 30, rng}};
    std::vector<uint8_t> font_bytes = font_member();
    FontRecord font{};
    std::vector<uint8_t> palette = std::vector<uint8_t>(768);

    Show() {
        framework_config.player = 1;
        start_still_framework();
        clock_kit_timer = still_timer;
        set_frame_mode(3);
        work_frame = static_cast<FrameBuffer>(block_alloc(frame_bytes, 0));
        still_frame = static_cast<FrameBuffer>(block_alloc(frame_bytes, 0));
        grid_map_a = static_cast<uint8_t*>(block_alloc(6720, 0)) + 160;
        grid_map_b = static_cast<uint8_t*>(block_alloc(6720, 0)) + 160;
        for (size_t i = 0; i < palette.size(); ++i) palette[i] = static_cast<uint8_t>((i / 3) / 4);
        build_palette_tables(palette.data());
        build_sine_table(sine_table, 1024, 16, 1.0f);
        std::memset(cue_flags, 1, sizeof cue_flags);
        font_bind(&font, font_bytes.data(), font_bytes.size());
        novela_font = font22_font = &font;
        mago5_image = &mago.record;
        logo5_image = &logo.record;
        misojos3_image = &eyes.record;
        delfin1_image = &dolphin1.record;
        delfin2_image = &dolphin2.record;
        for (int i = 0; i < 4; ++i) {
            iwant_images[i] = &words[i].record;
            what_images[i] = &words[4 + i].record;
        }
    }
};

Show& show() {
    static Show s;
    return s;
}

// A frame at the order and row, at the level in use (ZL_SIMD); row 40 shows
// the busiest part of most orders (order 3's pulse, order 10's words), order
// 4 row 8 a flash and a caption.
void BM_scene_frame(benchmark::State& state) {
    show();
    const uint32_t order = static_cast<uint32_t>(state.range(0));
    const uint32_t row = static_cast<uint32_t>(state.range(1));
    clock_set(60);
    Baseline base;
    for (auto _ : state) base.iteration([&] {
        music_order = order;
        music_row = row;
        scene_frame();
    });
    base.report(state);
}

// Frames of an order walking through its rows, a new row every frame, as a
// worst case of the colours changing (the show moves on a row about every
// eighth frame): orders 3, 4 and 6 fold a colour that changes by row into
// the static's tables.
void BM_scene_rows(benchmark::State& state) {
    show();
    const uint32_t order = static_cast<uint32_t>(state.range(0));
    clock_set(60);
    uint32_t row = 0;
    Baseline base;
    for (auto _ : state) base.iteration([&] {
        music_order = order;
        music_row = row;
        row = (row + 1) % 64;
        scene_frame();
    });
    base.report(state);
}

void BM_closing_step(benchmark::State& state) {
    show();
    const int32_t off = static_cast<int32_t>(state.range(0));
    for (size_t i = 0; i < 64000; ++i) still_frame[i] = static_cast<uint16_t>(i * 2654435761u >> 13);
    Baseline base;
    for (auto _ : state) base.iteration([&] { benchmark::DoNotOptimize(closing_step(off)); });
    base.report(state);
}

// The static alone (make_noise plus the noise screen, no present) at the
// level in use (ZL_SIMD), as the scenes draw it.
void BM_noise_screen(benchmark::State& state) {
    show();
    Baseline base;
    for (auto _ : state) base.iteration([&] {
        make_noise(grid_map_a, grid_map_b, 64);
        draw_noise_screen(work_frame + noise_top_row * 320, grid_map_a - noise_columns);
    });
    base.report(state);
}

}  // namespace

BENCHMARK(BM_memcpy_frame);
BENCHMARK(BM_noise_screen);
BENCHMARK(BM_scene_frame)
    ->ArgNames({"order", "row"})
    ->Args({0, 40})->Args({1, 40})->Args({2, 40})->Args({3, 40})->Args({4, 8})->Args({4, 20})
    ->Args({5, 4})->Args({6, 20})->Args({7, 20})->Args({8, 20})->Args({9, 10})->Args({10, 60})
    ->Args({11, 60})->Args({12, 40});
BENCHMARK(BM_scene_rows)->ArgName("order")->Arg(3)->Arg(4)->Arg(6);
BENCHMARK(BM_closing_step)->ArgName("off")->Arg(0)->Arg(96)->Arg(192)->Arg(208)->Arg(400)->Arg(528);

ZL_BENCH_MAIN()
