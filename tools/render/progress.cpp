#include "tools/render/progress.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int bar_width = 30;
constexpr double redraw_interval = 0.1;

struct Progress {
    bool terminal = false;
    bool drawn = false;
    double expected = 0.0;
    int fps = 70;
    Clock::time_point started;
    double last_draw = -1.0;
};

Progress progress;

double elapsed() { return std::chrono::duration<double>(Clock::now() - progress.started).count(); }

void draw(int64_t frames, double seconds) {
    const double wall = elapsed();
    const double fraction = progress.expected > 0.0 ? std::clamp(seconds / progress.expected, 0.0, 1.0) : 0.0;
    const int filled = static_cast<int>(fraction * bar_width);
    char bar[bar_width + 1];
    for (int i = 0; i < bar_width; ++i) bar[i] = i < filled ? '#' : '-';
    bar[bar_width] = 0;
    const char* phase = seconds > progress.expected ? " closing" : "";
    std::fprintf(stderr, "\r\x1b[K[%s] %lld frames  %.1f / %.1f s%s  %.1fx real time", bar,
                 static_cast<long long>(frames), seconds, progress.expected, phase,
                 wall > 0.0 ? seconds / wall : 0.0);
    std::fflush(stderr);
    progress.drawn = true;
}

}  // namespace

void progress_start(double expected_seconds, int fps) {
    progress.terminal = ::isatty(STDERR_FILENO) != 0;
    progress.expected = expected_seconds;
    progress.fps = fps;
    progress.started = Clock::now();
    progress.last_draw = -1.0;
    progress.drawn = false;
}

void progress_update(int64_t frames, double seconds) {
    if (!progress.terminal) return;
    const double wall = elapsed();
    if (progress.last_draw >= 0.0 && wall - progress.last_draw < redraw_interval) return;
    progress.last_draw = wall;
    draw(frames, seconds);
}

void progress_finish(int64_t frames, double seconds) {
    if (progress.terminal) {
        draw(frames, seconds);
        std::fputc('\n', stderr);
    }
    const double wall = elapsed();
    std::fprintf(stderr, "zorbalux-render: %lld frames at %d fps, %.2f s of show in %.2f s (%.1fx real time)\n",
                 static_cast<long long>(frames), progress.fps, seconds, wall, wall > 0.0 ? seconds / wall : 0.0);
}
