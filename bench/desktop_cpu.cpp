// What the show costs a desktop: CPU time per second of show, for the whole
// process (all its threads) and for its main thread, with the intro in a
// 960 x 720 window under Xvfb and in a terminal (a pseudo-terminal of
// 160 x 50 whose output is read and dropped). Display mode 3, measured over
// ZL_BENCH_SECONDS (default 60) after the show has started; the figures are
// shares of one core (CPU seconds over the same wall-clock seconds), beside
// the goals: the window's process under 0.25 and main thread under 0.10, the
// terminal's process under 0.10.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "bench/terminal_child.h"
#include "bench/xvfb.h"

namespace {

using Clock = std::chrono::steady_clock;

const std::string data_dir = std::string(ZL_BINARY_DIR) + "/data";

double seconds_to_measure() {
    const char* text = std::getenv("ZL_BENCH_SECONDS");
    const double s = text ? std::atof(text) : 60.0;
    return s > 0 ? s : 60.0;
}

// utime + stime of /proc/PID[/task/TID]/stat, in seconds.
double cpu_seconds(const std::string& stat_path) {
    std::ifstream in(stat_path);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t end = text.rfind(')');
    if (end == std::string::npos) return -1;
    std::istringstream fields(text.substr(end + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14) utime = std::stoull(field);
        if (i == 15) stime = std::stoull(field);
    }
    return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

struct Share {
    double process = -1, main = -1;
};

// Waits warm_up seconds, then measures the child pid for the given seconds.
Share measure(pid_t pid, double warm_up, double seconds) {
    std::this_thread::sleep_for(std::chrono::duration<double>(warm_up));
    const std::string self = "/proc/" + std::to_string(pid) + "/stat";
    const std::string main = "/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/stat";
    const double p0 = cpu_seconds(self), m0 = cpu_seconds(main);
    const auto t0 = Clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    const double p1 = cpu_seconds(self), m1 = cpu_seconds(main);
    const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
    Share share;
    if (p0 >= 0 && p1 >= 0) share.process = (p1 - p0) / wall;
    if (m0 >= 0 && m1 >= 0) share.main = (m1 - m0) / wall;
    return share;
}

void stop(pid_t pid) {
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    int status = 0;
    ::waitpid(pid, &status, 0);
}

void report(benchmark::State& state, const Share& share, double process_goal, double main_goal) {
    if (share.process < 0) {
        state.SkipWithError("the intro ended before it was measured");
        return;
    }
    state.counters["process_share"] = share.process;
    state.counters["main_share"] = share.main;
    state.counters["process_vs_goal"] = share.process / process_goal;
    if (main_goal > 0) state.counters["main_vs_goal"] = share.main / main_goal;
}

void BM_WindowUnderXvfb(benchmark::State& state) {
    for (auto _ : state) {
        pid_t xvfb = -1;
        const std::string display = bench_xvfb::start(&xvfb);
        if (display.empty()) {
            stop(xvfb);
            return state.SkipWithError("Xvfb did not start (run scripts/deps.sh)");
        }
        const pid_t intro = ::fork();
        if (intro == 0) {
            bench_xvfb::silence();
            if (::chdir(data_dir.c_str()) != 0) ::_exit(127);
            ::setenv("DISPLAY", display.c_str(), 1);
            ::setenv("ZL_HOST", "window", 1);
            ::setenv("SDL_AUDIODRIVER", "dummy", 1);
            ::execl("./zorbalux", "zorbalux", "-m3", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        const Share share = measure(intro, 4.0, seconds_to_measure());
        stop(intro);
        stop(xvfb);
        report(state, share, 0.25, 0.10);
    }
}

void BM_TerminalHost(benchmark::State& state) {
    for (auto _ : state) {
        int master = -1;
        const pid_t intro = bench_terminal::fork_child(&master);
        if (intro < 0) return state.SkipWithError("no pseudo-terminal");
        if (intro == 0) {
            if (::chdir(data_dir.c_str()) != 0) ::_exit(127);
            ::setenv("SDL_AUDIODRIVER", "dummy", 1);
            ::execl("./zorbalux", "zorbalux", "-m3", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        std::thread reader = bench_terminal::drain(master);
        const Share share = measure(intro, 4.0, seconds_to_measure());
        stop(intro);
        reader.join();
        ::close(master);
        report(state, share, 0.10, 0);
    }
}

BENCHMARK(BM_WindowUnderXvfb)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_TerminalHost)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
