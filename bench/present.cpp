// present_frame per display mode for a 320 x 200 frame, without and with one
// blur pass, the monitor's scan-out of mode 3 and the two blur kernels alone,
// each as a ratio to a memcpy of 128000 bytes measured in the same run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "driver/framework.h"
#include "platform/host/headless_host.h"
#include "platform/host/host.h"
#include "platform/scanout.h"
#include "raster/kernels.h"
#include "video/display_modes.h"
#include "video/geometry.h"
#include "video/present.h"

namespace {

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

void BM_memcpy_frame(benchmark::State& state) {
    std::vector<uint8_t> a(frame_bytes, 1), b(frame_bytes, 2);
    Baseline baseline;
    for (auto _ : state) baseline.iteration([&] { std::memcpy(b.data(), a.data(), frame_bytes); });
    baseline.report(state);
}

void BM_present(benchmark::State& state) {
    const uint8_t mode = static_cast<uint8_t>(state.range(0));
    set_mode(mode);
    std::vector<uint16_t> frame = busy_frame();
    video.blur_passes = static_cast<int32_t>(state.range(1));
    present_frame(frame.data());   // history started; later frames blur against it
    Baseline baseline;
    for (auto _ : state) baseline.iteration([&] { present_frame(frame.data()); });
    baseline.report(state);
    restore_display();
}

void BM_scanout_mode3(benchmark::State& state) {
    set_mode(3);
    std::vector<uint16_t> frame = busy_frame();
    present_frame(frame.data());
    ScanoutPicture picture;
    scanout_picture(picture);
    Baseline baseline;
    for (auto _ : state) baseline.iteration([&] {
        scanout_picture(picture);
        benchmark::DoNotOptimize(picture.pixels.data());
    });
    baseline.report(state);
    restore_display();
}

// The blur kernels present_frame calls, alone over a frame, on the buffers
// it uses (frame, history, screen): the floor of the blurred modes.
void BM_blur_kernel(benchmark::State& state) {
    const bool dual = state.range(0) != 0;
    set_mode(0);
    std::vector<uint16_t> frame = busy_frame();
    auto* screen = reinterpret_cast<uint16_t*>(video.display_memory);
    Baseline baseline;
    for (auto _ : state) baseline.iteration([&] {
        if (dual)
            average_565_dual(frame.data(), video.dbuf, screen, video.dbuf, geometry.pixel_count);
        else
            average_565(frame.data(), video.dbuf, video.dbuf, geometry.pixel_count);
    });
    baseline.report(state);
    restore_display();
}

}  // namespace

BENCHMARK(BM_memcpy_frame);
BENCHMARK(BM_present)
    ->ArgNames({"mode", "blur"})
    ->ArgsProduct({{0, 1, 2, 3, 4, 5, 6, 7, 8}, {0, 1}});
BENCHMARK(BM_scanout_mode3);
BENCHMARK(BM_blur_kernel)->ArgName("dual")->Arg(0)->Arg(1);

BENCHMARK_MAIN();
