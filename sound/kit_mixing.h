// The kit's mixing: the module rendered into the stream chunk by chunk, each
// chunk stamped; on a device output from the output's own thread (the fill),
// on the silent and offline outputs brought up to host time when asked.
#pragma once
#include <cstdint>

// Mixes frames into out (into scratch when out is null), stamping chunks.
// Lock held, a module loaded.
void kit_mix(float* out, int64_t frames);
// Brings a silent or offline stream up to host time (and a lost device's,
// output_keeper.h). Lock held.
void kit_catch_up();
// The stream frame host time has reached since play (silent, offline).
int64_t kit_timed_frame();
// Fills an output buffer: the stream while playing, silence otherwise. Called
// on the output's thread; takes the lock.
void kit_fill(float* stereo, int64_t frames);
// Forgets the stream mixed so far. Lock held.
void kit_reset_stream();
