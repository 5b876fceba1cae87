// Each frame drawn for the moment it is seen: the intro in-process on the
// headless host, one pass per refresh on virtual time as the capture tool
// runs it, with a display path of a known delay. Every pass must have read
// the position heard when its refresh reaches the screen, and the flashes of
// order 4 (every eighth row) must first be seen on the refresh at or after
// their row is heard.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "framework/music_clock.h"
#include "host/headless_host.h"
#include "host/host.h"
#include "machine/cpu.h"
#include "machine/scanout.h"
#include "sound/music_kit.h"
#include "tests/lib/intro_run.h"
#include "tools/lib/output_file.h"
#include "tools/lib/show_timing.h"

namespace {

// The position is stamped once per mixed chunk of 64 frames, with the row
// the chunk ends in: it may run this far ahead of the exact one.
constexpr double stamp_slack = 64.0 / 44100.0 + 1e-6;

struct Pass {
    double refresh;   // when its frame was shown (the refresh of its frame service point)
    uint32_t order;
    uint32_t row;
};

struct Watch {
    bool was_playing = false;
    double last_time = 0.0;
    double play_started = -1.0;   // host time at which the music began
    uint32_t refreshes = 0;
    std::vector<Pass> passes;
};
Watch watch;

// After the host's hook, at every service point: the moment play began (the
// time is constant between two service points, so the last one seen), and
// each pass with its refresh.
void observe(ServicePoint where) {
    const bool playing = music_kit_playing();
    if (playing && !watch.was_playing) watch.play_started = watch.last_time;
    watch.was_playing = playing;
    watch.last_time = host_time_seconds();
    if (where != ServicePoint::frame || !playing) return;
    const uint32_t count = monitor_refresh_count();
    if (count == watch.refreshes) return;   // not shown (cannot happen: one pass per refresh)
    watch.refreshes = count;
    watch.passes.push_back({monitor_last_refresh(), music_order, music_row});
}

class SeenPosition : public ::testing::TestWithParam<double> {};

TEST_P(SeenPosition, EveryPassReadsThePositionHeardWhenItsFrameIsSeen) {
    const double display_delay = GetParam();
    const std::string data = std::string(ZL_BINARY_DIR) + "/data";
    if (!std::filesystem::exists(data + "/zorbalux.rpk") || !std::filesystem::exists(data + "/zorbalux.xm"))
        GTEST_SKIP() << "the default content is not built";
    ASSERT_EQ(chdir(data.c_str()), 0);
    setenv("ZL_HOST", "headless", 1);
    host_open();
    ASSERT_EQ(host_kind(), HostKind::headless);
    headless_set_frame_step(monitor_refresh_interval);
    headless_set_display_delay(display_delay);

    std::vector<uint8_t> xm;
    std::vector<OrderTime> orders;
    std::string error;
    ASSERT_TRUE(read_input_file("zorbalux.xm", &xm, &error)) << error;
    ASSERT_TRUE(module_order_times(xm, &orders, &error)) << error;
    ASSERT_GT(orders.size(), 5u);
    // Escape after the flashes of order 4.
    headless_script_key(orders[5].start + 1.0, 0x01);
    add_service_hook(observe);
    const IntroRun run = run_intro_quietly();
    EXPECT_EQ(run.status, 0);
    ASSERT_GE(watch.play_started, 0.0);
    ASSERT_GT(watch.passes.size(), 100u);

    // The module position at a moment of the show (seconds since play).
    const auto position_at = [&](double t, uint32_t* order, uint32_t* row) {
        uint32_t o = 0;
        while (o + 1 < orders.size() && orders[o + 1].start <= t) ++o;
        uint32_t r = 0;
        while (static_cast<int>(r) + 1 < orders[o].rows && orders[o].start + orders[o].row_start[r + 1] <= t) ++r;
        *order = o;
        *row = r;
    };
    const auto heard_at = [&](uint32_t order, uint32_t row) { return orders[order].start + orders[order].row_start[row]; };

    // Every pass until Escape read the row heard at its refresh plus the display delay.
    size_t checked = 0;
    for (const Pass& p : watch.passes) {
        const double seen = p.refresh + display_delay - watch.play_started;
        if (seen > orders[5].start) break;
        uint32_t o = 0, r = 0, o_late = 0, r_late = 0;
        position_at(seen + 1e-9, &o, &r);
        position_at(seen + stamp_slack, &o_late, &r_late);
        const bool same = (p.order == o && p.row == r) || (p.order == o_late && p.row == r_late);
        EXPECT_TRUE(same) << "the pass shown at " << p.refresh << " s (seen " << seen << " s into the music) read order "
                          << p.order << " row " << p.row << ", heard then: order " << o << " row " << r;
        ++checked;
        if (::testing::Test::HasFailure()) break;
    }
    EXPECT_GT(checked, 1000u);

    // The flashes of order 4: first seen on the refresh at or after the row is heard.
    for (uint32_t row = 0; row < 64; row += 8) {
        SCOPED_TRACE(row);
        const auto first = std::find_if(watch.passes.begin(), watch.passes.end(),
                                        [&](const Pass& p) { return p.order == 4 && p.row == row; });
        ASSERT_NE(first, watch.passes.end());
        const double heard = watch.play_started + heard_at(4, row);
        const double seen = first->refresh + display_delay;
        EXPECT_GE(seen, heard - stamp_slack) << "seen before it is heard";
        EXPECT_LT(seen - monitor_refresh_interval, heard - 1e-9) << "a refresh that came after the row was heard missed it";
    }
}

// No delay (the capture tool), and a display path of 6 ms.
INSTANTIATE_TEST_SUITE_P(Delays, SeenPosition, ::testing::Values(0.0, 0.006));

}  // namespace
