/*
 * Drives the keyboard handlers through the simulated machine. Bytes enter the controller by
 * kbc_receive and wait there until a service point lets interrupt 9 reach the installed handler,
 * which updates last_scan_code and the two key tables. Mode 1 installs the handler that pauses on
 * backspace, mode 2 the plain one, and mode 0 none. Vectors, tables and counters are global, so
 * the fixture resets them before a test and takes the handler out afterwards.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "framework/framework.h"
#include "framework/keyboard.h"
#include "framework/timer.h"
#include "machine/cpu.h"
#include "machine/keyboard_controller.h"
#include "machine/pic.h"
#include "tests/framework/support.h"

namespace {

class KeyboardTest : public testing::Test {
protected:
    void SetUp() override {
        reset_framework_state();
        // Read after the reset and before an install, so it is the machine's own vector that
        // removal must bring back.
        bios_vector = get_interrupt_vector(9);
    }
    void TearDown() override {
        keyboard_remove();
        // A pump left in place would be called by the service points of the next test.
        kbc_pump = nullptr;
    }
    void install(uint8_t mode) {
        // The mode must be set first: keyboard_install takes no argument and goes by the
        // configuration.
        framework_config.keyboard_mode = mode;
        keyboard_install();
    }
    static void send(const std::vector<uint8_t>& bytes) {
        for (uint8_t b : bytes) kbc_receive(b);
        // The bytes are queued together and delivered in order at this one point, if interrupts
        // are enabled.
        service_point(ServicePoint::wait);
    }
    InterruptVector bios_vector{};
};

TEST_F(KeyboardTest, ByteSequencesThroughTheController) {
    struct Case {
        std::vector<uint8_t> bytes;
        uint8_t last;
        std::vector<uint8_t> down, released;   // codes whose flag is 1; all others 0
        size_t paused_bytes = 0;   // bytes the pause loop reads inside one interrupt
    };
    // A release is the press code plus 0x80: 0x1E goes down, 0x9E lets it up, which clears
    // key_down and sets key_released for 0x1E.
    const Case cases[] = {
        {{0x1E}, 0x1E, {0x1E}, {}},
        {{0x1E, 0x9E}, 0x9E, {}, {0x1E}},
        {{0x01}, 0x01, {0x01}, {}},
        {{0x2A, 0x1E, 0xAA}, 0xAA, {0x1E}, {0x2A}},
        // Prefixes count as break codes of 0x60 and 0x61.
        {{0x60, 0xE0, 0x48}, 0x48, {0x48}, {0x60}},
        {{0x61, 0xE1, 0x1D, 0x45}, 0x45, {0x1D, 0x45}, {0x61}},
        {{0x0E, 0x8E}, 0x8E, {}, {0x0E}, 1},
    };
    for (uint8_t mode : {1, 2}) {
        for (const Case& c : cases) {
            install(mode);
            // Both counters are running totals, so only their growth from here on is compared.
            uint32_t eoi = pic_eoi_count(), acks = kbc_acknowledge_count();
            send(c.bytes);
            SCOPED_TRACE(testing::Message() << "mode " << int(mode) << " first byte " << int(c.bytes[0]));
            EXPECT_EQ(last_scan_code, c.last);
            for (int code = 0; code < 128; ++code) {
                bool down = std::find(c.down.begin(), c.down.end(), code) != c.down.end();
                bool released = std::find(c.released.begin(), c.released.end(), code) != c.released.end();
                EXPECT_EQ(key_down[code], down ? 1 : 0) << code;
                EXPECT_EQ(key_released[code], released ? 1 : 0) << code;
            }
            // Backspace and its release make two interrupts in mode 2 but one in mode 1, where the
            // pause loop reads 0x8E itself: 2 - 1 = 1.
            size_t interrupts = c.bytes.size() - (mode == 1 ? c.paused_bytes : 0);
            EXPECT_EQ(pic_eoi_count() - eoi, interrupts);
            EXPECT_EQ(kbc_acknowledge_count() - acks, interrupts);
            EXPECT_EQ(kbc_pending(), 0u);
            keyboard_remove();
        }
    }
}

TEST_F(KeyboardTest, InstallClearsBothTablesAndPicksTheHandler) {
    for (uint8_t mode : {1, 2}) {
        // Filled with ones first, or tables that were already zero would pass without being
        // cleared.
        std::fill(std::begin(key_down), std::end(key_down), 1);
        std::fill(std::begin(key_released), std::end(key_released), 1);
        install(mode);
        for (int code = 0; code < 128; ++code) {
            ASSERT_EQ(key_down[code], 0);
            ASSERT_EQ(key_released[code], 0);
        }
        EXPECT_EQ(keyboard_installed, 1);
        EXPECT_EQ(get_interrupt_vector(9).handler,
                  mode == 1 ? &keyboard_handler_pause : &keyboard_handler);
        EXPECT_TRUE(interrupts_enabled());
        keyboard_remove();
    }
    install(0);
    EXPECT_EQ(keyboard_installed, 0);
    EXPECT_EQ(get_interrupt_vector(9).handler, bios_vector.handler);
}

TEST_F(KeyboardTest, RemoveRestoresOnceAndThenDoesNothing) {
    install(2);
    keyboard_remove();
    InterruptVector now = get_interrupt_vector(9);
    EXPECT_EQ(now.handler, bios_vector.handler);
    EXPECT_EQ(now.selector, bios_vector.selector);
    EXPECT_EQ(keyboard_installed, 0);

    // Someone else's handler stays untouched by further removals.
    set_interrupt_vector(9, {keyboard_handler, 0x1234});
    keyboard_remove();
    keyboard_remove();
    EXPECT_EQ(get_interrupt_vector(9).selector, 0x1234);
    set_interrupt_vector(9, bios_vector);

    // With the machine's handler back, bytes no longer reach the tables.
    last_scan_code = 0;
    send({0x1E});
    EXPECT_EQ(last_scan_code, 0);
    EXPECT_EQ(key_down[0x1E], 0);
}

TEST_F(KeyboardTest, SecondInstallStillRemovesToTheMachinesHandler) {
    install(1);
    // The second install finds the first handler in the vector; it must not take that one for the
    // handler to return to.
    install(2);
    keyboard_remove();
    EXPECT_EQ(get_interrupt_vector(9).handler, bios_vector.handler);
}

TEST_F(KeyboardTest, BytesWaitWhileInterruptsAreDisabled) {
    install(2);
    disable_interrupts();
    send({0x1E});
    // The byte is held back in the controller, not lost, and is delivered at the next service
    // point after interrupts are enabled.
    EXPECT_EQ(kbc_pending(), 1u);
    EXPECT_EQ(key_down[0x1E], 0);
    enable_interrupts();
    service_point(ServicePoint::frame);
    EXPECT_EQ(kbc_pending(), 0u);
    EXPECT_EQ(key_down[0x1E], 1);
}

// Host stand-in for the pause: the release arrives on the third poll.
int pump_calls = 0;
std::vector<bool> pump_interrupt_flags;
void release_backspace_later() {
    pump_interrupt_flags.push_back(interrupts_enabled());
    // Call 1 comes from the service point with interrupts on. Calls 2 and 3 are frozen polls that
    // add a second each, and call 4 brings the release, so the freeze lasts two seconds.
    if (!interrupts_enabled() && pump_calls < 3) fake_seconds += 1.0;   // time passes while frozen
    if (++pump_calls == 4) kbc_receive(0x8E);
}

TEST_F(KeyboardTest, BackspaceFreezesInPauseModeUntilItsRelease) {
    install(1);
    pump_calls = 0;
    pump_interrupt_flags.clear();
    kbc_pump = release_backspace_later;
    timer_install();
    // Counting must be on before the pause, or a tick count of 0 would prove nothing about the
    // frozen timer.
    counting_on();
    kbc_receive(0x0E);
    kbc_receive(0x1E);   // typed during the pause: read by the polling loop
    service_point(ServicePoint::wait);
    // The service point's pump, then three polls with everything stopped.
    EXPECT_EQ(pump_interrupt_flags, (std::vector<bool>{true, false, false, false}));
    EXPECT_EQ(tick_count, 0u);   // no timer interrupt ran during the two frozen seconds
    fake_seconds += 1.0;
    service_point(ServicePoint::frame);
    EXPECT_EQ(tick_count, 1821u);   // afterwards the timer counts on
    timer_remove();
    counting_off();
    // The tick count is shared, so it is cleared for the tests that follow.
    counters_reset();
    EXPECT_EQ(last_scan_code, 0x8E);
    EXPECT_EQ(key_down[0x0E], 0);        // the press itself never counts
    EXPECT_EQ(key_released[0x0E], 1);
    EXPECT_EQ(key_down[0x1E], 0);        // swallowed by the pause loop
    EXPECT_TRUE(interrupts_enabled());
}

TEST_F(KeyboardTest, BackspaceIsAnOrdinaryKeyInPlainMode) {
    install(2);
    pump_calls = 0;
    kbc_pump = release_backspace_later;
    send({0x0E});
    // One call, the service point's own: no polling loop ran, so the fourth call that would send
    // the release is not reached.
    EXPECT_EQ(pump_calls, 1);
    EXPECT_EQ(last_scan_code, 0x0E);
    EXPECT_EQ(key_down[0x0E], 1);
    EXPECT_EQ(key_released[0x0E], 0);
}

}  // namespace
