/*
 * Raises the calling thread to round-robin real-time scheduling, either for good or between a hold
 * and a release that restores the policy and parameters read beforehand.
 */
#include "sound/audio_priority.h"

#include <pthread.h>

namespace {
constexpr int audio_level = 10;   // low among real-time levels: above any time-shared thread
}

bool audio_thread_priority() {
    sched_param param{};
    param.sched_priority = audio_level;
    return pthread_setschedparam(pthread_self(), SCHED_RR, &param) == 0;
}

AudioPriorityHeld audio_priority_hold() {
    AudioPriorityHeld held;
    // When this read fails, raised stays false and the release changes nothing.
    if (pthread_getschedparam(pthread_self(), &held.policy, &held.param) != 0) return held;
    held.raised = audio_thread_priority();
    return held;
}

void audio_priority_release(const AudioPriorityHeld& held) {
    if (held.raised) pthread_setschedparam(pthread_self(), held.policy, &held.param);
}
