// Golden frames of the show with the default content: a fixed walk through
// chosen (order, row, clock) points of every scene, each frame's FNV-1a 64
// digest compared with the one recorded here, so that any change to what
// the show draws is seen. ZL_WRITE_GOLDEN=1 rewrites the pictures in
// tests/scenes/golden/ and prints the digest table.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

#include "driver/intro_load.h"
#include "driver/sine_table.h"
#include "formats/archive.h"
#include "framework/framework.h"
#include "framework/music_clock.h"
#include "raster/geometry.h"
#include "raster/palette.h"
#include "scenes/closing.h"
#include "scenes/random.h"
#include "scenes/scene1.h"
#include "scenes/scene3.h"
#include "scenes/scene4.h"
#include "scenes/scenes.h"
#include "scenes/show_state.h"
#include "tools/lib/png_io.h"
#include "video/display_modes.h"

namespace {

uint32_t still_timer() { return 0; }

uint64_t fnv1a64(const void* data, size_t size) {
    const auto* p = static_cast<const uint8_t*>(data);
    uint64_t h = 0xcbf29ce484222325ull;
    for (size_t i = 0; i < size; ++i) {
        h ^= p[i];
        h *= 0x100000001b3ull;
    }
    return h;
}

struct GoldenPoint {
    uint32_t order;
    uint32_t row;
    int32_t clock;      // set before the frame (row 0 of a triggering order restarts it)
    int32_t closing;    // >= 0: the closing step at this off, from the frame before
    int32_t walk = -1;  // >= 0: rows walk to row - 1 of the order are played first, unrecorded
};

// In show order: state carries from frame to frame (noise, jitter, resting
// height, colour tables, dolphin start, lyric line). The opening's clocks are
// those the default module reaches at these rows (see the timing sheet).
GoldenPoint points[] = {
    {0, 10, 50, -1},    {1, 12, 100, -1},   {2, 12, 25, -1},   {3, 40, 84, -1},
    {3, 63, 132, -1},   {4, 0, 0, -1},      {4, 8, 40, -1},    {4, 26, 130, -1},
    {5, 0, 0, -1},      {5, 17, 90, -1},    {6, 20, 0, -1},    {6, 60, 0, -1},
    {7, 30, 0, -1},     {8, 10, 0, -1},     {9, 10, 0, -1},    {9, 50, 0, -1},
    {10, 0, 0, -1},     {10, 40, 91, -1},   {11, 0, 0, -1},     {11, 60, 120, -1},  {12, 0, 0, -1},    {12, 63, 0, -1, 1},
    {13, 40, 0, -1, 0},    {13, 60, 0, -1, 41},  {14, 50, 0, -1, 0},
    {14, 50, 0, 0},        {14, 50, 0, 192},     {14, 50, 0, 208},
};

#include "golden_digests.inc"

void play(uint32_t order, uint32_t row, int32_t clock) {
    music_order = order;
    music_row = row;
    clock_set(clock);
    scene_frame();
}

class GoldenTest : public ::testing::Test {};

TEST_F(GoldenTest, ShowFramesWithTheDefaultContent) {
    const std::string data = std::string(ZL_BINARY_DIR) + "/data";
    if (!std::filesystem::exists(data + "/zorbalux.rpk"))
        GTEST_SKIP() << "the default content (data/zorbalux.rpk, made by forge) is not built";
    const bool write = std::getenv("ZL_WRITE_GOLDEN") != nullptr;
    const std::string golden_dir = std::string(ZL_SOURCE_DIR) + "/tests/scenes/golden";
    if (!write) {
        ASSERT_EQ(std::size(points), std::size(golden_digests)) << "digest table out of date";
    }

    const std::string here = std::filesystem::current_path();
    ASSERT_EQ(chdir(data.c_str()), 0);
    framework_config.player = 1;
    clock_kit_timer = still_timer;
    set_geometry(320, 200, 16);
    video.display_mode = 8;
    video.blur_passes = 0;
    build_sine_table(sine_table, 1024, 16, 1.0f);
    ASSERT_EQ(archive_open_or_create("zorbalux.rpk", &intro_archive, 0, 0), nullptr);
    std::memset(cue_flags, 1, sizeof cue_flags);
    invert_colours = 0;
    work_frame = static_cast<FrameBuffer>(block_alloc(128000, 0));
    still_frame = static_cast<FrameBuffer>(block_alloc(128000, 0));
    mago5_image = load_image("mago5.dif");
    // The intro keeps its fonts for the whole run; here they go with the test.
    const std::unique_ptr<FontRecord> novela(load_font("novela.dfn"));
    const std::unique_ptr<FontRecord> font22(load_font("font22.dfn"));
    novela_font = novela.get();
    font22_font = font22.get();
    palette_member = load_member("tv.pal");
    build_palette_tables(palette_member);
    grid_map_a = static_cast<uint8_t*>(block_alloc(6720, 0)) + 160;
    grid_map_b = static_cast<uint8_t*>(block_alloc(6720, 0)) + 160;
    misojos3_image = load_image("misojos3.dif");
    logo5_image = load_image("logo5.dif");
    const char* iwant[4] = {"iwant1.dif", "iwant2.dif", "iwant3.dif", "iwant4.dif"};
    const char* what[4] = {"what1.dif", "what2.dif", "what3.dif", "what4.dif"};
    for (int i = 0; i < 4; ++i) iwant_images[i] = load_image(iwant[i]);
    for (int i = 0; i < 4; ++i) what_images[i] = load_image(what[i]);
    delfin1_image = load_image("delfin1.dif");
    delfin2_image = load_image("delfin2.dif");
    archive_close(&intro_archive);
    ASSERT_EQ(chdir(here.c_str()), 0);
    random_restart();
    std::printf("\n");

    for (size_t i = 0; i < std::size(points); ++i) {
        const GoldenPoint& p = points[i];
        if (p.closing >= 0) {
            if (p.closing == 0) std::memcpy(still_frame, work_frame, 128000);
            closing_step(p.closing);
        } else {
            if (p.walk >= 0)
                for (uint32_t row = static_cast<uint32_t>(p.walk); row < p.row; ++row)
                    play(p.order, row, p.clock);
            play(p.order, p.row, p.clock);
        }
        const uint64_t digest = fnv1a64(work_frame, 128000);
        char name[64];
        if (p.closing >= 0)
            std::snprintf(name, sizeof name, "%02zu_closing_off%03d.png", i, p.closing);
        else
            std::snprintf(name, sizeof name, "%02zu_order%02u_row%02u_clock%03d.png", i, p.order, p.row, p.clock);
        if (write) {
            std::filesystem::create_directories(golden_dir);
            std::string error;
            EXPECT_TRUE(png_write(golden_dir + "/" + name, rgba_from_565(work_frame, 320, 200), &error)) << error;
            std::printf("    0x%016" PRIx64 "ull,  // %s\n", digest, name);
        } else {
            EXPECT_EQ(digest, golden_digests[i]) << "frame " << name << " changed";
        }
    }
    novela_font = font22_font = nullptr;
}

}  // namespace
