/*
 * Checks a clock that turns the kit's 1/65536 s timer into 70 ticks a second, and the polling of
 * the song position. The fixture swaps the two global function pointers for fakes that return
 * kit_time, kit_order and kit_row, and puts the old ones back afterwards. Tests move kit_time by
 * hand; clock_set fixes the value read at that moment, and later reads count on from it.
 */
#include <gtest/gtest.h>

#include "framework/framework.h"
#include "framework/music_clock.h"
#include "tests/framework/support.h"

namespace {

// The kit's timer (1/65536 s) and position as the test sets them.
uint32_t kit_time = 0;
uint32_t kit_order = 0, kit_row = 0;
uint32_t fake_kit_timer() { return kit_time; }
void fake_kit_position(uint32_t* order, uint32_t* row) {
    *order = kit_order;
    *row = kit_row;
}

class MusicClockTest : public testing::Test {
protected:
    void SetUp() override {
        reset_framework_state();
        saved_timer = clock_kit_timer;
        saved_position = clock_kit_position;
        clock_kit_timer = fake_kit_timer;
        clock_kit_position = fake_kit_position;
        kit_time = 0;
        clock_offset = 0;
        music_order = music_row = 0;
    }
    void TearDown() override {
        clock_kit_timer = saved_timer;
        clock_kit_position = saved_position;
    }
    KitTimerFunction saved_timer;
    KitPositionFunction saved_position;
};

TEST_F(MusicClockTest, SetThenCountOnAtSeventyASecond) {
    // An odd start leaves a fraction: 70 x 12345 / 65536 is 13.19, so 13 whole ticks. One second
    // later it is 83, half a second after that 118, so the steps are exactly 70 and 35.
    kit_time = 12345;
    clock_set(500);
    EXPECT_EQ(clock_read(), 500);
    kit_time += 65536;
    EXPECT_EQ(clock_read(), 570);
    clock_set(-3);
    EXPECT_EQ(clock_read(), -3);
    kit_time += 65536 / 2;
    EXPECT_EQ(clock_read(), 32);
}

TEST_F(MusicClockTest, WholeSeventiethsOfTheKitTime) {
    // Products near the limits: 70 x 468 x 65536 = 2146959360 still fits a signed 32-bit integer,
    // 469 gives 2151546880 and does not, and 1000 exceeds even an unsigned one.
    const std::pair<uint32_t, int32_t> cases[] = {
        {0, 0},
        {936, 0},                      // 70 x 936 = 65520: not yet one tick
        {937, 1},
        {65536, 70},
        {468u * 65536, 32760},
        {469u * 65536, 32830},         // past the point where 70 x t leaves 32 bits
        {1000u * 65536, 70000},
        {0xFFFFFFFFu, 4587519},        // the kit's timer at its very end
    };
    for (const auto& [t, ticks] : cases) {
        kit_time = t;
        EXPECT_EQ(clock_read(), ticks) << t;
    }
}

TEST_F(MusicClockTest, RestartLongAfterTheStart) {
    kit_time = 600u * 65536;
    clock_set(0);
    EXPECT_EQ(clock_read(), 0);
    kit_time += 2 * 65536;
    EXPECT_EQ(clock_read(), 140);
}

TEST_F(MusicClockTest, PollCopiesThePosition) {
    kit_order = 12;
    kit_row = 63;
    music_poll();
    EXPECT_EQ(music_order, 12u);
    EXPECT_EQ(music_row, 63u);
}

TEST_F(MusicClockTest, WithoutThePlayerNothingMoves) {
    for (int32_t player : {0, 2, -1}) {
        framework_config.player = player;
        // Non-zero, so that a read of 0 shows the offset is bypassed too, and the unchanged 77
        // shows that clock_set did nothing.
        clock_offset = 77;
        music_order = 4;
        music_row = 9;
        kit_time = 65536;
        kit_order = 1;
        kit_row = 2;
        EXPECT_EQ(clock_read(), 0) << player;
        clock_set(500);
        EXPECT_EQ(clock_offset, 77) << player;
        music_poll();
        EXPECT_EQ(music_order, 4u) << player;
        EXPECT_EQ(music_row, 9u) << player;
    }
}

}  // namespace
