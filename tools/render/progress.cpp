/*
 * Reports a capture on stderr: one line redrawn in place when stderr is a terminal, and a closing
 * summary in either case. progress_start has to come first, as it fills the shared state and
 * starts the wall clock that the speed is measured against. That state has no lock, so the calls
 * belong on one thread. progress_line depends on its arguments alone.
 */
#include "tools/render/progress.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int max_bar_width = 30;
constexpr int min_bar_width = 5;
constexpr int unknown_columns = 80;
constexpr double redraw_interval = 0.1;

struct Progress {
    bool terminal = false;
    double expected = 0.0;
    int fps = 70;
    Clock::time_point started;
    // Negative means nothing drawn yet, which lets the first update through at once.
    double last_draw = -1.0;
};

Progress progress;

double elapsed() { return std::chrono::duration<double>(Clock::now() - progress.started).count(); }

int terminal_columns() {
    winsize size{};
    if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
    return unknown_columns;
}

void draw(int64_t frames, double seconds) {
    const double wall = elapsed();
    const std::string line =
        progress_line(frames, seconds, progress.expected, wall > 0.0 ? seconds / wall : 0.0, terminal_columns());
    // Returns to the first column and erases to the end of the line, so a shorter text leaves no
    // remains of a longer one.
    std::fprintf(stderr, "\r\x1b[K%s", line.c_str());
    std::fflush(stderr);
}

}  // namespace

std::string progress_line(int64_t frames, double seconds, double expected, double speed, int columns) {
    char text[160];
    std::snprintf(text, sizeof text, " %lld frames  %.1f / %.1f s%s  %.1fx real time", static_cast<long long>(frames),
                  seconds, expected, seconds > expected ? " closing" : "", speed);
    const int room = std::max(columns - 1, 0);   // the last column would wrap on some terminals
    const int text_length = static_cast<int>(std::string(text).size());
    // The 2 is for the brackets: 80 columns and a text of 50 leave 79 - 50 - 2 = 27 cells. A
    // result below min_bar_width, even a negative one, drops the bar.
    const int bar_width = std::min(max_bar_width, room - text_length - 2);
    std::string line;
    if (bar_width >= min_bar_width) {
        // 30 of 120 s on 30 cells gives 7.5, cut to 7. Past the expected length the bar stays
        // full; without a positive expected length it stays empty.
        const double fraction = expected > 0.0 ? std::clamp(seconds / expected, 0.0, 1.0) : 0.0;
        const int filled = static_cast<int>(fraction * bar_width);
        line.assign(1, '[');
        line.append(static_cast<size_t>(filled), '#');
        line.append(static_cast<size_t>(bar_width - filled), '-');
        line.push_back(']');
    }
    // The text starts with a space that parts it from the bar; with no bar that space is skipped.
    line += line.empty() ? text + 1 : text;
    if (static_cast<int>(line.size()) > room) line.resize(room);
    return line;
}

void progress_start(double expected_seconds, int fps) {
    progress.terminal = ::isatty(STDERR_FILENO) != 0;
    progress.expected = expected_seconds;
    progress.fps = fps;
    progress.started = Clock::now();
    progress.last_draw = -1.0;
}

void progress_update(int64_t frames, double seconds) {
    if (!progress.terminal) return;
    const double wall = elapsed();
    // After a draw at 1.00 s, an update at 1.05 s is skipped.
    if (progress.last_draw >= 0.0 && wall - progress.last_draw < redraw_interval) return;
    progress.last_draw = wall;
    draw(frames, seconds);
}

void progress_finish(int64_t frames, double seconds) {
    if (progress.terminal) {
        // Bypasses the redraw interval so that the line left standing shows the final counts.
        draw(frames, seconds);
        std::fputc('\n', stderr);
    }
    const double wall = elapsed();
    std::fprintf(stderr, "zorbalux-render: %lld frames at %d fps, %.2f s of show in %.2f s (%.1fx real time)\n",
                 static_cast<long long>(frames), progress.fps, seconds, wall, wall > 0.0 ? seconds / wall : 0.0);
}
