// The capture engine. The show runs as it does live: one pass per refresh of
// the monitor on virtual time. A service hook takes output frame n at the
// first service point where virtual time has passed n / fps (the picture the
// monitor shows at that moment), and hands over its sound, the samples from
// n / fps to (n + 1) / fps, once they have been played. The sound is drawn
// from the music kit one refresh interval at a time whatever the output
// rate, so the show, its sound and its timing are the same at every rate.
// A capture from a later moment runs the same passes from power-on and only
// leaves out the frames and the sound before its first frame: frames before
// it are never scanned out, their sound is drawn (the music's own state
// moves on with it) and dropped.
#include "tools/render/capture.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "driver/intro.h"
#include "machine/cpu.h"
#include "host/headless_host.h"
#include "host/host.h"
#include "sound/music_kit.h"
#include "tools/render/frame_timing.h"
#include "tools/render/interrupt.h"
#include "video/display_modes.h"

namespace {

// Accumulated time steps may stray a little from the exact moments.
constexpr double time_slack = 1e-7;
constexpr uint8_t escape_make = 0x01;
constexpr uint8_t escape_break = 0x81;

// Refreshes of the monitor per second: the show makes one pass per refresh.
const int64_t refresh_rate = std::lround(1.0 / monitor_refresh_interval);

struct Capture {
    bool running = false;
    bool hook_added = false;   // once per process: a second capture reuses it
    CaptureSettings settings;
    CaptureSinks sinks;
    // Frames are counted as in the whole show: the recording begins with
    // first_frame, the frame of the start moment.
    int64_t first_frame = 0;
    // Frames before this one are passed over too (a skip during the run);
    // stopped: nothing more is taken or handed over.
    int64_t skip_to = 0;
    bool stopped = false;
    int64_t next_frame = 0;   // frames taken (or passed over before the first)
    int64_t next_audio = 0;   // frames whose sound was handed over (or dropped)
    int64_t samples = 0;
    ScanoutPicture picture;
    // Sound drawn from the music kit, one refresh interval at a time:
    // intervals drawn so far, and the samples not yet handed over, which
    // begin at sample frame sound_first of the stream.
    int64_t intervals = 0;
    std::vector<float> sound;
    int64_t sound_first = 0;
};

Capture capture;

int64_t sound_drawn() { return capture.sound_first + static_cast<int64_t>(capture.sound.size() / 2); }

// Where frame n's sound begins, in sample frames of the stream.
int64_t frame_sound_start(int64_t n) {
    return samples_before_frame(n, capture.settings.mixing_rate, capture.settings.fps);
}

// Frame n is the screen at n / fps seconds.
double frame_moment(int64_t n) { return frame_time(n, capture.settings.fps); }

void fail(const std::string& message) {
    capture.running = false;
    capture.sinks.fail(capture.sinks.context, message);
}

// Whether frame n is recorded (or passed over unseen).
bool recorded(int64_t n) { return !capture.stopped && n >= capture.first_frame && n >= capture.skip_to; }

// The program's last store came before this service point, so a scan-out
// now is the picture the monitor shows at this moment.
void take_frame() {
    if (recorded(capture.next_frame)) {
        scanout_picture(capture.picture);
        std::string error;
        if (!capture.sinks.frame(capture.sinks.context, capture.next_frame - capture.first_frame, capture.picture,
                                 &error))
            fail(error);
    }
    ++capture.next_frame;
}

// The sound of the next refresh interval. After the music kit has been shut
// down (the show is over) it renders nothing; the interval then stays
// silent, which is what was heard.
void draw_interval() {
    const int64_t count = samples_of_frame(capture.intervals, capture.settings.mixing_rate, refresh_rate);
    const size_t old = capture.sound.size();
    capture.sound.resize(old + static_cast<size_t>(count) * 2, 0.0f);
    music_kit_render(capture.sound.data() + old, static_cast<size_t>(count));
    ++capture.intervals;
}

// Hands over the sound of every taken frame whose samples have been drawn.
void hand_over_sound() {
    while (capture.next_audio < capture.next_frame) {
        const int64_t start = frame_sound_start(capture.next_audio);
        const int64_t end = frame_sound_start(capture.next_audio + 1);
        if (end > sound_drawn()) break;
        const size_t at = static_cast<size_t>(start - capture.sound_first) * 2;
        const size_t count = static_cast<size_t>(end - start);
        std::string error;
        if (recorded(capture.next_audio)) {
            if (capture.sinks.audio && !capture.sinks.audio(capture.sinks.context,
                                                            capture.next_audio - capture.first_frame,
                                                            capture.sound.data() + at, count, &error))
                fail(error);
            capture.samples += static_cast<int64_t>(count);
        }
        ++capture.next_audio;
    }
    // Drop what is behind the next frame's start (handed over, or before the first frame).
    const int64_t keep_from = std::min(frame_sound_start(capture.next_audio), sound_drawn());
    if (keep_from > capture.sound_first) {
        capture.sound.erase(capture.sound.begin(),
                            capture.sound.begin() + static_cast<ptrdiff_t>(keep_from - capture.sound_first) * 2);
        capture.sound_first = keep_from;
    }
}

void capture_hook(ServicePoint) {
    if (!capture.running) return;
    if (capture_interrupted()) fail("interrupted; nothing was written");
    const double now = host_time_seconds();
    bool moved = false;
    while (frame_moment(capture.next_frame) < now - time_slack) {
        take_frame();
        moved = true;
    }
    while (frame_time(capture.intervals + 1, refresh_rate) <= now + time_slack) draw_interval();
    hand_over_sound();
    if (moved && capture.sinks.progress)
        capture.sinks.progress(capture.sinks.context, std::max<int64_t>(0, capture.next_frame - capture.first_frame),
                               std::max(0.0, now - capture.settings.start));
}

}  // namespace

