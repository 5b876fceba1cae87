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

#include "bench/scene_passes.h"
#include "framework/music_clock.h"
#include "tools/render/capture.h"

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

[[noreturn]] void fail(void*, const std::string& message) {
    std::fprintf(stderr, "capture failed: %s\n", message.c_str());
    std::exit(1);
}

void BM_ScenePasses(benchmark::State& state) {
    const std::string data = std::string(ZL_BINARY_DIR) + "/data";
    if (chdir(data.c_str()) != 0) {
        state.SkipWithError("the default content is not built");
        return;
    }
    // The show's state is program-wide: one capture per process.
    for (auto _ : state) {
        std::fflush(stdout);
        int saved = dup(1);
        FILE* sink = std::fopen("/dev/null", "w");
        dup2(fileno(sink), 1);
        CaptureSettings settings;
        settings.display_mode = 3;
        settings.fps = fps;
        settings.seconds = scene_passes::escape_seconds;
        CaptureSinks sinks;
        sinks.frame = take_frame;
        sinks.fail = fail;
        const double start = now_seconds();
        capture_run(settings, sinks);
        state.SetIterationTime(now_seconds() - start);
        std::fflush(stdout);
        dup2(saved, 1);
        close(saved);
        std::fclose(sink);
    }
    for (int s = 0; s < scene_passes::scene_count; ++s)
        if (totals.passes[s] > 0)
            state.counters[std::string(scene_passes::scene_names[s]) + "_us"] =
                1e6 * totals.seconds[s] / static_cast<double>(totals.passes[s]);
}
BENCHMARK(BM_ScenePasses)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
