// The whole show in-process on the headless host: start-up, virtual time
// through the orders, a scripted Escape, the closing scene, the exit report
// and the farewell.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "driver/intro.h"
#include "framework/music_clock.h"
#include "machine/cpu.h"
#include "host/headless_host.h"
#include "host/host.h"
#include "raster/geometry.h"
#include "scenes/show_state.h"
#include "tests/lib/intro_run.h"
#include "tools/lib/output_file.h"
#include "tools/lib/show_timing.h"
#include "video/display_modes.h"

namespace {

struct Sample {
    double seconds;
    uint32_t order;
    uint32_t row;
};

std::vector<Sample> samples;
bool last_frame_black = false;
bool frame_seen_after_escape = false;

// At every presented frame: the polled position, and whether the frame the
// show just presented is black.
void record(ServicePoint where) {
    if (where != ServicePoint::frame || work_frame == nullptr) return;
    samples.push_back({host_time_seconds(), music_order, music_row});
    if (video.blur_passes == 1) {
        frame_seen_after_escape = true;
        bool black = true;
        for (int i = 0; i < 320 * 200 && black; ++i) black = work_frame[i] == 0;
        last_frame_black = black;
    }
}

}  // namespace

TEST(WholeShow, RunsThroughTheOrdersUntilEscape) {
    const std::string data = std::string(ZL_BINARY_DIR) + "/data";
    if (!std::filesystem::exists(data + "/zorbalux.rpk") || !std::filesystem::exists(data + "/zorbalux.xm"))
        GTEST_SKIP() << "the default content is not built";
    ASSERT_EQ(chdir(data.c_str()), 0);
    setenv("ZL_HOST", "headless", 1);
    host_open();
    ASSERT_EQ(host_kind(), HostKind::headless);

    // The module's own times of every row; Escape 2 s into order 15.
    std::vector<uint8_t> xm;
    std::vector<OrderTime> orders;
    std::string error;
    ASSERT_TRUE(read_input_file("zorbalux.xm", &xm, &error)) << error;
    ASSERT_TRUE(module_order_times(xm, &orders, &error)) << error;
    ASSERT_GT(orders.size(), 15u);
    const auto heard_at = [&](uint32_t order, uint32_t row) {
        return orders[order].start + orders[order].row_start[std::min<size_t>(row, orders[order].rows)];
    };
    const double escape_at = orders[15].start + 2.0;
    headless_script_key(escape_at, 0x01);
    add_service_hook(record);

    const IntroRun run = run_intro_quietly();
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "\xFE Try /? at commandline for extended ops!\n\xFE WaiTiNg foR thE liTTle lOaDer: " +
                       std::string(20, '+') + "\n.See ya at Vellmar 99!\n");

    // The position went through orders 0 to 14, in order, each row when the
    // module's timing says (within the output latency and a frame).
    ASSERT_FALSE(samples.empty());
    uint32_t highest = 0;
    for (size_t i = 1; i < samples.size(); ++i) {
        if (samples[i].seconds > escape_at) break;
        const double heard = heard_at(samples[i].order, samples[i].row);
        EXPECT_GE(heard, heard_at(samples[i - 1].order, samples[i - 1].row)) << "at " << samples[i].seconds << " s";
        highest = std::max(highest, samples[i].order);
        const double expected = heard_at(samples[0].order, samples[0].row) + samples[i].seconds - samples[0].seconds;
        EXPECT_NEAR(heard, expected, 0.36) << "at " << samples[i].seconds << " s";
    }
    EXPECT_GE(highest, 14u);

    // The closing scene ran after Escape and ended on a black frame.
    EXPECT_TRUE(frame_seen_after_escape);
    EXPECT_TRUE(last_frame_black);
    EXPECT_EQ(video.display_active, 0);
}
