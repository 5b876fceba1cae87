// PulseAudio output: a threaded main loop, one context and one playback
// stream of float stereo frames. The stream asks for timing interpolation and
// automatic timing updates, so that the latency read at any instant follows
// the server's own account of what is queued and what the sink holds.
#include "sound/music_kit_pulse.h"

#include <pulse/pulseaudio.h>

#include "sound/audio_priority.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace {

// Each wait gets this allowance afresh: opening a named device may wait for the context, the sink
// listing and the stream, so with the first timing report it can block for about 6.5 s.
constexpr pa_usec_t connect_timeout_usec = 2000000;   // a server that does not answer
// Running out here is no failure: the stream opens all the same, with its latency not yet known.
constexpr pa_usec_t first_timing_usec = 500000;

// Shared by the loop's thread, where the callbacks run with the loop's lock held, and by the
// callers below, who take that lock. The failure flag and its reason stand apart, so they can be
// read without it.
struct Pulse {
    pa_threaded_mainloop* loop = nullptr;
    pa_context* context = nullptr;
    pa_stream* stream = nullptr;
    PulseFill fill = nullptr;
    int32_t rate = 44100;
    int64_t written = 0;          // frames; changed only on the loop thread
    bool timed_out = false;
    std::vector<std::string> sinks;   // name and description pairs from a listing
    bool listing_done = false;
    bool ready = false;           // the stream has played; a failure from here on is a loss
    bool closing = false;         // our own tear-down: not a failure
    std::atomic<bool> failed{false};
    std::mutex reason_lock;
    std::string reason;
};

Pulse pulse;

constexpr size_t frame_bytes = 2 * sizeof(float);

// Wakes wait_for, which sleeps until signalled and then looks at its conditions again; every
// callback that can change one of them must end here.
void signal_loop() { pa_threaded_mainloop_signal(pulse.loop, 0); }

// A context or stream that goes bad after the stream was ready: the server
// died, or it dropped the stream (its sink went away).
void note_failure(const char* reason) {
    // Failures before ready are reported by connect_stream's return value instead, and only the
    // first loss is kept, so later state changes don't overwrite its reason.
    if (!pulse.ready || pulse.closing || pulse.failed.load()) return;
    {
        std::lock_guard<std::mutex> guard(pulse.reason_lock);
        pulse.reason = reason;
    }
    // Set after the reason is stored, so a reader that sees the flag finds the text in place.
    pulse.failed = true;
}

void on_context_state(pa_context* context, void*) {
    if (!PA_CONTEXT_IS_GOOD(pa_context_get_state(context))) note_failure(pa_strerror(pa_context_errno(context)));
    signal_loop();
}
void on_stream_state(pa_stream* stream, void*) {
    if (!PA_STREAM_IS_GOOD(pa_stream_get_state(stream)))
        note_failure(pulse.context ? pa_strerror(pa_context_errno(pulse.context)) : "stream ended");
    signal_loop();
}
void on_latency_update(pa_stream*, void*) { signal_loop(); }

void on_timeout(pa_mainloop_api*, pa_time_event*, const struct timeval*, void*) {
    pulse.timed_out = true;
    signal_loop();
}

void on_sink(pa_context*, const pa_sink_info* info, int eol, void*) {
    // eol is also non-zero when the listing fails, so an error ends the wait too, with whatever
    // sinks came before it.
    if (eol) {
        pulse.listing_done = true;
        signal_loop();
        return;
    }
    // Both entries are pushed even when one is missing, because find_sink steps through the list
    // in twos.
    pulse.sinks.emplace_back(info->name ? info->name : "");
    pulse.sinks.emplace_back(info->description ? info->description : "");
}

// Runs on the loop's thread when the server wants bytes more. The server's buffer may be smaller
// than asked for, hence the loop; fill writes straight into it.
void on_write(pa_stream* stream, size_t bytes, void*) {
    while (bytes >= frame_bytes) {
        void* data = nullptr;
        size_t size = bytes;
        if (pa_stream_begin_write(stream, &data, &size) < 0 || !data) return;
        // Only whole frames are written: 4100 bytes become 4096, which is 512 frames of 8 bytes.
        size -= size % frame_bytes;
        if (size == 0) {
            // A begun write has to be either written or cancelled.
            pa_stream_cancel_write(stream);
            return;
        }
        int64_t frames = static_cast<int64_t>(size / frame_bytes);
        pulse.fill(static_cast<float*>(data), frames);
        if (pa_stream_write(stream, data, size, nullptr, 0, PA_SEEK_RELATIVE) < 0) return;
        // Counted only once the stream has taken the frames, so the total stays in step with the
        // latency that timing reads beside it.
        pulse.written += frames;
        bytes -= size < bytes ? size : bytes;
    }
    // Asks for fresh timing that includes this write. Dropping the reference does not cancel the
    // request.
    if (pa_operation* op = pa_stream_update_timing_info(stream, nullptr, nullptr)) pa_operation_unref(op);
}

