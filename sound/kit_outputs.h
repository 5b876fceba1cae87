// The kit's outputs as one table: the device outputs in the order they are
// tried (PulseAudio, ALSA, SDL audio), then the silent and offline outputs,
// which play nothing and follow host time. The web build's kit has an output
// of its own (the page's AudioWorklet, web_music_kit.cpp).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "sound/heard_position.h"
#include "sound/music_kit.h"

struct KitOutputEntry {
    const char* name;
    KitOutput kind;                          // device, silent or offline
    // Whether SDL_AUDIODRIVER ("" when unset) lets this device be tried.
    bool (*allowed)(const char* driver);
    // Opens for the set-up: sets the kit's rate, device buffer and name.
    // Called without the lock (the output fills through it).
    bool (*open)(const MusicKitSetup& setup);
    void (*close)();                         // waits for a running fill; without the lock
    // Frames written and latency now: read without the lock (null: none),
    // or, for an estimate from the kit's own counts, under it.
    OutputClock (*clock)();
    OutputClock (*locked_clock)();
    // Whether the open device failed (a server gone, a device removed), and
    // why; from any thread, without the lock. Null: it cannot tell.
    bool (*failed)(std::string* why);
    void (*run)(bool playing);               // the output's own pause, when it has one
    // The machine held still (frozen) and going on: the output stops where it
    // is, keeping the sound it holds, and resumes from there. Without the lock.
    void (*freeze)(bool frozen);
    // The latency line: the latency in use (offset included) and the offset, frames.
    void (*describe)(char* text, size_t size, int64_t latency, int64_t offset);
};

// Opens the first device output the environment allows that opens. Null when
// none does.
const KitOutputEntry* kit_open_device(const MusicKitSetup& setup);
// The entry of the silent or offline output.
const KitOutputEntry* kit_output_of(KitOutput kind);
