// The capture engine against real time: the first 12 orders of the show in
// display mode 3 at 70 frames a second, every frame scanned out and its
// audio rendered, the outputs reduced to a checksum. The figure is the
// capture's own length over the time it took (speed against real time).
#include <benchmark/benchmark.h>
#include <libopenmpt/libopenmpt.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/render/capture.h"

namespace {

uint64_t checksum = 0;

bool keep_frame(void*, int64_t, ScanoutPicture& picture, std::string*) {
    for (size_t i = 0; i < picture.pixels.size(); i += 61) checksum = checksum * 31 + picture.pixels[i];
    return true;
}

bool keep_audio(void*, int64_t, const float* stereo, size_t count, std::string*) {
    for (size_t i = 0; i < count * 2; i += 7) checksum += static_cast<uint64_t>(stereo[i] * 1e6f);
    return true;
}

[[noreturn]] void fail(void*, const std::string& message) {
    std::fprintf(stderr, "capture failed: %s\n", message.c_str());
    std::exit(1);
}

// Seconds from the start of the module to row 0 of an order.
double seconds_to_order(const std::string& path, int order) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    openmpt_module* module = openmpt_module_create_from_memory2(bytes.data(), bytes.size(), openmpt_log_func_silent,
                                                                nullptr, openmpt_error_func_ignore, nullptr,
                                                                nullptr, nullptr, nullptr);
    if (!module) return 0.0;
    double seconds = openmpt_module_set_position_order_row(module, order, 0);
    openmpt_module_destroy(module);
    return seconds;
}

void BM_CaptureFirstTwelveOrders(benchmark::State& state) {
    const std::string data = std::string(ZL_BINARY_DIR) + "/data";
    if (chdir(data.c_str()) != 0) {
        state.SkipWithError("the default content is not built");
        return;
    }
    const double length = seconds_to_order("zorbalux.xm", 12);
    if (!(length > 0.0)) {
        state.SkipWithError("zorbalux.xm could not be read");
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
        settings.fps = 70;
        settings.seconds = length;
        CaptureSinks sinks;
        sinks.frame = keep_frame;
        sinks.audio = keep_audio;
        sinks.fail = fail;
        const auto start = std::chrono::steady_clock::now();
        CaptureResult result = capture_run(settings, sinks);
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::fflush(stdout);
        dup2(saved, 1);
        close(saved);
        std::fclose(sink);
        state.SetIterationTime(wall);
        const double captured = static_cast<double>(result.frames) / settings.fps;
        state.counters["show_seconds"] = captured;
        state.counters["wall_seconds"] = wall;
        state.counters["frames"] = static_cast<double>(result.frames);
        state.counters["x_real_time"] = captured / wall;
        benchmark::DoNotOptimize(checksum);
    }
}
BENCHMARK(BM_CaptureFirstTwelveOrders)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
