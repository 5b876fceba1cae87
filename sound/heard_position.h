// Which frame of the kit's stream is heard now, and the order and row it
// carries. Each mixed chunk is stamped with the order and row it ends in;
// the heard frame comes from the output's clock (frames written and latency
// at one instant), or from host time on the silent and offline outputs.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

struct Stamp {
    int64_t frame;    // first stream frame of the chunk
    uint32_t order;   // position at the chunk's end
    uint32_t row;
};

// The newest stamps of the stream, in frame order; when full, a new stamp
// drops the oldest.
struct StampRing {
    std::vector<Stamp> slots;
    size_t first = 0;
    size_t count = 0;
    explicit StampRing(size_t size) : slots(size) {}
};

void stamp_push(StampRing& ring, int64_t frame, uint32_t order, uint32_t row);
// The stamp in force at a stream frame (the newest one at or before it);
// false before the oldest kept.
bool stamp_at(const StampRing& ring, int64_t frame, uint32_t* order, uint32_t* row);
// The newest stamp; false when there is none.
bool stamp_newest(const StampRing& ring, uint32_t* order, uint32_t* row);
void stamp_clear(StampRing& ring);

// An output's frames written and latency (frames from the newest written one
// back to the one heard) at one instant.
struct OutputClock {
    bool known = false;
    int64_t written = 0;
    int64_t latency = 0;
};

// Host time summed in steps may fall a hair short of a moment that is exactly
// a frame (a row that begins on a refresh): this much of a frame is let pass.
constexpr double timed_frame_slack = 1e-6;

// The stream frame host time has reached, elapsed seconds after play.
int64_t timed_stream_frame(double elapsed_seconds, int32_t rate);

// The estimate where an output reports no timing: the buffer just handed
// over plays after the one now playing, so at a callback the newest frame is
// two buffers from being heard, and one buffer just before the next callback.
OutputClock buffer_estimate_clock(int64_t delivered, int64_t buffer_frames, double seconds_since_delivery,
                                  int32_t rate);

// The stream frame heard ahead_frames after the clock's instant on a device
// output whose stream began at written frame stream_base; negative before
// the first. A clock that moves back a little (a server's timing report)
// holds the position instead: newest_heard keeps the highest frame so far
// within a play.
int64_t device_heard_frame(const OutputClock& clock, int64_t stream_base, int64_t ahead_frames,
                           int64_t* newest_heard);
// The stream frame the clock says is heard ahead_frames after its instant,
// as it stands (not held against earlier readings).
int64_t device_stream_frame(const OutputClock& clock, int64_t stream_base, int64_t ahead_frames);
