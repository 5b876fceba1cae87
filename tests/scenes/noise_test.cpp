// The random numbers, the noise field and the static it is drawn into.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "framework/cpu_features.h"
#include "framework/simd_forms.h"
#include "raster/kernels.h"
#include "scene_fixture.h"
#include "scenes/noise.h"
#include "scenes/noise_forms.h"
#include "scenes/random.h"
#include "scenes/show_state.h"

namespace {

// The classic generator's first outputs from seed 1.
TEST(RandomNumbers, ClassicSequenceFromSeedOneAndRestart) {
    const int32_t expected[] = {16838, 5758, 10113, 17515, 31051, 5627, 23010, 7419, 16212, 4086};
    random_restart();
    for (int32_t e : expected) EXPECT_EQ(random_number(), e);
    random_restart();
    EXPECT_EQ(random_number(), 16838);
    for (int i = 0; i < 100000; ++i) {
        const int32_t r = random_number();
        ASSERT_GE(r, 0);
        ASSERT_LE(r, random_maximum);
    }
}

class NoiseTest : public SceneTest {};

TEST_F(NoiseTest, MakeNoiseAddsHalfAmplitudeAndRandomAndSaturates) {
    std::vector<uint8_t> source(noise_cells + 160, 0);
    std::vector<uint8_t> field(noise_cells + 160, 0xAA);
    for (int i = 0; i < noise_cells; ++i) source[i] = static_cast<uint8_t>(i % 256);
    random_restart();
    std::vector<int32_t> numbers(noise_cells + 1);
    for (int32_t& n : numbers) n = random_number();
    random_restart();
    make_noise(field.data(), source.data(), 64);
    for (int i = 0; i < noise_cells; ++i) {
        const int32_t want = std::min(255, source[i] + 32 + numbers[i] % 64);
        ASSERT_EQ(field[i], want) << "cell " << i;
    }
    EXPECT_EQ(field[noise_cells], 0xAA) << "only the 3120 cells are written";
    EXPECT_EQ(random_number(), numbers[noise_cells]) << "one random number per cell";
}

TEST_F(NoiseTest, MakeNoiseWithAmplitudeZeroCopiesAndDrawsNothing) {
    std::vector<uint8_t> source(noise_cells, 7), field(noise_cells, 0);
    make_noise(field.data(), source.data(), 0);
    EXPECT_EQ(field, source);
    make_noise(field.data(), field.data(), 0);
    EXPECT_EQ(field, source);
    EXPECT_EQ(random_number(), 16838) << "no random number drawn";
}

// One bright cell at row 0, column 0: the exact 8.8 interpolation around it,
// the dim tables on odd rows and the top row's lead-in from row -1.
TEST_F(NoiseTest, OneCellEnlargesBilinearlyWithScanLines) {
    grid_map_a[0] = 255;
    draw_noise_screen(work_frame + 20 * 320, grid_map_a - 80);
    struct Case {
        int x, y;
        uint16_t want;
    };
    const Case cases[] = {
        {0, 20, bright_entry(0)},   {3, 20, bright_entry(0)},
        {0, 21, dim_entry(63)},     {1, 21, dim_entry(47)},   {2, 21, dim_entry(31)},
        {3, 21, dim_entry(15)},     {0, 22, bright_entry(127)}, {1, 22, bright_entry(95)},
        {0, 23, dim_entry(191)},    {3, 23, dim_entry(47)},
        {0, 24, bright_entry(255)}, {1, 24, bright_entry(191)}, {2, 24, bright_entry(127)},
        {3, 24, bright_entry(63)},  {4, 24, bright_entry(0)},
        // Pixel row 20 ends by leading towards the first cell of row 0.
        {316, 20, bright_entry(0)}, {317, 20, bright_entry(63)}, {318, 20, bright_entry(127)},
        {319, 20, bright_entry(191)},
        // The bottom block row fades towards the never-written row 39.
        {100, 179, dim_entry(0)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pixel(c.x, c.y), c.want) << "(" << c.x << ", " << c.y << ")";
}

// A plain per-pixel form of the enlargement: the level of pixel (x, y) of
// the 160 rows, from the field given at row -1.
int reference_level(const uint8_t* row_minus_one, int x, int y) {
    const int i = y / 4, k = y % 4, j = x / 4, m = x % 4;
    auto F = [&](int r, int c) { return static_cast<int>(row_minus_one[(r + 1) * 80 + c]); };
    const int tl = F(i - 1, j), tr = F(i - 1, j + 1), bl = F(i, j), br = F(i, j + 1);
    const double left = tl + (bl - tl) * k / 4.0;
    const double right = tr + (br - tr) * k / 4.0;
    return static_cast<int>(std::floor(left + (right - left) * m / 4.0));
}

uint16_t reference_pixel(const uint8_t* row_minus_one, int x, int y) {
    const int level = reference_level(row_minus_one, x, y);
    return y % 4 % 2 ? dim_entry(level) : bright_entry(level);
}

TEST_F(NoiseTest, StaticMatchesPlainInterpolationAndKeepsTheBars) {
    for (int i = 0; i < 3 * 320; ++i) work_frame[i] = 0x1234;
    make_noise(grid_map_a, grid_map_b, 64);
    clear_letterbox(work_frame);
    draw_noise_screen(work_frame + 20 * 320, grid_map_a - 80);
    for (int y = 0; y < 160; ++y)
        for (int x = 0; x < 320; ++x)
            ASSERT_EQ(pixel(x, 20 + y), reference_pixel(grid_map_a - 80, x, y)) << x << ", " << y;
    for (int y : {0, 19, 180, 199})
        for (int x = 0; x < 320; ++x) ASSERT_EQ(pixel(x, y), 0) << x << ", " << y;
    for (int c = -80; c < 0; ++c) EXPECT_EQ(grid_map_a[c], 0) << "row -1 stays 0";
    for (int c = noise_cells; c < noise_cells + 80; ++c) EXPECT_EQ(grid_map_a[c], 0) << "row 39 stays 0";
}

// Every form the processor can run, on fields of any levels (rows -1 and 39
// too) and random colour tables, against the per-pixel form. The field holds
// exactly the bytes the drawing may read (rows -1 to 39 and the one cell after
// them), and the rows around the 160 drawn ones must stay untouched.
TEST(NoiseScreenForms, EveryFormMatchesThePlainInterpolation) {
    using Form = void (*)(uint16_t*, const uint8_t*, const uint16_t*, const uint16_t*, uint16_t);
    struct Named {
        const char* name;
        Form form;
    };
    std::vector<Named> forms = {{"plain", noise_screen_plain}};
#if ZL_SIMD_128
    if (simd_best_level() >= SimdLevel::sse2) forms.push_back({"sse2", noise_screen_sse2});
#endif
#if ZL_SIMD_WIDE
    if (simd_best_level() >= SimdLevel::avx2) forms.push_back({"avx2", noise_screen_avx2});
    if (simd_has_avx512_vbmi()) forms.push_back({"avx512", noise_screen_avx512});
#endif
    // Fields of random levels in these ranges (the narrow ones let a form use
    // part of the table: one group of 16 entries, a run across entry 128, the
    // top end), or alternating between the two ends, the steepest slopes.
    struct Range {
        int least, greatest;
        bool alternate;
    };
    const Range ranges[] = {{0, 255, false},   {255, 255, false}, {0, 0, false},
                            {0, 255, true},    {32, 95, false},   {100, 140, false},
                            {210, 255, false}, {16, 31, false}};
    std::mt19937 rng(1234);
    for (int trial = 0; trial < static_cast<int>(std::size(ranges)); ++trial) {
        const Range r = ranges[trial];
        std::vector<uint8_t> field(41 * 80 + 1);
        for (size_t i = 0; i < field.size(); ++i)
            field[i] = static_cast<uint8_t>(r.alternate ? (i % 2 ? r.greatest : r.least)
                                                        : r.least + rng() % (r.greatest - r.least + 1));
        std::vector<uint16_t> bright(256), dim(256);
        for (auto& e : bright) e = static_cast<uint16_t>(rng());
        for (auto& e : dim) e = static_cast<uint16_t>(rng());
        // Odd columns ANDed with 0xFFFE on every second trial.
        const uint16_t odd_mask = trial % 2 ? 0xFFFE : 0xFFFF;
        for (const Named& f : forms) {
            std::vector<uint16_t> frame(162 * 320, 0x5A5A);
            f.form(frame.data() + 320, field.data(), bright.data(), dim.data(), odd_mask);
            for (int y = 0; y < 160; ++y)
                for (int x = 0; x < 320; ++x) {
                    const int level = reference_level(field.data(), x, y);
                    const uint16_t want = (y % 2 ? dim[level] : bright[level]) & (x % 2 ? odd_mask : 0xFFFF);
                    ASSERT_EQ(frame[(y + 1) * 320 + x], want)
                        << f.name << " trial " << trial << " at (" << x << ", " << y << ")";
                }
            for (int x = 0; x < 320; ++x) {
                ASSERT_EQ(frame[x], 0x5A5A) << f.name << ": row above written";
                ASSERT_EQ(frame[161 * 320 + x], 0x5A5A) << f.name << ": row below written";
            }
        }
    }
}

// The static faded or flashed in one pass is the static then lowered by
// subtract_colour_pairs, or brightened by add_colour_pairs, over the whole
// frame, at every level and for colours that borrow or carry in each channel.
TEST_F(NoiseTest, FadedAndFlashedStaticAreTheStaticThenThePairKernel) {
    struct Way {
        const char* name;
        void (*draw)(uint16_t);
        void (*kernel)(uint16_t, int32_t, const uint16_t*, uint16_t*);
    };
    const Way ways[] = {{"faded", draw_static_frame_faded, subtract_colour_pairs},
                        {"flashed", draw_static_frame_flashed, add_colour_pairs}};
    const SimdLevel before = simd_level();
    for (int level = 0; level <= static_cast<int>(simd_best_level()); ++level) {
        simd_force_level(static_cast<SimdLevel>(level));
        for (const Way& way : ways)
            for (uint16_t colour : {0x0000, 0x0841, 0x4208, 0xF800, 0x07E0, 0x001F, 0xFFFF, 0x7BEF}) {
                const uint32_t state = random_state;
                draw_static_frame();
                std::vector<uint16_t> want(work_frame, work_frame + 64000);
                way.kernel(colour, 64000, want.data(), want.data());
                random_state = state;
                way.draw(colour);
                for (int i = 0; i < 64000; ++i)
                    ASSERT_EQ(work_frame[i], want[i])
                        << way.name << " at " << simd_level_name(simd_level()) << ", colour " << colour << ", pixel " << i;
            }
    }
    simd_force_level(before);
}

// The block forms of the generator (plain four at a time, eight with SSE2,
// sixteen with AVX2) give the single-step sequence, whatever the count
// (whole rounds, tails, both) and wherever it starts.
TEST(RandomNumbers, BlocksFollowTheSingleSequence) {
    const SimdLevel before = simd_level();
    for (SimdLevel level : {SimdLevel::plain, SimdLevel::sse2, SimdLevel::avx2}) {
        if (level > simd_best_level()) continue;
        simd_force_level(level);
        random_restart();
        for (int count : {0, 1, 3, 4, 7, 16, 35, 3120}) {
            const uint32_t start = random_state;
            std::vector<uint16_t> block(static_cast<size_t>(count) + 1, 0xFFFF);
            random_numbers(block.data(), count);
            const uint32_t after = random_state;
            random_state = start;
            for (int i = 0; i < count; ++i)
                ASSERT_EQ(block[i], random_number())
                    << simd_level_name(level) << " count " << count << ", " << i;
            EXPECT_EQ(block[count], 0xFFFF) << "only count numbers written";
            EXPECT_EQ(random_state, after) << "the state moves on by count steps";
            random_number();   // start the next count somewhere else
        }
    }
    simd_force_level(before);
}

}  // namespace
