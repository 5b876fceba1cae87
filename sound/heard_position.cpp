/*
 * Finds which stream frame is audible and which order and row it carries. Stamps go into a fixed
 * ring in frame order, so a lookup can halve its way to the right one. The frame to look up comes
 * from elapsed host time, or from an output's written frames less its latency. Nothing here locks,
 * so callers sharing a ring must.
 */
#include "sound/heard_position.h"

#include <algorithm>
#include <cmath>

void stamp_push(StampRing& ring, int64_t frame, uint32_t order, uint32_t row) {
    const size_t size = ring.slots.size();
    // With 4 slots, first 3 and count 2, the stamp goes to (3 + 2) % 4 = 1. In a full ring this is
    // the oldest slot, so first must then move on.
    ring.slots[(ring.first + ring.count) % size] = {frame, order, row};
    if (ring.count < size) ++ring.count;
    else ring.first = (ring.first + 1) % size;
}

bool stamp_at(const StampRing& ring, int64_t frame, uint32_t* order, uint32_t* row) {
    const size_t size = ring.slots.size();
    if (ring.count == 0 || frame < ring.slots[ring.first].frame) return false;
    size_t lo = 0;
    size_t hi = ring.count;   // invariant: stamp lo is at or before frame
    while (hi - lo > 1) {
        size_t mid = (lo + hi) / 2;
        if (ring.slots[(ring.first + mid) % size].frame <= frame) lo = mid;
        else hi = mid;
    }
    const Stamp& s = ring.slots[(ring.first + lo) % size];
    *order = s.order;
    *row = s.row;
    return true;
}

bool stamp_newest(const StampRing& ring, uint32_t* order, uint32_t* row) {
    if (ring.count == 0) return false;
    const Stamp& s = ring.slots[(ring.first + ring.count - 1) % ring.slots.size()];
    *order = s.order;
    *row = s.row;
    return true;
}

void stamp_clear(StampRing& ring) { ring.first = ring.count = 0; }

int64_t timed_stream_frame(double elapsed_seconds, int32_t rate) {
    if (elapsed_seconds <= 0.0) return 0;
    return static_cast<int64_t>(std::floor(elapsed_seconds * rate + timed_frame_slack));
}

OutputClock buffer_estimate_clock(int64_t delivered, int64_t buffer_frames, double seconds_since_delivery,
                                  int32_t rate) {
    OutputClock clock;
    clock.known = true;
    clock.written = delivered;
    const int64_t moved = static_cast<int64_t>(seconds_since_delivery * rate);
    // With a 1024-frame buffer and 300 frames of time passed, this is 2048 - 300 = 1748. The clamp
    // keeps it between one and two buffers, however late the next callback.
    clock.latency = 2 * buffer_frames - std::clamp<int64_t>(moved, 0, buffer_frames);
    return clock;
}

int64_t device_heard_frame(const OutputClock& clock, int64_t stream_base, int64_t ahead_frames,
                           int64_t* newest_heard) {
    if (!clock.known) return *newest_heard;
    *newest_heard = std::max(*newest_heard, device_stream_frame(clock, stream_base, ahead_frames));
    return *newest_heard;
}

int64_t device_stream_frame(const OutputClock& clock, int64_t stream_base, int64_t ahead_frames) {
    // Written 10000, latency 2000, base 5000 and 100 ahead give frame 3100.
    return clock.written - clock.latency - stream_base + ahead_frames;
}
