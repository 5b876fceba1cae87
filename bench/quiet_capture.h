// The capture engine as the benchmarks run it: the intro's console lines go
// to /dev/null for the length of the run, and a failing sink ends the
// benchmark with its message.
#pragma once
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/quiet_stdout.h"
#include "tools/render/capture.h"

[[noreturn]] inline void bench_capture_failed(void*, const std::string& message) {
    std::fprintf(stderr, "capture failed: %s\n", message.c_str());
    std::exit(1);
}

inline CaptureResult capture_run_quietly(const CaptureSettings& settings, CaptureSinks sinks) {
    sinks.fail = bench_capture_failed;
    return quietly([&] { return capture_run(settings, sinks); });
}