void capture_before_display() {
    if (!capture.running) return;
    video.display_mode = static_cast<uint8_t>(capture.settings.display_mode);
}

void capture_skip_to(double moment) {
    const int64_t frame = std::llround(moment * capture.settings.fps);
    capture.skip_to = std::max(capture.skip_to, frame);
}

void capture_stop() {
    if (!capture.running || capture.stopped) return;
    capture.stopped = true;
    const double now = host_time_seconds();
    headless_script_key(now, escape_make);
    headless_script_key(now + 2 * monitor_refresh_interval, escape_break);
}

int64_t capture_first_frame() { return capture.first_frame; }

CaptureResult capture_run(const CaptureSettings& settings, const CaptureSinks& sinks) {
    capture.settings = settings;
    capture.sinks = sinks;
    capture.first_frame = capture.skip_to = std::llround(settings.start * settings.fps);
    capture.stopped = false;
    capture.next_frame = capture.next_audio = capture.samples = 0;
    capture.intervals = 0;
    capture.sound.clear();
    capture.sound_first = 0;

    setenv("ZL_HOST", "headless", 1);
    unsetenv("ZL_KEYS");
    // A host opened before the capture (by whatever asked for it first: the
    // window or the terminal where there is one) is reopened as the headless
    // one with its virtual time.
    host_close();
    host_open();
    headless_set_frame_step(monitor_refresh_interval);
    headless_keep_pictures(false);
    // The capture scans out for itself, and only the frames it takes: the
    // monitor's own refreshes (every one before the start too) are held back.
    monitor_hold(true);
    // Escape falls on the first pass at or after the moment asked for, and
    // is let go two passes later.
    const double escape = settings.start + settings.seconds;
    headless_script_key(escape - time_slack, escape_make);
    headless_script_key(escape + 2 * monitor_refresh_interval, escape_break);
    music_kit_preset.interactive = 0;
    music_kit_preset.output = KitOutput::offline;
    music_kit_preset.mixing_rate = settings.mixing_rate;
    if (!capture.hook_added) add_service_hook(capture_hook);   // after the host's hook: sees the time it moved to
    capture.hook_added = true;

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
    monitor_hold(false);
    capture.running = false;
    // The sound of the frames whose interval was still running at the end.
    while (sound_drawn() < frame_sound_start(capture.next_frame)) draw_interval();
    hand_over_sound();
    result.frames = std::max<int64_t>(0, capture.next_frame - capture.first_frame);
    result.samples = capture.samples;
    result.seconds = host_time_seconds();
    if (sinks.progress) sinks.progress(sinks.context, result.frames, result.seconds);
    return result;
}
