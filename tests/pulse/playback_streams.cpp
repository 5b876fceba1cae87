// One short connection with a plain main loop: connect, list the sink
// inputs, disconnect. Bounded by a deadline so that a hung server cannot
// hold the test.
#include "playback_streams.h"

#include <pulse/pulseaudio.h>

namespace {

struct Query {
    int streams = 0;
    bool done = false;
};

// Called from dispatch once per stream, then a last time with eol set: two streams give two
// increments, then done.
void on_input(pa_context*, const pa_sink_input_info* info, int eol, void* data) {
    auto* query = static_cast<Query*>(data);
    if (eol) query->done = true;
    else if (info) ++query->streams;
}

}  // namespace

int pulse_playback_streams() {
    pa_mainloop* loop = pa_mainloop_new();
    if (!loop) return -1;
    pa_context* context = pa_context_new(pa_mainloop_get_api(loop), "zl-stream-count");
    Query query;
    // Stays -1 unless the whole list arrives, so an idle server's 0 differs from a failure.
    int result = -1;
    const pa_usec_t deadline = pa_rtclock_now() + 2000000;
    pa_operation* op = nullptr;
    if (context && pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) == 0) {
        while (pa_rtclock_now() < deadline) {
            const pa_context_state_t state = pa_context_get_state(context);
            if (!PA_CONTEXT_IS_GOOD(state)) break;
            // A non-null op marks the list as requested; asking again on a later pass would count
            // streams twice.
            if (state == PA_CONTEXT_READY && !op) op = pa_context_get_sink_input_info_list(context, on_input, &query);
            if (query.done) {
                result = query.streams;
                break;
            }
            // Waits at most 20 ms, so the two-second deadline is checked even when the server
            // sends nothing.
            pa_mainloop_prepare(loop, 20000);
            pa_mainloop_poll(loop);
            pa_mainloop_dispatch(loop);
        }
    }
    if (op) pa_operation_unref(op);
    // The context uses the loop's API, so it goes before the loop.
    if (context) {
        pa_context_disconnect(context);
        pa_context_unref(context);
    }
    pa_mainloop_free(loop);
    return result;
}
