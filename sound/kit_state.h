// The music kit's state, shared by its files: the set-up, the module, the
// stream and its stamps, the output in use and its timeline. The output fills
// from its own thread, so everything but the set-up is touched under lock.
#pragma once
#include <libopenmpt/libopenmpt.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "sound/heard_position.h"
#include "sound/music_kit.h"

struct KitOutputEntry;

using KitClock = std::chrono::steady_clock;

constexpr int kit_chunk_frames = 64;        // stamp granularity: about 1.5 ms at 44.1 kHz
constexpr size_t kit_ring_size = 16384;     // stamps kept: several seconds of stream

// A device output's link (output_keeper.cpp): live; lost (the device is
// closed or being reopened, and only the keeper's thread touches it);
// returning (reopened; the position stays on host time until the device's
// own account of the frame heard agrees with it).
enum class KitLink : uint8_t { live, lost, returning };

struct Kit {
    std::mutex lock;
    bool initialised = false;
    KitOutput output = KitOutput::silent;
    int32_t rate = 44100;
    const KitOutputEntry* out = nullptr;  // the output open, or none
    bool sdl_audio = false;             // we initialised SDL's audio subsystem
    uint32_t device = 0;                // the SDL audio device
    std::string device_name;
    int32_t device_buffer = 0;
    int64_t offset_frames = 0;          // the user's extra delay of the sound

    openmpt_module* module = nullptr;
    bool uploaded = false;
    bool playing = false;

    // The stream: frames mixed since play, and their stamps.
    int64_t mixed = 0;
    StampRing ring = StampRing(kit_ring_size);
    std::vector<float> scratch = std::vector<float>(kit_chunk_frames * 2);

    // Device output: frames handed to the device since it opened, when the
    // last ones were, and where the stream began (the frame after play).
    int64_t delivered = 0;
    KitClock::time_point delivered_at;
    int64_t stream_base = 0;
    int64_t newest_heard = -1;          // the heard frame never steps back within a play
    double newest_heard_at = 0.0;       // host time when a clock last raised it

    // A lost device output (output_keeper.cpp): the stream goes on with host
    // time from the frame heard last while the keeper reopens the device.
    MusicKitSetup setup{};              // as the device was opened: reopened with it
    std::atomic<KitLink> link{KitLink::live};
    std::atomic<bool> back_pending{false};   // the reopened device is heard: say so
    int64_t lost_frame = 0;             // stream frame heard when the output was lost...
    double lost_since = 0.0;            // ...and the host time then
    bool reopening = false;             // a device is being opened in place of the lost one
    bool reopen_timed = false;          // its latency is known: the stream may start on it
    int64_t reopen_lead = 0;            // that latency, frames
    double returned_at = 0.0;           // host time when the reopened device was installed
    int64_t first_device_frame = -1;    // stream frame of the reopened device's first fill

    // Silent and offline output: the stream follows host time from play on.
    double play_started = 0.0;
    // Offline output: mixed frames not yet taken, and the output timeline
    // (frames since set-up) that music_kit_render walks along.
    std::vector<float> backlog;
    size_t backlog_read = 0;
    int64_t backlog_first = 0;          // stream frame of backlog[backlog_read]
    double init_time = 0.0;
    int64_t out_pos = 0;
    int64_t play_start_out = -1;        // output frame where the stream starts
    int64_t stop_out = -1;              // output frame where it stopped

    uint32_t held_order = 0;            // what is reported while not playing
    uint32_t held_row = 0;

    // The timer: host time since the kit was first set up.
    bool epoch_set = false;
    double epoch = 0.0;
};

extern Kit kit;

// Host time, seconds.
double kit_now();
// The moment the position and the timer are read for: when the picture being
// drawn now will be seen (never before now), so that a pass draws what is
// heard while its frame is on the screen.
double kit_moment();
