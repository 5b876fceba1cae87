// The capture engine: a service hook that takes frame n at the first service
// point where virtual time has passed n / fps (the state the monitor would
// show at that moment) and the audio of frame n once its interval is over.
#include "tools/render/capture.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "driver/intro.h"
#include "platform/cpu.h"
#include "platform/host/headless_host.h"
#include "platform/host/host.h"
#include "platform/music_kit.h"
#include "tools/render/frame_timing.h"
#include "tools/render/interrupt.h"
#include "video/display_modes.h"

namespace {

// Accumulated frame steps may stray a little from n / fps.
constexpr double time_slack = 1e-7;
constexpr uint8_t escape_make = 0x01;
constexpr uint8_t escape_break = 0x81;

struct Capture {
    bool running = false;
    CaptureSettings settings;
    CaptureSinks sinks;
    int64_t next_frame = 0;
    int64_t next_audio = 0;
    int64_t samples = 0;
    ScanoutPicture picture;
    std::vector<float> audio;
    uint32_t refreshes_seen = 0;
    // Show frames left out at the start (their sound too). Before the first
    // frame's interval has passed the music kit has played nothing, and so
    // reports order 0; after a jump to a start order the recording begins
    // with the second frame, the first that shows the start order.
    int64_t skipped = 0;
};

Capture capture;

void fail(const std::string& message) {
    capture.running = false;
    capture.sinks.fail(capture.sinks.context, message);
}

// The monitor's hook was added at start-up, before ours, so a refresh counted
// since our last call happened at this very service point, after the
// program's last store: the picture it showed is the scan-out of now, and
// scanning out again would give the same pixels.
void take_frame(bool monitor_fresh) {
    if (!monitor_fresh ||
        !headless_last_picture(&capture.picture.pixels, &capture.picture.width, &capture.picture.height))
        scanout_picture(capture.picture);
    std::string error;
    if (capture.next_frame >= capture.skipped &&
        !capture.sinks.frame(capture.sinks.context, capture.next_frame - capture.skipped, capture.picture, &error))
        fail(error);
    ++capture.next_frame;
}

void take_audio() {
    const int64_t n = capture.next_audio;
    const int64_t count = samples_of_frame(n, capture.settings.mixing_rate, capture.settings.fps);
    capture.audio.assign(static_cast<size_t>(count) * 2, 0.0f);
    // After the music kit has been shut down (the show is over) it renders
    // nothing; the buffer then stays silent, which is what was heard.
    music_kit_render(capture.audio.data(), static_cast<size_t>(count));
    ++capture.next_audio;
    if (n < capture.skipped) return;
    std::string error;
    if (capture.sinks.audio && !capture.sinks.audio(capture.sinks.context, n - capture.skipped, capture.audio.data(),
                                                    static_cast<size_t>(count), &error))
        fail(error);
    capture.samples += count;
}

void capture_hook(ServicePoint) {
    if (!capture.running) return;
    if (capture_interrupted()) fail("interrupted; nothing was written");
    const double now = host_time_seconds();
    const int fps = capture.settings.fps;
    bool moved = false;
    const uint32_t refreshes = monitor_refresh_count();
    bool monitor_fresh = refreshes != capture.refreshes_seen;
    capture.refreshes_seen = refreshes;
    while (frame_time(capture.next_frame, fps) < now - time_slack) {
        take_frame(monitor_fresh);
        moved = true;
    }
    while (capture.next_audio < capture.next_frame && frame_time(capture.next_audio + 1, fps) <= now + time_slack)
        take_audio();
    if (moved && capture.sinks.progress)
        capture.sinks.progress(capture.sinks.context, capture.next_frame - capture.skipped, now);
}

}  // namespace

void capture_before_display() {
    if (!capture.running) return;
    video.display_mode = static_cast<uint8_t>(capture.settings.display_mode);
    // The module is loaded and uploaded but not playing yet: playback will
    // begin at row 0 of the start order.
    if (capture.settings.start_order >= 0) music_kit_jump(static_cast<uint32_t>(capture.settings.start_order));
}

CaptureResult capture_run(const CaptureSettings& settings, const CaptureSinks& sinks) {
    capture.settings = settings;
    capture.sinks = sinks;
    capture.next_frame = capture.next_audio = capture.samples = 0;
    capture.refreshes_seen = monitor_refresh_count();
    capture.skipped = settings.start_order >= 0 ? 1 : 0;

    setenv("ZL_HOST", "headless", 1);
    unsetenv("ZL_KEYS");
    // Switching the machine on may already have opened a host (it asks for
    // the time): the window or the terminal where there is one. Reopened, it
    // is the headless one with its virtual time.
    host_close();
    host_open();
    headless_set_frame_step(1.0 / settings.fps);
    headless_script_key(settings.seconds, escape_make);
    headless_script_key(settings.seconds + 2.0 / settings.fps, escape_break);
    music_kit_preset.interactive = 0;
    music_kit_preset.output = KitOutput::offline;
    music_kit_preset.mixing_rate = settings.mixing_rate;
    add_service_hook(capture_hook);   // after the host's hook: sees the time it moved to

    // The intro's own modes go through its command line; the others through
    // capture_before_display, on top of the default.
    const int mode = settings.display_mode;
    const DisplayMode* entry = find_display_mode(static_cast<uint8_t>(mode));
    const bool own_mode = entry && entry->offered;
    std::string mode_arg = "-m" + std::to_string(own_mode ? mode : 3);
    std::vector<std::string> args = {"zorbalux", mode_arg};
    if (settings.invert) args.push_back("-r");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    capture.running = true;
    display_mode_override = capture_before_display;
    CaptureResult result;
    result.status = intro_main(static_cast<int>(args.size()), argv.data());
    display_mode_override = nullptr;
    capture.running = false;
    // The audio of the frames whose interval was still running at the end.
    while (capture.next_audio < capture.next_frame) take_audio();
    result.frames = capture.next_frame - std::min(capture.next_frame, capture.skipped);
    result.samples = capture.samples;
    result.seconds = host_time_seconds();
    if (sinks.progress) sinks.progress(sinks.context, result.frames, result.seconds);
    return result;
}
