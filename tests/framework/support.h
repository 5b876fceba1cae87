// Shared helpers of the framework tests: a controllable machine clock, a
// report callback that records, and stdout capture for exiting code.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "framework/framework.h"

// Seconds the emulated interval timer sees; tests move it by hand.
extern double fake_seconds;

extern std::vector<std::pair<uint32_t, std::string>> reports;
void recording_report(uint32_t level, const char* message);

// The framework configuration at its defaults, without a display to touch,
// the machine's devices reset and nothing recorded.
void reset_framework_state();

// reset_framework_state, then framework_init without the keyboard handler
// and the timer.
void init_quiet_framework();

// Frees every block the block table holds.
void free_all_blocks();

// Runs fn as a death test that must end with status 1, with stdout sent to
// a file; returns the bytes it printed.
std::string output_of_fatal_exit(const std::function<void()>& fn);
