// The page's deterministic mode on the capture engine of zorbalux-render.
#include "web/web_capture.h"

#include <emscripten.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/machine.h"
#include "tools/render/capture.h"

namespace {

// The browser gets a turn after this many passes, so the page stays alive.
constexpr int64_t frames_per_turn = 35;

struct WebCapture {
    std::vector<int64_t> wanted;
    size_t next = 0;
};

WebCapture web_capture;

EM_JS(void, page_frame, (int n, const void* pixels, int width, int height), {
    Module.zlPage.frame(n, HEAPU32.slice(pixels >> 2, (pixels >> 2) + width * height), width, height);
});
EM_JS(void, page_capture_done, (const char* error), {
    Module.zlPage.captureDone(error ? UTF8ToString(error) : "");
});

bool take(void*, int64_t n, const ScanoutPicture& picture, std::string*) {
    if (n % frames_per_turn == 0) emscripten_sleep(0);
    while (web_capture.next < web_capture.wanted.size() && web_capture.wanted[web_capture.next] < n)
        ++web_capture.next;
    if (web_capture.next < web_capture.wanted.size() && web_capture.wanted[web_capture.next] == n) {
        page_frame(static_cast<int>(n), picture.pixels.data(), picture.width, picture.height);
        ++web_capture.next;
    }
    return web_capture.next < web_capture.wanted.size();   // all taken: the capture ends here
}

[[noreturn]] void finish(void*, const std::string&) {
    page_capture_done(nullptr);
    std::exit(0);
}

int usage() {
    page_capture_done("usage: --capture MODE INVERT FPS SECONDS START_ORDER FRAME...");
    return 2;
}

}  // namespace

int web_capture_main(int argc, char** argv) {
    if (argc < 7) return usage();
    CaptureSettings settings;
    settings.display_mode = std::atoi(argv[1]);
    settings.invert = std::atoi(argv[2]) != 0;
    settings.fps = std::atoi(argv[3]);
    settings.seconds = std::atof(argv[4]);
    settings.start_order = std::atoi(argv[5]);
    if (settings.display_mode < 0 || settings.display_mode > 8 || settings.fps < 1 || settings.fps > 1000 ||
        !(settings.seconds >= 0.0) || settings.start_order < -1)
        return usage();
    for (int i = 6; i < argc; ++i) {
        char* end = nullptr;
        long long n = std::strtoll(argv[i], &end, 10);
        if (!end || *end || n < 0 || (!web_capture.wanted.empty() && n <= web_capture.wanted.back()))
            return usage();
        web_capture.wanted.push_back(n);
    }
    // Headless from the first moment: switching the machine on already asks
    // for the time.
    setenv("ZL_HOST", "headless", 1);
    machine_power_on();
    CaptureSinks sinks;
    sinks.frame = take;
    sinks.fail = finish;
    CaptureResult result = capture_run(settings, sinks);
    page_capture_done(web_capture.next < web_capture.wanted.size() ? "the show ended before every asked frame"
                                                                   : nullptr);
    return result.status;
}
