// The progress bar on standard error: frames done, show time reached, and
// speed against real time. Drawn in place on a terminal; elsewhere only the
// closing summary line is written.
#pragma once
#include <cstdint>

void progress_start(double expected_seconds, int fps);
void progress_update(int64_t frames, double seconds);
// Ends the bar with its summary line.
void progress_finish(int64_t frames, double seconds);
