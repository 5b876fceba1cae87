// The recorder: its own threaded main loop, context and record stream with
// timing interpolation; the latency is read at each fragment, in the same
// locked callback that reads the data.
#include "monitor_recorder.h"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <chrono>

#include "priority.h"

namespace {

// The loop thread's callbacks and the test's calls share this one instance, so once the loop runs
// its fields are touched only under the main loop's lock.
struct Recorder {
    pa_threaded_mainloop* loop = nullptr;
    pa_context* context = nullptr;
    pa_stream* stream = nullptr;
    Recording recording;
    // Frames recorded since the start or the last take. It stays equal to recording.mono.size(),
    // which is what lets a stamp's frame index the samples.
    int64_t frames = 0;
};

Recorder recorder;

// The same clock as the test's poller uses, so stamps and polls compare directly.
double steady_seconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Runs on the loop's thread and wakes recorder_start, which then reads the new state for itself.
void on_state(pa_context*, void*) { pa_threaded_mainloop_signal(recorder.loop, 0); }
void on_stream_state(pa_stream*, void*) { pa_threaded_mainloop_signal(recorder.loop, 0); }

// Drains what the server has queued; a peek that gives 0 bytes means the queue is empty and ends
// the loop.
void on_read(pa_stream* stream, size_t, void*) {
    const void* data = nullptr;
    size_t bytes = 0;
    while (pa_stream_peek(stream, &data, &bytes) == 0 && bytes > 0) {
        const int64_t frames = static_cast<int64_t>(bytes / (2 * sizeof(float)));
        pa_usec_t usec = 0;
        int negative = 0;
        // Until the first timing update arrives there is no latency to read: the fragment then
        // gets no stamp, but its samples still count.
        if (pa_stream_get_latency(stream, &usec, &negative) == 0) {
            double latency = static_cast<double>(usec) / 1e6 * (negative ? -1 : 1);
            // For example, frame 4410 read at 12.35 s with a latency of 0.05 s is stamped 12.30 s,
            // which puts frame 0 at 12.20 s.
            recorder.recording.stamps.push_back({recorder.frames, steady_seconds() - latency});
        }
        // Null data with a byte count is a hole in the stream; it is filled with silence so that
        // later frames keep their place in time.
        const float* samples = static_cast<const float*>(data);
        for (int64_t i = 0; i < frames; ++i)
            recorder.recording.mono.push_back(samples ? samples[2 * i] + samples[2 * i + 1] : 0.0f);
        recorder.frames += frames;
        pa_stream_drop(stream);
    }
}

void tear_down() {
    // Makes a second stop, or a stop without a start, do nothing.
    if (!recorder.loop) return;
    pa_threaded_mainloop_lock(recorder.loop);
    if (recorder.stream) {
        pa_stream_disconnect(recorder.stream);
        pa_stream_unref(recorder.stream);
    }
    if (recorder.context) {
        pa_context_disconnect(recorder.context);
        pa_context_unref(recorder.context);
    }
    recorder.stream = nullptr;
    recorder.context = nullptr;
    pa_threaded_mainloop_unlock(recorder.loop);
    // Stopping waits for the loop's thread to end, and that thread needs the lock, so the lock
    // must be released first.
    pa_threaded_mainloop_stop(recorder.loop);
    pa_threaded_mainloop_free(recorder.loop);
    recorder.loop = nullptr;
}

}  // namespace

bool recorder_start(const char* source, int fragment_ms, std::string* error) {
    recorder = Recorder{};
    recorder.loop = pa_threaded_mainloop_new();
    // The loop's thread stamps each fragment as it arrives: it inherits the
    // measuring priority, the caller goes back to ordinary scheduling.
    const bool raised = measuring_priority_on();
    pa_threaded_mainloop_start(recorder.loop);
    if (raised) measuring_priority_off();
    pa_threaded_mainloop_lock(recorder.loop);
    recorder.context = pa_context_new(pa_threaded_mainloop_get_api(recorder.loop), "zl-monitor-recorder");
    pa_context_set_state_callback(recorder.context, on_state, nullptr);
    bool ok = pa_context_connect(recorder.context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) == 0;
    // The wait releases the lock while it sleeps, so the callbacks can run; the state is tested
    // again after each wake, and a failed or terminated context ends the loop.
    while (ok && pa_context_get_state(recorder.context) != PA_CONTEXT_READY) {
        if (!PA_CONTEXT_IS_GOOD(pa_context_get_state(recorder.context))) ok = false;
        else pa_threaded_mainloop_wait(recorder.loop);
    }
    if (ok) {
        pa_sample_spec spec{PA_SAMPLE_FLOAT32NE, static_cast<uint32_t>(recorder.recording.rate), 2};
        recorder.stream = pa_stream_new(recorder.context, "monitor", &spec, nullptr);
        pa_stream_set_state_callback(recorder.stream, on_stream_state, nullptr);
        pa_stream_set_read_callback(recorder.stream, on_read, nullptr);
        pa_buffer_attr attr;
        attr.maxlength = static_cast<uint32_t>(-1);
        // 10 ms at 44100 Hz is 441 frames of 8 bytes, so 3528 bytes.
        attr.fragsize = pa_usec_to_bytes(static_cast<pa_usec_t>(fragment_ms) * 1000, &spec);
        // These three concern playback only; -1 leaves them to the server.
        attr.tlength = attr.prebuf = attr.minreq = static_cast<uint32_t>(-1);
        // Short fragments with latency adjustment: the monitor asks the sink
        // for a small latency of its own, so that the sink renders in short
        // blocks and each recorded fragment is close to when it was played.
        auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_AUTO_TIMING_UPDATE | PA_STREAM_NOT_MONOTONIC | PA_STREAM_ADJUST_LATENCY);
        ok = pa_stream_connect_record(recorder.stream, source, &attr, flags) == 0;
        while (ok && pa_stream_get_state(recorder.stream) != PA_STREAM_READY) {
            if (!PA_STREAM_IS_GOOD(pa_stream_get_state(recorder.stream))) ok = false;
            else pa_threaded_mainloop_wait(recorder.loop);
        }
    }
    // The reason is read before tear_down releases the context that holds it.
    if (!ok && error) *error = pa_strerror(pa_context_errno(recorder.context));
    pa_threaded_mainloop_unlock(recorder.loop);
    if (!ok) tear_down();
    return ok;
}

Recording recorder_take() {
    Recording taken;
    if (!recorder.loop) return taken;
    pa_threaded_mainloop_lock(recorder.loop);
    // Samples, stamps and the frame count change hands under one lock, so no fragment is split
    // between two takes and new stamps count from the new frame 0.
    taken = std::move(recorder.recording);
    recorder.recording = Recording{};
    recorder.recording.rate = taken.rate;
    recorder.frames = 0;
    pa_threaded_mainloop_unlock(recorder.loop);
    return taken;
}

void recorder_stop() { tear_down(); }

double recording_origin(const Recording& recording) {
    std::vector<double> origins;
    for (const RecordedStamp& s : recording.stamps)
        origins.push_back(s.heard - static_cast<double>(s.frame) / recording.rate);
    if (origins.empty()) return 0.0;
    // Only the middle element needs to be in place, so a full sort is spared; with an even count
    // the upper of the two middle values is taken.
    std::nth_element(origins.begin(), origins.begin() + origins.size() / 2, origins.end());
    return origins[origins.size() / 2];
}
