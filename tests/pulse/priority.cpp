/*
 * Switches the calling thread between round-robin scheduling at one fixed level and ordinary
 * time-sharing.
 */
#include "priority.h"

#include <pthread.h>
#include <sched.h>

namespace {
constexpr int measuring_level = 20;   // above ordinary work, below the kernel's own threads
}

bool measuring_priority_on() {
    sched_param param{};
    param.sched_priority = measuring_level;
    return pthread_setschedparam(pthread_self(), SCHED_RR, &param) == 0;
}

void measuring_priority_off() {
    sched_param param{};
    // On Linux, SCHED_OTHER accepts no priority but 0.
    param.sched_priority = 0;
    pthread_setschedparam(pthread_self(), SCHED_OTHER, &param);
}
