// One pass of the show (the scene drawn, presented in mode 3 and scanned
// out) scene by scene, on the capture engine at 70 frames a second: the
// native side of the web build's frame benchmark (bench/web_frame.mjs runs
// both and reports their ratio). Counters: microseconds per pass by scene.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/quiet_capture.h"
#include "bench/scene_passes.h"
#include "framework/music_clock.h"

namespace {

scene_passes::Totals totals;
constexpr int fps = 70;

double now_seconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

bool take_frame(void*, int64_t n, ScanoutPicture&, std::string*) {
    totals.pass_ended(now_seconds(), 0.0, music_order, n >= scene_passes::escape_seconds * fps);
    return true;
}

void BM_ScenePasses(benchmark::State& state) {
    const std::string data = std::string(ZL_BINARY_DIR) + "/data";
    if (chdir(data.c_str()) != 0) {
        state.SkipWithError("the default content is not built");
        return;
    }
    // The show's state is program-wide: one capture per process.
    for (auto _ : state) {
        CaptureSettings settings;
        settings.display_mode = 3;
        settings.fps = fps;
        settings.seconds = scene_passes::escape_seconds;
        CaptureSinks sinks;
        sinks.frame = take_frame;
        const double start = now_seconds();
        capture_run_quietly(settings, sinks);
        state.SetIterationTime(now_seconds() - start);
    }
    for (int s = 0; s < scene_passes::scene_count; ++s)
        if (totals.passes[s] > 0)
            state.counters[std::string(scene_passes::scene_names[s]) + "_us"] =
                1e6 * totals.seconds[s] / static_cast<double>(totals.passes[s]);
}
BENCHMARK(BM_ScenePasses)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
