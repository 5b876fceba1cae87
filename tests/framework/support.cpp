/*
 * Puts the framework and the emulated machine into a known state for each test and captures what
 * exiting code prints. Static initialisers select the headless host, hook up the fake clock and
 * copy the configuration before any test runs; reset_framework_state later restores from that
 * copy.
 */
#include "tests/framework/support.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "machine/keyboard_controller.h"
#include "machine/machine.h"
#include "machine/pic.h"
#include "machine/pit.h"

double fake_seconds = 0.0;
std::vector<std::pair<uint32_t, std::string>> reports;

namespace {

double fake_clock() { return fake_seconds; }

// Keep the machine off the real host: no window, no wall clock.
const bool machine_faked = [] {
    // The last argument 0 keeps a ZL_HOST that is already set in the environment.
    setenv("ZL_HOST", "headless", 0);
    pit_clock = fake_clock;
    kbc_pump = nullptr;
    return true;
}();

const FrameworkConfig default_config = framework_config;

}  // namespace

void recording_report(uint32_t level, const char* message) {
    // A null message is stored as text, because a std::string must not be built from a null
    // pointer.
    reports.emplace_back(level, message ? message : "(null)");
}

void reset_framework_state() {
    (void)machine_faked;
    framework_config = default_config;
    // With 0 a normal exit leaves the video mode as it is.
    framework_config.exit_text_mode = 0;
    // The clock goes back to 0 before machine_reset, so the devices are reset at time 0.
    fake_seconds = 0.0;
    kbc_pump = nullptr;
    machine_reset();
    reports.clear();
}

void init_quiet_framework() {
    reset_framework_state();
    framework_config.keyboard_mode = 0;
    framework_config.use_timer = 0;
    framework_init();
}

void free_all_blocks() {
    for (BlockSlot& slot : block_table.slots)
        if (slot.raw) block_free(slot.raw);
}

std::string output_of_fatal_exit(const std::function<void()>& fn) {
    std::string path = testing::TempDir() + "framework_exit_" + std::to_string(getpid()) + ".txt";
    // Text still buffered here would otherwise be copied into the child process and written a
    // second time.
    std::fflush(stdout);
    // Status 98 means that stdout could not be redirected and 99 that fn returned, so neither
    // passes for the expected 1. The empty pattern accepts anything on stderr.
    EXPECT_EXIT(
        {
            if (!std::freopen(path.c_str(), "w", stdout)) std::exit(98);
            fn();
            std::exit(99);   // fn returned: not the exit under test
        },
        testing::ExitedWithCode(1), "");
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::remove(path.c_str());
    return text.str();
}
