/*
 * Checks the timer interrupt from the port writes that program it to the statistics computed from
 * its ticks. timer_install sets the divisor and takes vector 8; service_point then delivers the
 * interrupts due by fake_seconds, and the handler adds to tick_count while counting is on. Two
 * kinds of set-up are used: recorded ports to see the exact bytes, and the emulated timer to see
 * their effect. Vectors, ports and counters are global, so the fixture has to put them back.
 */
#include <gtest/gtest.h>

#include <vector>

#include "framework/framework.h"
#include "framework/timer.h"
#include "machine/cpu.h"
#include "machine/pic.h"
#include "machine/pit.h"
#include "tests/framework/support.h"

namespace {

// One port write, with the interrupt flag as it was at that moment, so a test can show that the
// timer is programmed with interrupts off. The defaulted comparison lets whole sequences be
// compared.
struct PortWriteRecord {
    uint16_t port;
    uint8_t value;
    bool interrupts;
    bool operator==(const PortWriteRecord&) const = default;
};
std::vector<PortWriteRecord> timer_writes;

uint8_t no_read(uint16_t) { return 0; }
void record_write(uint16_t port, uint8_t value) {
    timer_writes.push_back({port, value, interrupts_enabled()});
}

class TimerTest : public testing::Test {
protected:
    void SetUp() override {
        reset_framework_state();
        counters_reset();
        counting_off();
        // Read after the reset and before any install, so it is the vector that timer_remove has
        // to restore.
        bios_vector = get_interrupt_vector(8);
    }
    void TearDown() override {
        timer_remove();
        counting_off();
        counters_reset();
        // Gives ports 0x40 to 0x43 back to the emulated timer after a test that registered
        // record_write on them.
        pit_attach();
    }
    InterruptVector bios_vector{};
};

TEST_F(TimerTest, InstallAndRemoveProgramTheIntervalTimer) {
    timer_writes.clear();
    register_ports(0x40, 0x43, no_read, record_write);
    timer_install();
    // 0x34 selects counter 0, low byte then high byte, mode 2. The bytes 0x8F and 0x02 make 0x028F
    // = 655.
    const std::vector<PortWriteRecord> install = {{0x43, 0x34, false}, {0x40, 0x8F, false}, {0x40, 0x02, false}};
    EXPECT_EQ(timer_writes, install);
    EXPECT_EQ(get_interrupt_vector(8).handler, &timer_handler);
    EXPECT_EQ(timer_installed, 1);
    EXPECT_TRUE(interrupts_enabled());

    timer_writes.clear();
    timer_remove();
    // A divisor of 0 counts as 65536, the slowest rate.
    const std::vector<PortWriteRecord> remove = {{0x43, 0x34, false}, {0x40, 0x00, false}, {0x40, 0x00, false}};
    EXPECT_EQ(timer_writes, remove);
    EXPECT_EQ(get_interrupt_vector(8).handler, bios_vector.handler);
    EXPECT_EQ(get_interrupt_vector(8).selector, bios_vector.selector);
    EXPECT_EQ(timer_installed, 0);

    // Removing twice must write nothing, which also lets TearDown call timer_remove whether or not
    // a test has done so.
    timer_writes.clear();
    timer_remove();
    EXPECT_TRUE(timer_writes.empty());
}

TEST_F(TimerTest, EmulatedTimerTakesTheDivisor) {
    timer_install();
    EXPECT_EQ(pit_control_word(), 0x34);
    EXPECT_EQ(pit_divisor(), 655u);
    timer_remove();
    EXPECT_EQ(pit_divisor(), 65536u);
}

TEST_F(TimerTest, CountsInterruptsWhileCountingIsOn) {
    timer_install();
    counting_on();
    // Compared as a difference, since only the acknowledgements from here on matter: one for each
    // interrupt handled.
    uint32_t eoi = pic_eoi_count();
    fake_seconds = 1.0;
    service_point(ServicePoint::frame);
    EXPECT_EQ(tick_count, 1821u);   // 1193182 / 655 periods in one second
    EXPECT_EQ(pic_eoi_count() - eoi, 1821u);

    // The interrupts of this second still take place but are not counted.
    counting_off();
    fake_seconds = 2.0;
    service_point(ServicePoint::wait);
    EXPECT_EQ(tick_count, 1821u);

    // The grid of periods runs on from time 0 through the uncounted second. Half a second on its
    // own would hold only 910 whole periods (910.8), but this stretch crosses 911 period ends.
    counting_on();
    fake_seconds = 2.5;
    service_point(ServicePoint::timer_query);
    EXPECT_EQ(tick_count, 1821u + 911u);   // floor(2.5 x 1821.65) - floor(2 x 1821.65)
}

// Counting stays on, so a tick_count of 0 proves that timer_handler is no longer reached, while
// the 18 acknowledgements come from the restored handler.
TEST_F(TimerTest, AfterRemovalTheMachinesRateAndHandlerTakeOver) {
    timer_install();
    counting_on();
    timer_remove();
    uint32_t eoi = pic_eoi_count();
    fake_seconds = 1.0;
    service_point(ServicePoint::frame);
    EXPECT_EQ(tick_count, 0u);
    EXPECT_EQ(pic_eoi_count() - eoi, 18u);   // 1193182 / 65536
}

TEST_F(TimerTest, StatisticsUse1820TicksASecond) {
    struct Case {
        uint32_t ticks, frames;
        float fps, seconds;
    };
    // Unlike the printed time, elapsed_seconds keeps fractions: 910 / 1820 = 0.5 s, and 35 frames
    // in it give 70 a second. The first row also covers zero ticks, where the rate must be 0.
    const Case cases[] = {
        {0, 0, 0.0f, 0.0f},
        {1820, 0, 0.0f, 1.0f},   // no frame counted: 0 whatever the ticks
        {3640, 140, 70.0f, 2.0f},
        {910, 35, 70.0f, 0.5f},
    };
    for (const Case& c : cases) {
        tick_count = c.ticks;
        shown_frames = c.frames;
        EXPECT_NEAR(frames_per_second(), c.fps, 1e-3) << c.ticks;
        EXPECT_NEAR(elapsed_seconds(), c.seconds, 1e-5) << c.ticks;
    }
    counters_reset();
    count_frame();
    count_frame();
    EXPECT_EQ(shown_frames, 2u);
    EXPECT_EQ(tick_count, 0u);
}

TEST_F(TimerTest, FrameworkInstallsAndRemovesBothHandlers) {
    // The fixture saves only vector 8, so the keyboard's vector is saved here before the first
    // init.
    InterruptVector bios_keyboard = get_interrupt_vector(9);
    framework_config.verbose = 0;
    framework_init();
    EXPECT_EQ(get_interrupt_vector(8).handler, &timer_handler);
    EXPECT_NE(get_interrupt_vector(9).handler, bios_keyboard.handler);
    framework_exit(nullptr);
    EXPECT_EQ(get_interrupt_vector(8).handler, bios_vector.handler);
    EXPECT_EQ(get_interrupt_vector(9).handler, bios_keyboard.handler);

    // With both options off, init must leave the two vectors as the exit restored them.
    framework_config.keyboard_mode = 0;
    framework_config.use_timer = 0;
    framework_init();
    EXPECT_EQ(get_interrupt_vector(8).handler, bios_vector.handler);
    EXPECT_EQ(get_interrupt_vector(9).handler, bios_keyboard.handler);
}

}  // namespace
