// The progress bar on standard error: frames done, show time reached, and
// speed against real time. Drawn in place on a terminal, within its width;
// elsewhere only the closing summary line is written.
#pragma once
#include <cstdint>
#include <string>

void progress_start(double expected_seconds, int fps);
void progress_update(int64_t frames, double seconds);
// Ends the bar (its line finished) with the summary line.
void progress_finish(int64_t frames, double seconds);

// The bar's text for a terminal of the given width: shorter than the width,
// so that it never wraps; the bar itself shrinks first, then the text is cut.
std::string progress_line(int64_t frames, double seconds, double expected, double speed, int columns);
