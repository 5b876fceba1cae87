// present_frame per display mode for a 320 x 200 frame, without and with one
// blur pass, and the monitor's scan-out of mode 3, each as a ratio to a
// memcpy of 128000 bytes measured in the same run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "driver/framework.h"
#include "platform/host/headless_host.h"
#include "platform/host/host.h"
#include "platform/scanout.h"
#include "video/display_modes.h"
#include "video/geometry.h"
#include "video/present.h"

namespace {

constexpr size_t frame_bytes = 128000;

using Clock = std::chrono::steady_clock;

// Best-of-several time of one memcpy of a frame, in nanoseconds.
double memcpy_ns() {
    static double ns = [] {
        std::vector<uint8_t> a(frame_bytes, 1), b(frame_bytes, 2);
        double best = 1e30;
        for (int rep = 0; rep < 30; ++rep) {
            const int n = 200;
            auto t0 = Clock::now();
            for (int i = 0; i < n; ++i) {
                std::memcpy(b.data(), a.data(), frame_bytes);
                benchmark::ClobberMemory();
            }
            double t = std::chrono::duration<double, std::nano>(Clock::now() - t0).count() / n;
            best = std::min(best, t);
        }
        return best;
    }();
    return ns;
}

void quiet_machine() {
    static bool done = [] {
        setenv("ZL_HOST", "headless", 1);
        host_open();
        // Virtual time stands still, so the monitor does not refresh inside
        // the presentation benchmarks.
        headless_set_frame_step(0.0);
        headless_set_wait_step(0.0);
        framework_config.keyboard_mode = 0;
        framework_config.use_timer = 0;
        framework_init();
        return true;
    }();
    (void)done;
}

std::vector<uint16_t> busy_frame() {
    std::vector<uint16_t> frame(frame_bytes / 2);
    for (size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<uint16_t>(i * 2654435761u >> 13);
    return frame;
}

void set_mode(uint8_t mode) {
    quiet_machine();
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

void report_ratio(benchmark::State& state, double total_ns, int64_t count) {
    double per = total_ns / static_cast<double>(count);
    state.counters["ratio_to_memcpy"] = per / memcpy_ns();
    state.counters["memcpy_ns"] = memcpy_ns();
}

void BM_memcpy_frame(benchmark::State& state) {
    std::vector<uint8_t> a(frame_bytes, 1), b(frame_bytes, 2);
    auto t0 = Clock::now();
    int64_t n = 0;
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), frame_bytes);
        benchmark::ClobberMemory();
        ++n;
    }
    report_ratio(state, std::chrono::duration<double, std::nano>(Clock::now() - t0).count(), n);
    state.SetBytesProcessed(static_cast<int64_t>(n * frame_bytes));
}

void BM_present(benchmark::State& state) {
    const uint8_t mode = static_cast<uint8_t>(state.range(0));
    const int blur = static_cast<int>(state.range(1));
    set_mode(mode);
    std::vector<uint16_t> frame = busy_frame();
    video.blur_passes = blur;
    present_frame(frame.data());   // history started; later frames blur against it
    auto t0 = Clock::now();
    int64_t n = 0;
    for (auto _ : state) {
        present_frame(frame.data());
        benchmark::ClobberMemory();
        ++n;
    }
    report_ratio(state, std::chrono::duration<double, std::nano>(Clock::now() - t0).count(), n);
    restore_display();
}

void BM_scanout_mode3(benchmark::State& state) {
    set_mode(3);
    std::vector<uint16_t> frame = busy_frame();
    present_frame(frame.data());
    ScanoutPicture picture;
    scanout_picture(picture);
    auto t0 = Clock::now();
    int64_t n = 0;
    for (auto _ : state) {
        scanout_picture(picture);
        benchmark::DoNotOptimize(picture.pixels.data());
        ++n;
    }
    report_ratio(state, std::chrono::duration<double, std::nano>(Clock::now() - t0).count(), n);
    restore_display();
}

}  // namespace

BENCHMARK(BM_memcpy_frame);
BENCHMARK(BM_present)
    ->ArgNames({"mode", "blur"})
    ->ArgsProduct({{0, 1, 2, 3, 4, 5, 6, 7, 8}, {0, 1}});
BENCHMARK(BM_scanout_mode3);

BENCHMARK_MAIN();
