// The sound outputs' writer threads ask to run ahead of ordinary work, so
// that a busy machine does not starve the device (dropouts, a drifting
// latency). Best effort: without the right to it, the thread runs as before.
#pragma once

// Moves the calling thread to a low real-time priority. False when refused.
bool audio_thread_priority();
