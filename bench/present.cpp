// present_frame per display mode for a 320 x 200 frame, without and with one
// blur pass, the monitor's scan-out of mode 3 and the two blur kernels alone,
// each as a ratio to a memcpy of 128000 bytes measured in the same run.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench/bench_main.h"
#include "bench/bench_support.h"
#include "machine/scanout.h"
#include "raster/geometry.h"
#include "raster/kernels.h"
#include "video/display_modes.h"
#include "video/present.h"

namespace {

using namespace bench_support;

void quiet_machine() {
    static bool done = [] {
        start_still_framework();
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
    set_frame_mode(mode);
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

ZL_BENCH_MAIN()
