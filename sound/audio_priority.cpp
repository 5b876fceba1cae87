#include "sound/audio_priority.h"

#include <pthread.h>
#include <sched.h>

bool audio_thread_priority() {
    sched_param param{};
    param.sched_priority = 10;   // low among real-time levels: above any time-shared thread
    return pthread_setschedparam(pthread_self(), SCHED_RR, &param) == 0;
}
