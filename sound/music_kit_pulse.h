// The music kit's PulseAudio output: a playback stream of the kit's own on
// the user's sound server (PulseAudio, or PipeWire's PulseAudio service), so
// that the output latency is read from the server instead of guessed.
#pragma once
#include <cstdint>
#include <string>

// Fills frames of interleaved stereo floats; called on the output's thread.
using PulseFill = void (*)(float* stereo, int64_t frames);

struct PulseTiming {
    bool known;          // the server has reported its timing at least once
    int64_t written;     // frames handed to the server since the stream opened
    int64_t latency;     // frames from the newest written frame back to the one heard now
};

// Connects to the running server (never starting one) and opens a stream on
// the sink whose name or description is device (the default sink when empty),
// asking for latency_frames of total latency. False, with nothing left open,
// when no server answers, no such sink exists or the stream fails.
bool pulse_output_open(const char* device, int32_t rate, int32_t latency_frames, PulseFill fill);
// Closes the stream; waits for a running fill, so call it without holding
// anything fill takes.
void pulse_output_close();
bool pulse_output_open_now();
// True once the open stream has failed (the server went away or dropped the
// stream); the server's reason in *reason. Read from any thread; the output
// stays open (and silent) until closed.
bool pulse_output_failed(std::string* reason);
// Corked, the server stops playing the stream where it is, keeping what was
// written; uncorked it goes on from there.
void pulse_output_cork(bool corked);
// Written frames and latency, read together at one instant (timing interpolated
// between the server's reports).
PulseTiming pulse_output_timing();
