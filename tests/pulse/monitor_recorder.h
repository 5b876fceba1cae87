// Records a PulseAudio source (the null sink's monitor) as float stereo and
// notes, for each fragment read, when its first frame was heard: the steady
// clock at the read minus the record stream's latency (which, on a monitor,
// is the time back to the frame's playing at the sink).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct RecordedStamp {
    int64_t frame;   // first frame of a fragment
    double heard;    // steady-clock seconds when it was heard
};

struct Recording {
    int32_t rate = 44100;
    std::vector<float> mono;   // left plus right
    std::vector<RecordedStamp> stamps;
};

// Starts recording source from the server named by PULSE_SERVER, reading
// fragments of about fragment_ms. False with a reason when it cannot.
bool recorder_start(const char* source, int fragment_ms, std::string* error);
// Hands over what was recorded since the start or the last take, and goes on
// recording from frame 0.
Recording recorder_take();
void recorder_stop();
// The steady-clock time of frame 0 of a recording: the median over its
// fragments, so that a late read or a timing update between reads weighs little.
double recording_origin(const Recording& recording);