// Waits on the loop (locked) until done() holds, the context or stream fails,
// or the deadline passes. True when done() holds.
template <typename Done>
bool wait_for(Done done, pa_usec_t timeout) {
    pulse.timed_out = false;
    pa_mainloop_api* api = pa_threaded_mainloop_get_api(pulse.loop);
    pa_time_event* timer = pa_context_rttime_new(pulse.context, pa_rtclock_now() + timeout, on_timeout, nullptr);
    // Without a timer nothing would bound the wait, so the condition is tested just once.
    if (!timer) return done();
    bool ok = false;
    for (;;) {
        // Tested before the deadline and the failures, so a condition met at the last moment still
        // counts.
        if (done()) {
            ok = true;
            break;
        }
        if (pulse.timed_out || !PA_CONTEXT_IS_GOOD(pa_context_get_state(pulse.context))) break;
        // The waits for the context and the sink listing run before there is a stream.
        if (pulse.stream && !PA_STREAM_IS_GOOD(pa_stream_get_state(pulse.stream))) break;
        // Gives up the lock while asleep, which lets the callbacks run, and holds it again on
        // return.
        pa_threaded_mainloop_wait(pulse.loop);
    }
    // Freed on every way out, or a late timer would set timed_out during a later wait.
    if (timer) api->time_free(timer);
    return ok;
}

// The sink called device, by its name or its description ("" when none).
std::string find_sink(const char* device) {
    pulse.sinks.clear();
    pulse.listing_done = false;
    pa_operation* op = pa_context_get_sink_info_list(pulse.context, on_sink, nullptr);
    if (!op) return "";
    bool listed = wait_for([] { return pulse.listing_done; }, connect_timeout_usec);
    // Keeps on_sink from being called for a listing nobody waits for any more.
    if (!listed) pa_operation_cancel(op);
    pa_operation_unref(op);
    for (size_t i = 0; listed && i + 1 < pulse.sinks.size(); i += 2)
        if (pulse.sinks[i] == device || pulse.sinks[i + 1] == device) return pulse.sinks[i];
    return "";
}

// Asking for the latency fails until the first timing report has arrived, which makes it the test
// for that report.
bool timing_known() {
    pa_usec_t usec = 0;
    int negative = 0;
    return pa_stream_get_latency(pulse.stream, &usec, &negative) == 0;
}

// Call with the loop locked. On failure it leaves whatever it had created in pulse, for tear_down
// to release.
bool connect_stream(const char* device, int32_t rate, int32_t latency_frames) {
    pulse.context = pa_context_new(pa_threaded_mainloop_get_api(pulse.loop), "zorbalux");
    if (!pulse.context) return false;
    pa_context_set_state_callback(pulse.context, on_context_state, nullptr);
    if (pa_context_connect(pulse.context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) return false;
    if (!wait_for([] { return pa_context_get_state(pulse.context) == PA_CONTEXT_READY; },
                  connect_timeout_usec))
        return false;

    std::string sink;
    if (device && device[0]) {
        sink = find_sink(device);
        // A named device that is not found fails the open; it does not fall back to the server's
        // default sink.
        if (sink.empty()) return false;
    }

    pa_sample_spec spec{PA_SAMPLE_FLOAT32NE, static_cast<uint32_t>(rate), 2};
    pulse.stream = pa_stream_new(pulse.context, "music", &spec, nullptr);
    if (!pulse.stream) return false;
    pa_stream_set_state_callback(pulse.stream, on_stream_state, nullptr);
    pa_stream_set_write_callback(pulse.stream, on_write, nullptr);
    pa_stream_set_latency_update_callback(pulse.stream, on_latency_update, nullptr);
    pa_buffer_attr attr;
    attr.maxlength = static_cast<uint32_t>(-1);
    // The target fill in bytes: 2048 frames make 16384 bytes, about 46 ms at 44100. The fields set
    // to -1 are left to the server.
    attr.tlength = static_cast<uint32_t>(latency_frames) * frame_bytes;
    attr.prebuf = static_cast<uint32_t>(-1);
    attr.minreq = static_cast<uint32_t>(-1);
    attr.fragsize = static_cast<uint32_t>(-1);
    // Adjusting the latency makes the target cover the sink's buffer as well as the stream's own.
    // Not monotonic lets the interpolated time step back when a report corrects it.
    auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_AUTO_TIMING_UPDATE | PA_STREAM_NOT_MONOTONIC |
                                                PA_STREAM_ADJUST_LATENCY);
    if (pa_stream_connect_playback(pulse.stream, sink.empty() ? nullptr : sink.c_str(), &attr, flags,
                                   nullptr, nullptr) < 0)
        return false;
    if (!wait_for([] { return pa_stream_get_state(pulse.stream) == PA_STREAM_READY; }, connect_timeout_usec))
        return false;
    // The first report, so that the set-up can show a latency.
    wait_for(timing_known, first_timing_usec);
    pulse.ready = true;
    return true;
}

