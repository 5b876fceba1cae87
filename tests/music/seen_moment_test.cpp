// The kit reads for the moment a frame is seen: on a fake device output of a
// known latency (its clock reports the frames written and a fixed latency,
// the frames written kept that far ahead of the virtual time heard) and a
// headless display path of a known delay, every pass reads the row heard
// when the next refresh reaches the screen, not the one heard at the moment
// of the poll. Virtual time steps half a refresh a pass, so that every other
// poll falls between two refreshes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "host/headless_host.h"
#include "host/host.h"
#include "machine/cpu.h"
#include "machine/scanout.h"
#include "sound/kit_mixing.h"
#include "sound/kit_outputs.h"
#include "sound/kit_state.h"
#include "sound/music_kit.h"
#include "xm_fixture.h"

namespace {

const int headless_env = (setenv("ZL_HOST", "headless", 1), 0);

constexpr int64_t latency_frames = 4410;   // 100 ms at 44.1 kHz
OutputClock fake_clock() { return {true, kit.delivered, latency_frames}; }
const KitOutputEntry fake_device = {"fake", KitOutput::device, nullptr, nullptr, nullptr,
                                    fake_clock, nullptr, nullptr, nullptr, nullptr, nullptr};

class SeenMoment : public ::testing::TestWithParam<double> {};

TEST_P(SeenMoment, APassReadsTheRowHeardWhenItsRefreshIsSeen) {
    const double display_delay = GetParam();
    ASSERT_EQ(host_open(), HostKind::headless);
    monitor_reset();   // no refresh yet: the grid starts with the first one below
    headless_set_frame_step(monitor_refresh_interval / 2);
    const std::vector<uint8_t> module = make_xm();
    MusicKitSetup s;
    music_kit_defaults(&s);
    s.output = KitOutput::silent;
    ASSERT_TRUE(music_kit_init(&s));
    ASSERT_TRUE(music_kit_load(module.data(), module.size()));
    ASSERT_TRUE(music_kit_upload());
    music_kit_play();
    const double played = host_time_seconds();
    {
        // The stream goes to the fake device from its first frame on.
        std::lock_guard<std::mutex> guard(kit.lock);
        kit.output = KitOutput::device;
        kit.out = &fake_device;
        kit.stream_base = kit.delivered;
        kit.newest_heard = -1;
    }
    std::vector<float> buffer;
    const auto feed = [&] {
        // The device plays in step with virtual time and holds latency_frames.
        const int64_t heard = static_cast<int64_t>(std::floor((host_time_seconds() - played) * kit.rate));
        const int64_t wanted = heard + latency_frames - (kit.delivered - kit.stream_base);
        if (wanted <= 0) return;
        buffer.resize(static_cast<size_t>(wanted) * 2);
        kit_fill(buffer.data(), wanted);
    };
    const double rows_per_frame = 1.0 / (xm_row_seconds * kit.rate);
    // The timer at a moment read for itself (no refresh yet, no delay).
    headless_set_display_delay(0.0);
    const uint32_t timer_start = music_kit_timer();
    const double time_start = host_time_seconds();
    headless_set_display_delay(display_delay);
    service_point(ServicePoint::frame);
    const double first_refresh = monitor_last_refresh();
    int checked = 0;
    for (int pass = 0; pass < 600; ++pass) {
        service_point(ServicePoint::frame);   // a refresh when one is due; time steps on
        feed();
        // The next refresh of the grid (at or after now), seen display_delay later.
        const double now = host_time_seconds();
        const double refresh = first_refresh + std::ceil((now - first_refresh) / monitor_refresh_interval - 1e-6) *
                                                   monitor_refresh_interval;
        const double seen = refresh + display_delay - played;
        uint32_t order = 99, row = 99;
        music_kit_position(&order, &row);
        const auto row_at = [&](double t) { return static_cast<int64_t>(std::floor(t * kit.rate * rows_per_frame + 1e-9)); };
        const int64_t expected = row_at(seen);
        const int64_t stamp_ahead = row_at(seen + kit_chunk_frames / static_cast<double>(kit.rate));
        const int64_t got = (order % 3) * 64 + row;   // orders 0, 1, 0 of 64 rows
        const int64_t wanted = expected % (3 * 64);
        EXPECT_TRUE(got == wanted || got == stamp_ahead % (3 * 64))
            << "pass " << pass << " at " << now << " s read order " << order << " row " << row << ", heard when seen: row "
            << expected << ", at the poll: row " << row_at(now - played);
        // The clock too is read for that moment.
        EXPECT_NEAR(static_cast<double>(music_kit_timer() - timer_start), (refresh + display_delay - time_start) * 65536.0,
                    1.0);
        ++checked;
        if (::testing::Test::HasFailure()) break;
    }
    EXPECT_EQ(checked, 600);
    music_kit_shutdown();
}

// The capture's exact path (no delay) and a display path of a fraction of a refresh.
INSTANTIATE_TEST_SUITE_P(Delays, SeenMoment, ::testing::Values(0.0, 0.0055));

}  // namespace
