// The keeper's thread only opens and closes the device while the link is
// lost; the show's thread only reads the device while it is not. The link
// goes live to lost on the show's thread (keeper_watch, which then starts
// the thread), lost to returning on the keeper's (after the device opened),
// returning to live on the show's again.
#include "sound/output_keeper.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>

#include "sound/audio_quiet.h"
#include "sound/kit_mixing.h"
#include "sound/kit_outputs.h"
#include "sound/kit_state.h"

namespace {

constexpr auto reopen_interval = std::chrono::seconds(1);
constexpr double settle_seconds = 2.0;   // a reopened device that never agrees takes over anyway

struct Keeper {
    std::thread thread;
    std::mutex lock;
    std::condition_variable wake;
    bool stop = false;
};

Keeper keeper;

// The stream frame host time has reached since the output was lost. Lock held.
int64_t lost_timeline_frame() {
    return kit.lost_frame + timed_stream_frame(kit_now() - kit.lost_since, kit.rate);
}

// Skips what the stream would have played by the frame due, and moves the
// device's frames on by as much. Lock held.
void skip_to(int64_t due) {
    if (due <= kit.mixed) return;
    const int64_t skipped = due - kit.mixed;
    kit_mix(nullptr, skipped);
    kit.stream_base -= skipped;
}

// Opens the lost output again as it was chosen, at the same rate (a stream
// at another rate would not be in step). Without the lock.
bool reopen(const KitOutputEntry* out) {
    const int32_t rate = kit.rate;
    MusicKitSetup setup = kit.setup;
    setup.mixing_rate = rate;
    audio_backend_messages_off();
    if (!out->open(setup)) return false;
    if (kit.rate != rate) {
        out->close();
        kit.rate = rate;
        return false;
    }
    bool playing = false;
    {
        std::lock_guard<std::mutex> guard(kit.lock);
        playing = kit.playing;
    }
    if (out->run) out->run(playing);
    return true;
}

void keeper_run(const KitOutputEntry* out) {
    out->close();   // the dead output: its threads have stopped or stop now
    for (bool first = true;; first = false) {
        {
            std::unique_lock<std::mutex> wait(keeper.lock);
            if (!first) keeper.wake.wait_for(wait, reopen_interval, [] { return keeper.stop; });
            if (keeper.stop) return;
        }
        {
            std::lock_guard<std::mutex> guard(kit.lock);
            kit.reopening = true;
            kit.reopen_timed = false;
            kit.first_device_frame = -1;
            kit.delivered = 0;
            kit.delivered_at = KitClock::now();
        }
        const bool opened = reopen(out);
        // The new device's own latency: it may differ from the lost one's.
        const OutputClock clock = opened && out->clock ? out->clock() : OutputClock{};
        std::lock_guard<std::mutex> guard(kit.lock);
        if (opened) {
            kit.reopen_lead = (clock.known ? clock.latency : 2 * int64_t{kit.device_buffer}) + kit.offset_frames;
            kit.reopen_timed = true;
            kit.returned_at = kit_now();
            kit.link = KitLink::returning;
            return;
        }
        kit.reopening = false;
    }
}

}  // namespace

void keeper_begin(const MusicKitSetup& setup) {
    kit.setup = setup;
    kit.link = KitLink::live;
    kit.back_pending = false;
    kit.reopening = false;
    kit.first_device_frame = -1;
}

bool keeper_end() {
    {
        std::lock_guard<std::mutex> wait(keeper.lock);
        keeper.stop = true;
    }
    keeper.wake.notify_all();
    if (keeper.thread.joinable()) keeper.thread.join();
    keeper.stop = false;
    const bool lost = kit.link.load() == KitLink::lost;
    std::lock_guard<std::mutex> guard(kit.lock);
    kit.link = KitLink::live;
    kit.back_pending = false;
    kit.reopening = false;
    return lost;
}

bool keeper_has_device() { return kit.link.load() == KitLink::lost; }

void keeper_watch() {
    if (kit.back_pending.exchange(false))
        std::fprintf(stderr, "Sound device reopened; the music plays on it again.\n");
    if (!kit.initialised || kit.output != KitOutput::device || !kit.out || !kit.out->failed) return;
    if (kit.link.load() == KitLink::lost) return;
    std::string why;
    if (!kit.out->failed(&why)) return;
    {
        std::lock_guard<std::mutex> guard(kit.lock);
        const double now = kit_now();
        int64_t heard = 0;
        if (kit.playing && kit.newest_heard >= 0)
            heard = kit.newest_heard + timed_stream_frame(now - kit.newest_heard_at, kit.rate);
        kit.lost_frame = heard;
        kit.lost_since = now;
        kit.reopening = false;
        kit.first_device_frame = -1;
        kit.link = KitLink::lost;
    }
    std::fprintf(stderr, "Sound device lost (%s); playing on the silent device while it is reopened.\n",
                 why.empty() ? "no reason given" : why.c_str());
    if (keeper.thread.joinable()) keeper.thread.join();   // the last one has ended
    keeper.thread = std::thread(keeper_run, kit.out);
}

bool keeper_heard_frame(const OutputClock& clock, int64_t ahead_frames, int64_t* heard) {
    const KitLink link = kit.link.load();
    if (link == KitLink::live) return false;
    int64_t frame = lost_timeline_frame();
    if (link == KitLink::returning && kit.first_device_frame >= 0 && clock.known) {
        // A device behind host time (a longer latency than foreseen, a late
        // start) skips ahead; one ahead of it (a stalled writer's stale
        // delay) has not really started yet.
        int64_t device = device_stream_frame(clock, kit.stream_base, ahead_frames);
        const int64_t tolerance = kit.rate / 100;
        if (device < frame - tolerance) {
            skip_to(kit.mixed + (frame - device));
            device = frame;
        }
        if (device <= frame + tolerance || kit_now() - kit.returned_at > settle_seconds) {
            kit.link = KitLink::live;
            kit.back_pending = true;
            frame = device;
        }
    }
    kit.newest_heard = std::max(kit.newest_heard, frame);
    *heard = kit.newest_heard;
    return true;
}

void keeper_catch_up() {
    if (!kit.playing || kit.link.load() == KitLink::live) return;
    if (kit.first_device_frame < 0) {
        // No device takes the stream: it follows host time.
        const int64_t target = lost_timeline_frame();
        if (target > kit.mixed) kit_mix(nullptr, target - kit.mixed);
        return;
    }
    // A reopened device that has not started to play (a server waking up)
    // does not hold the stream back either.
    skip_to(lost_timeline_frame() + kit.reopen_lead);
}

bool keeper_fill_silent() {
    if (!kit.reopening || kit.first_device_frame >= 0 || !kit.playing || !kit.module) return false;
    if (!kit.reopen_timed) return true;
    // The first frames of the reopened device: those host time will have
    // reached when they are heard.
    const int64_t due = lost_timeline_frame() + kit.reopen_lead;
    if (due > kit.mixed) kit_mix(nullptr, due - kit.mixed);
    kit.first_device_frame = kit.mixed;
    kit.stream_base = kit.delivered - kit.mixed;
    return false;
}

void keeper_play() {
    kit.lost_frame = 0;
    kit.lost_since = kit_now();
    if (kit.link.load() == KitLink::returning && kit.first_device_frame < 0) {
        kit.link = KitLink::live;   // reopened while stopped: it plays from the start
        kit.back_pending = true;
    }
}
