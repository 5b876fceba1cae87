// The kit's heard-position bookkeeping on its own: stamps looked up by frame
// (also after the ring has wrapped), the frame host time reaches, the
// buffer estimate and the device's heard frame that never steps back.
#include <gtest/gtest.h>

#include "sound/heard_position.h"

namespace {

TEST(StampRing, LooksUpTheNewestStampAtOrBeforeAFrame) {
    StampRing ring(8);
    uint32_t order = 99, row = 99;
    EXPECT_FALSE(stamp_at(ring, 0, &order, &row));
    EXPECT_FALSE(stamp_newest(ring, &order, &row));
    for (int i = 0; i < 5; ++i) stamp_push(ring, i * 64, 1, static_cast<uint32_t>(i));
    struct Case { int64_t frame; bool found; uint32_t row; };
    for (const Case& c : {Case{-1, false, 0}, Case{0, true, 0}, Case{63, true, 0}, Case{64, true, 1},
                          Case{200, true, 3}, Case{256, true, 4}, Case{100000, true, 4}}) {
        order = row = 99;
        EXPECT_EQ(stamp_at(ring, c.frame, &order, &row), c.found) << c.frame;
        if (c.found) {
            EXPECT_EQ(row, c.row) << c.frame;
        }
    }
    ASSERT_TRUE(stamp_newest(ring, &order, &row));
    EXPECT_EQ(row, 4u);
}

TEST(StampRing, AFullRingDropsTheOldestAndStillSearchesAcrossTheWrap) {
    StampRing ring(4);
    for (int i = 0; i < 11; ++i) stamp_push(ring, i * 10, static_cast<uint32_t>(i), 0);
    uint32_t order = 0, row = 0;
    EXPECT_FALSE(stamp_at(ring, 69, &order, &row));   // frames 0..60 dropped
    for (int frame = 70; frame <= 109; ++frame) {
        ASSERT_TRUE(stamp_at(ring, frame, &order, &row));
        EXPECT_EQ(order, static_cast<uint32_t>(frame / 10)) << frame;
    }
    stamp_clear(ring);
    EXPECT_FALSE(stamp_at(ring, 100, &order, &row));
}

TEST(HeardBookkeeping, TimedFrameIsTheFloorOfElapsedTimeAndZeroBeforePlay) {
    EXPECT_EQ(timed_stream_frame(-1.0, 44100), 0);
    EXPECT_EQ(timed_stream_frame(0.0, 44100), 0);
    EXPECT_EQ(timed_stream_frame(1.0, 44100), 44100);
    EXPECT_EQ(timed_stream_frame(0.99999, 48000), 47999);
    EXPECT_EQ(timed_stream_frame(1.0 / 70.0, 44100), 630);
}

TEST(HeardBookkeeping, BufferEstimateFallsFromTwoBuffersToOneBetweenCallbacks) {
    struct Case { double since; int64_t latency; };
    for (const Case& c : {Case{0.0, 2048}, Case{512.0 / 44100, 1536}, Case{1.0, 1024}, Case{-1.0, 2048}}) {
        OutputClock clock = buffer_estimate_clock(5000, 1024, c.since, 44100);
        EXPECT_TRUE(clock.known);
        EXPECT_EQ(clock.written, 5000);
        EXPECT_EQ(clock.latency, c.latency) << c.since;
    }
}

TEST(HeardBookkeeping, DeviceHeardFrameHoldsWhenTheClockStepsBackOrIsUnknown) {
    int64_t newest = -1;
    EXPECT_EQ(device_heard_frame(OutputClock{}, 0, 0, &newest), -1);   // nothing reported yet
    EXPECT_EQ(device_heard_frame(OutputClock{true, 3000, 1000}, 500, 0, &newest), 1500);
    EXPECT_EQ(device_heard_frame(OutputClock{true, 3000, 1200}, 500, 0, &newest), 1500);   // moved back: held
    EXPECT_EQ(device_heard_frame(OutputClock{false, 0, 0}, 500, 0, &newest), 1500);
    EXPECT_EQ(device_heard_frame(OutputClock{true, 4000, 1000}, 500, 0, &newest), 2500);
    // Read for a moment ahead of the clock's instant (a frame still to be seen).
    EXPECT_EQ(device_heard_frame(OutputClock{true, 4000, 1000}, 500, 630, &newest), 3130);
}

}  // namespace