// Call with the loop locked. It copes with a half-made connection, and a second call finds nothing
// left to release.
void tear_down() {
    // Disconnecting runs the state callbacks, which would otherwise record a loss.
    pulse.closing = true;
    if (pulse.stream) {
        pa_stream_set_write_callback(pulse.stream, nullptr, nullptr);
        pa_stream_disconnect(pulse.stream);
        pa_stream_unref(pulse.stream);
        pulse.stream = nullptr;
    }
    if (pulse.context) {
        pa_context_disconnect(pulse.context);
        pa_context_unref(pulse.context);
        pulse.context = nullptr;
    }
    pulse.closing = false;
    pulse.ready = false;
}

}  // namespace

bool pulse_output_open(const char* device, int32_t rate, int32_t latency_frames, PulseFill fill) {
    pulse_output_close();
    pulse.loop = pa_threaded_mainloop_new();
    if (!pulse.loop) return false;
    pulse.fill = fill;
    pulse.rate = rate;
    // These resets need no lock, since the loop's thread does not run yet.
    pulse.written = 0;
    pulse.failed = false;
    pulse.ready = false;
    // The loop's thread fills the stream: it inherits the sound's priority.
    const AudioPriorityHeld held = audio_priority_hold();
    const int started = pa_threaded_mainloop_start(pulse.loop);
    audio_priority_release(held);
    if (started < 0) {
        pa_threaded_mainloop_free(pulse.loop);
        pulse.loop = nullptr;
        return false;
    }
    pa_threaded_mainloop_lock(pulse.loop);
    bool ok = connect_stream(device, rate, latency_frames);
    if (!ok) tear_down();
    pa_threaded_mainloop_unlock(pulse.loop);
    // tear_down has already released the stream and context under the lock; this stops and frees
    // the loop itself.
    if (!ok) pulse_output_close();
    return ok;
}

// Call it from outside the loop's thread and without holding anything fill takes, since it waits
// for a running callback to finish.
void pulse_output_close() {
    if (!pulse.loop) return;
    pa_threaded_mainloop_lock(pulse.loop);
    tear_down();
    pa_threaded_mainloop_unlock(pulse.loop);
    // Stopping joins the loop's thread, which may need the lock to finish, so the lock is released
    // first.
    pa_threaded_mainloop_stop(pulse.loop);
    pa_threaded_mainloop_free(pulse.loop);
    pulse.loop = nullptr;
}

void pulse_output_cork(bool corked) {
    if (!pulse.loop) return;
    pa_threaded_mainloop_lock(pulse.loop);
    if (pulse.stream)
        if (pa_operation* op = pa_stream_cork(pulse.stream, corked ? 1 : 0, nullptr, nullptr)) pa_operation_unref(op);
    pa_threaded_mainloop_unlock(pulse.loop);
}

// A lost stream still counts as open until it is closed; pulse_output_failed tells the two apart.
bool pulse_output_open_now() { return pulse.loop != nullptr && pulse.stream != nullptr; }

// The answer outlives pulse_output_close; opening again clears it.
bool pulse_output_failed(std::string* reason) {
    if (!pulse.failed.load()) return false;
    if (reason) {
        std::lock_guard<std::mutex> guard(pulse.reason_lock);
        *reason = pulse.reason;
    }
    return true;
}

// Both figures are read under one lock, so no write can fall between them and written less latency
// gives the frame being heard.
PulseTiming pulse_output_timing() {
    PulseTiming timing{false, 0, 0};
    if (!pulse.loop) return timing;
    pa_threaded_mainloop_lock(pulse.loop);
    timing.written = pulse.written;
    pa_usec_t usec = 0;
    int negative = 0;
    if (pulse.stream && pa_stream_get_latency(pulse.stream, &usec, &negative) == 0) {
        // Worked in 64 bits: 20000 microseconds at 44100 give 882 frames, fractions dropped. The
        // sign comes separately.
        int64_t frames = static_cast<int64_t>(usec * static_cast<uint64_t>(pulse.rate) / 1000000u);
        timing.latency = negative ? -frames : frames;
        timing.known = true;
    }
    pa_threaded_mainloop_unlock(pulse.loop);
    return timing;
}
