// The standard report callback: silent notes and warnings, the forced-exit
// line for fatal errors, and the statistics of the normal exit.
#include <cstdio>
#include <cstdlib>

#include "framework/framework.h"
#include "framework/text_modes.h"
#include "framework/timer.h"

namespace {

// Turns a report level into console output and, for fatal or unknown levels, ends the process with
// status 1. A normal exit prints its statistics and returns to the caller. The figures come from
// counters kept by the timer and the block table.
void set_exit_text_mode() {
    switch (framework_config.exit_text_mode) {
        case 1: text_mode_80x28(); break;
        case 2: text_mode_80x25(); break;
        case 3: text_mode_80x50(); break;
        default: break;
    }
}

void normal_exit_report(const char* message) {
    // Setting a text mode blanks the screen, so it has to come before any printing; it happens
    // even when verbose is off.
    set_exit_text_mode();
    if (!framework_config.verbose) return;
    // With no ticks there is no time to divide the frames by.
    if (tick_count != 0) {
        // Integer division keeps whole seconds: 4550 ticks give 2.
        double seconds = static_cast<float>(tick_count / 1820u);
        if (shown_frames != 0)
            std::printf("\xFE Fps achieved: %f (%d frames in %f seconds, %d ticks)\n",
                        static_cast<double>(frames_per_second()), static_cast<int>(shown_frames),
                        seconds, static_cast<int>(tick_count));
        else
            std::printf("\xFE Time : %f seconds, %d ticks\n", seconds, static_cast<int>(tick_count));
    }
    std::printf("\xFE %d (%dk) bytes used (max)\n", block_table.bytes_in_use_max,
                block_table.bytes_in_use_max / 1024);
    std::printf("\xFE Normal exit: %s\n", message);
}

}  // namespace

void standard_report(uint32_t level, const char* message) {
    // A null pointer must not reach the %s conversions below.
    if (!message) message = "";
    switch (level) {
        case report_note:
        case report_warning:
            return;
        case report_fatal:
            std::printf("\xFE Forced Exit (%d): %s\n", static_cast<int>(level), message);
            std::exit(1);
        case report_normal_exit:
            normal_exit_report(message);
            return;
        default:
            std::printf("\xFE FATAL: Unknown exception (%d)!!!\n", static_cast<int>(level));
            std::exit(1);
    }
}
