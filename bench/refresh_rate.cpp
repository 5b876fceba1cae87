// The monitor's pace on the interactive hosts: the refreshes shown and the
// passes the show makes per second, over ZL_BENCH_SECONDS (default 20) of
// show after 4 s of warm-up, as ratios to the monitor's own rate (and the
// terminal's redraws to its own lower rate). The intro
// runs in a child process of its own, in a window under Xvfb or in a
// pseudo-terminal, with the system's timer slack and with a coarse one of
// 4 ms (what a busy or power-saving machine gives a sleeping program): the
// refresh grid must hold the rate whatever the timers' granularity.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "driver/intro.h"
#include "host/host.h"
#include "host/terminal_display.h"
#include "machine/cpu.h"
#include "machine/machine.h"
#include "machine/scanout.h"
#include "terminal_child.h"
#include "xvfb.h"

namespace {

const std::string data_dir = std::string(ZL_BINARY_DIR) + "/data";
constexpr double warm_up = 4.0;

double seconds_to_measure() {
    const char* text = std::getenv("ZL_BENCH_SECONDS");
    const double s = text ? std::atof(text) : 20.0;
    return s > 0 ? s : 20.0;
}

struct Pace {
    double seconds = 0;
    double refreshes = 0;
    double passes = 0;
    double draws = 0;   // the terminal's own redraws
};

// The child's side: counts at the frame service points, and the figures
// written to the pipe once the measured time is over.
struct Counter {
    int pipe = -1;
    double seconds = 0;
    bool started = false;
    double t0 = 0;
    uint32_t r0 = 0;
    uint64_t passes = 0;
    uint64_t p0 = 0;
    uint64_t d0 = 0;
};
Counter counter;

void count(ServicePoint where) {
    if (where != ServicePoint::frame) return;
    ++counter.passes;
    const double now = host_time_seconds();
    if (!counter.started) {
        if (now < warm_up) return;
        counter.started = true;
        counter.t0 = now;
        counter.r0 = monitor_refresh_count();
        counter.p0 = counter.passes;
        counter.d0 = terminal_display_draws();
        return;
    }
    if (now - counter.t0 < counter.seconds) return;
    Pace pace;
    pace.seconds = now - counter.t0;
    pace.refreshes = monitor_refresh_count() - counter.r0;
    pace.passes = static_cast<double>(counter.passes - counter.p0);
    pace.draws = static_cast<double>(terminal_display_draws() - counter.d0);
    (void)!::write(counter.pipe, &pace, sizeof pace);
    ::_exit(0);
}

// The child: the intro on the host ZL_HOST names. In a terminal its input
// and output stay the terminal's.
[[noreturn]] void run_intro(int pipe, bool coarse_timers, bool terminal) {
    bench_xvfb::silence(terminal);
    if (::chdir(data_dir.c_str()) != 0) ::_exit(127);
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    if (coarse_timers) ::prctl(PR_SET_TIMERSLACK, 4000000UL, 0, 0, 0);
    counter.pipe = pipe;
    counter.seconds = seconds_to_measure();
    host_open();
    machine_power_on();
    add_service_hook(count);
    char arg0[] = "zorbalux";
    char mode[] = "-m3";
    char* argv[] = {arg0, mode, nullptr};
    intro_main(2, argv);
    ::_exit(1);   // the show ended before the measurement did
}

// Reads the child's figures (blocking until it has measured).
bool read_pace(int fd, Pace* pace) {
    size_t got = 0;
    while (got < sizeof *pace) {
        const ssize_t n = ::read(fd, reinterpret_cast<char*>(pace) + got, sizeof *pace - got);
        if (n <= 0) return false;
        got += static_cast<size_t>(n);
    }
    return true;
}

void report(benchmark::State& state, const Pace& pace) {
    const double monitor = 1.0 / monitor_refresh_interval;
    state.counters["seconds"] = pace.seconds;
    state.counters["refresh_rate"] = pace.refreshes / pace.seconds;
    state.counters["pass_rate"] = pace.passes / pace.seconds;
    state.counters["refresh_vs_monitor"] = pace.refreshes / pace.seconds / monitor;
    state.counters["passes_vs_monitor"] = pace.passes / pace.seconds / monitor;
    if (pace.draws > 0) state.counters["terminal_draws_vs_own_rate"] = pace.draws / pace.seconds / terminal_display_rate;
}

void BM_WindowRefreshRate(benchmark::State& state) {
    const bool coarse = state.range(0) != 0;
    for (auto _ : state) {
        int fds[2];
        if (::pipe(fds) != 0) return state.SkipWithError("no pipe");
        pid_t xvfb = -1;
        const std::string display = bench_xvfb::start(&xvfb);
        if (display.empty()) {
            bench_xvfb::stop(xvfb);
            ::close(fds[0]);
            ::close(fds[1]);
            return state.SkipWithError("Xvfb did not start (run scripts/deps.sh)");
        }
        const pid_t intro = ::fork();
        if (intro == 0) {
            ::close(fds[0]);
            ::setenv("DISPLAY", display.c_str(), 1);
            ::setenv("ZL_HOST", "window", 1);
            run_intro(fds[1], coarse, false);
        }
        ::close(fds[1]);
        Pace pace;
        const bool measured = read_pace(fds[0], &pace);
        ::close(fds[0]);
        bench_xvfb::stop(intro);
        bench_xvfb::stop(xvfb);
        if (!measured) return state.SkipWithError("the intro ended before it was measured");
        report(state, pace);
    }
}

void BM_TerminalRefreshRate(benchmark::State& state) {
    const bool coarse = state.range(0) != 0;
    for (auto _ : state) {
        int fds[2];
        if (::pipe(fds) != 0) return state.SkipWithError("no pipe");
        int master = -1;
        const pid_t intro = bench_terminal::fork_child(&master);
        if (intro < 0) {
            ::close(fds[0]);
            ::close(fds[1]);
            return state.SkipWithError("no pseudo-terminal");
        }
        if (intro == 0) {
            ::close(fds[0]);
            run_intro(fds[1], coarse, true);
        }
        ::close(fds[1]);
        std::thread reader = bench_terminal::drain(master);
        Pace pace;
        const bool measured = read_pace(fds[0], &pace);
        ::close(fds[0]);
        bench_xvfb::stop(intro);
        reader.join();
        ::close(master);
        if (!measured) return state.SkipWithError("the intro ended before it was measured");
        report(state, pace);
    }
}

BENCHMARK(BM_WindowRefreshRate)->ArgName("coarse_timers")->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_TerminalRefreshRate)->ArgName("coarse_timers")->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
