// The capture engine as the benchmarks run it: the intro's console lines go
// to /dev/null for the length of the run, and a failing sink ends the
// benchmark with its message.
#pragma once
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tools/render/capture.h"

[[noreturn]] inline void bench_capture_failed(void*, const std::string& message) {
    std::fprintf(stderr, "capture failed: %s\n", message.c_str());
    std::exit(1);
}

inline CaptureResult capture_run_quietly(const CaptureSettings& settings, CaptureSinks sinks) {
    sinks.fail = bench_capture_failed;
    std::fflush(stdout);
    const int saved = dup(1);
    FILE* sink = std::fopen("/dev/null", "w");
    if (sink != nullptr) dup2(fileno(sink), 1);
    CaptureResult result = capture_run(settings, sinks);
    std::fflush(stdout);
    if (saved >= 0) {
        dup2(saved, 1);
        close(saved);
    }
    if (sink != nullptr) std::fclose(sink);
    return result;
}
