// The sound outputs' threads ask to run ahead of ordinary work, so that a
// busy machine does not starve the device (dropouts, a drifting latency).
// Best effort: without the right to it, a thread runs as before.
#pragma once
#include <sched.h>

// Moves the calling thread to a low real-time priority. False when refused.
bool audio_thread_priority();

// For threads that a sound library starts inside one call (ALSA's plugins
// start their own): the calling thread's scheduling, raised for the call so
// that they inherit it, and put back after.
struct AudioPriorityHeld {
    int policy = SCHED_OTHER;
    sched_param param{};
    bool raised = false;
};
AudioPriorityHeld audio_priority_hold();
void audio_priority_release(const AudioPriorityHeld& held);
