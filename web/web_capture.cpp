// The page's deterministic mode on the capture engine of zorbalux-render.
#include "web/web_capture.h"

#include <emscripten.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/scene_passes.h"
#include "framework/music_clock.h"
#include "machine/machine.h"
#include "tools/render/capture.h"

namespace {

// The browser gets a turn after this many passes, so the page stays alive.
constexpr int64_t frames_per_turn = 35;

// Progress of the one capture, shared by the callbacks, which ignore their context pointer. wanted
// is strictly ascending and next is the index of the first frame not yet delivered or passed.
struct WebCapture {
    std::vector<int64_t> wanted;
    size_t next = 0;
    double escape_frame = 0.0;
    scene_passes::Totals timing;   // time per pass by scene, the browser's turns left out
};

WebCapture web_capture;

// HEAPU32 counts 32-bit words, hence the shift: address 0x1000 is index 0x400. slice copies the
// pixels, so the page's array stays valid when the picture buffer is reused.
EM_JS(void, page_frame, (int n, const void* pixels, int width, int height), {
    Module.zlPage.frame(n, HEAPU32.slice(pixels >> 2, (pixels >> 2) + width * height), width, height);
});
EM_JS(void, page_timing, (const char* json), { Module.zlPage.timing = JSON.parse(UTF8ToString(json)); });
// A null error reaches the page as an empty string.
EM_JS(void, page_capture_done, (const char* error), {
    Module.zlPage.captureDone(error ? UTF8ToString(error) : "");
});

void report_timing() {
    std::string json = "{";
    for (int s = 0; s < scene_passes::scene_count; ++s) {
        const auto& t = web_capture.timing;
        // A scene without passes is left out, which also avoids dividing by zero. The others give
        // mean microseconds: 0.5 seconds over 100 passes is 5000.
        if (t.passes[s] == 0) continue;
        if (json.size() > 1) json += ",";
        json += std::string("\"") + scene_passes::scene_names[s] + "_us\":" +
                std::to_string(1e6 * t.seconds[s] / static_cast<double>(t.passes[s]));
    }
    page_timing((json + "}").c_str());
}

// Called with each picture; returning false asks the engine to stop.
bool take(void*, int64_t n, ScanoutPicture& picture, std::string*) {
    double paused = 0.0;
    if (n % frames_per_turn == 0) {
        const double before = emscripten_get_now();
        emscripten_sleep(0);
        // The time given to the browser is measured in milliseconds and passed on in seconds, so
        // that it can be kept out of the pass times.
        paused = (emscripten_get_now() - before) / 1000.0;
    }
    web_capture.timing.pass_ended(emscripten_get_now() / 1000.0, paused, music_order, n >= web_capture.escape_frame);
    // Drops wanted frames that n has already gone past. With 10 and 20 wanted and n = 11, next
    // moves on to 20; otherwise it would wait for 10 forever.
    while (web_capture.next < web_capture.wanted.size() && web_capture.wanted[web_capture.next] < n)
        ++web_capture.next;
    if (web_capture.next < web_capture.wanted.size() && web_capture.wanted[web_capture.next] == n) {
        page_frame(static_cast<int>(n), picture.pixels.data(), picture.width, picture.height);
        ++web_capture.next;
    }
    // All taken: the capture ends here (with none asked, it runs to the end).
    return web_capture.wanted.empty() || web_capture.next < web_capture.wanted.size();
}

[[noreturn]] void finish(void*, const std::string&) {
    // Both reports must come before std::exit, which does not return.
    report_timing();
    page_capture_done(nullptr);
    std::exit(0);
}

int usage() {
    page_capture_done("usage: --capture MODE INVERT FPS SECONDS START FRAME...");
    return 2;
}

}  // namespace

int web_capture_main(int argc, char** argv) {
    // The program name and five settings are required; the frame numbers are optional.
    if (argc < 6) return usage();
    CaptureSettings settings;
    settings.display_mode = std::atoi(argv[1]);
    settings.invert = std::atoi(argv[2]) != 0;
    settings.fps = std::atoi(argv[3]);
    settings.seconds = std::atof(argv[4]);
    settings.start = std::atof(argv[5]);
    // atoi turns text that is no number into 0, which the fps test rejects. The negated
    // comparisons also reject a NaN from atof, which a plain "less than 0" would let through.
    if (settings.display_mode < 0 || settings.display_mode > 8 || settings.fps < 1 || settings.fps > 1000 ||
        !(settings.seconds >= 0.0) || !(settings.start >= 0.0))
        return usage();
    for (int i = 6; i < argc; ++i) {
        char* end = nullptr;
        long long n = std::strtoll(argv[i], &end, 10);
        // Refuses trailing characters such as "12x" and any number not above the one before,
        // because take walks the list forward only.
        if (!end || *end || n < 0 || (!web_capture.wanted.empty() && n <= web_capture.wanted.back()))
            return usage();
        web_capture.wanted.push_back(n);
    }
    machine_power_on();
    CaptureSinks sinks;
    sinks.frame = take;
    sinks.fail = finish;
    // Seconds become a frame number: 2.5 seconds at 30 fps is 75.
    web_capture.escape_frame = settings.seconds * settings.fps;
    CaptureResult result = capture_run(settings, sinks);
    report_timing();
    page_capture_done(web_capture.next < web_capture.wanted.size() ? "the show ended before every asked frame"
                                                                   : nullptr);
    return result.status;
}
