// The measuring threads of the sound-server tests (the poller, the monitor's
// recorder, the test's own server) run ahead of whatever else keeps the
// machine busy, so that what they time is the program and not their own
// wait for a processor. Best effort: without the right to real-time
// scheduling, the thread stays as it was.
#pragma once

// Moves the calling thread to round-robin real-time scheduling (threads it
// starts afterwards inherit it). False when the system refuses.
bool measuring_priority_on();
// Back to ordinary time-sharing.
void measuring_priority_off();
