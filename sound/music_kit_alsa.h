// The music kit's ALSA output: a PCM of its own, written from a thread, so
// that the output latency is what ALSA reports as the PCM's delay instead of
// an estimate from the buffer size.
#pragma once
#include <cstdint>
#include <string>

// Fills frames of interleaved stereo floats; called on the output's thread.
using AlsaFill = void (*)(float* stereo, int64_t frames);

struct AlsaTiming {
    bool known;          // the PCM has reported its delay at least once
    int64_t written;     // frames handed to the PCM since it opened
    int64_t latency;     // frames from the newest written frame back to the one heard now
};

// Opens the PCM called device ("default" when empty) for float stereo at
// rate, in periods of about period_frames, two to a buffer, and starts
// writing. False, with nothing left open, when it does not open as asked.
// The rate actually used is stored in *rate.
bool alsa_output_open(const char* device, int32_t* rate, int32_t period_frames, AlsaFill fill);
// Stops the thread and closes the PCM; call it without holding anything fill takes.
void alsa_output_close();
// Paused, the writer stops and the device holds what it has (where it can
// pause; elsewhere it plays out its buffer); going on, both resume.
void alsa_output_pause(bool paused);
// Written frames and latency at one instant: the delay read after the last
// write, less the time played since.
AlsaTiming alsa_output_timing();
// True once the PCM failed beyond recovery (the device went away); ALSA's
// reason in *reason. The writer has stopped; alsa_output_close still applies.
bool alsa_output_failed(std::string* reason);
