// Shared by the frame benchmarks: the memcpy baseline of one 320 x 200
// RGB565 frame run interleaved with the measured operation, and the headless
// machine they measure on.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "framework/framework.h"
#include "host/headless_host.h"
#include "host/host.h"
#include "machine/machine.h"
#include "machine/scanout.h"
#include "raster/geometry.h"
#include "video/display_modes.h"

namespace bench_support {

constexpr size_t frame_bytes = 128000;

using Clock = std::chrono::steady_clock;

// The baseline runs interleaved with the measured operation, one memcpy of a
// frame per iteration, so that both see the same machine load.
struct Baseline {
    std::vector<uint8_t> from = std::vector<uint8_t>(frame_bytes, 1);
    std::vector<uint8_t> to = std::vector<uint8_t>(frame_bytes, 2);
    double measured_ns = 0;
    double baseline_ns = 0;

    template <typename Operation>
    void iteration(Operation&& operation) {
        auto t0 = Clock::now();
        operation();
        benchmark::ClobberMemory();
        auto t1 = Clock::now();
        std::memcpy(to.data(), from.data(), frame_bytes);
        benchmark::ClobberMemory();
        auto t2 = Clock::now();
        measured_ns += std::chrono::duration<double, std::nano>(t1 - t0).count();
        baseline_ns += std::chrono::duration<double, std::nano>(t2 - t1).count();
    }

    void report(benchmark::State& state) const {
        const double n = static_cast<double>(state.iterations());
        state.counters["ns_per_call"] = measured_ns / n;
        state.counters["memcpy_ns"] = baseline_ns / n;
        state.counters["ratio_to_memcpy"] = measured_ns / baseline_ns;
    }
};

// The baseline against itself: a check that the ratio reads 1.
inline void BM_memcpy_frame(benchmark::State& state) {
    std::vector<uint8_t> a(frame_bytes, 1), b(frame_bytes, 2);
    Baseline baseline;
    for (auto _ : state) baseline.iteration([&] { std::memcpy(b.data(), a.data(), frame_bytes); });
    baseline.report(state);
}

// The headless host with virtual time standing still, so the monitor does
// not refresh inside a measurement; no keyboard handler, no timer. Settings
// of framework_config made before the call are kept.
inline void start_still_framework() {
    machine_power_on();
    setenv("ZL_HOST", "headless", 1);
    host_open();
    headless_set_frame_step(0.0);
    headless_set_wait_step(0.0);
    framework_config.keyboard_mode = 0;
    framework_config.use_timer = 0;
    framework_init();
}

// A fresh stand-in card in `mode` at 320 x 200, 16 bits; a mode that cannot
// be set stops the benchmark program with its reason.
inline void set_frame_mode(uint8_t mode) {
    restore_display();
    video_hardware_reset();
    video = VideoState{};
    set_geometry(320, 200, 16);
    video.display_mode = mode;
    if (const char* failure = set_display_mode()) {
        std::fputs(failure, stderr);
        std::abort();
    }
}

}  // namespace bench_support
