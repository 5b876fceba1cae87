/*
 * Opens a sound output and gives the rest of the kit one table of functions to drive it by.
 * kit_open_device walks the table from the top, skips devices the environment's driver name rules
 * out, and takes the first that opens with kit_fill as its source of sound. A successful open
 * records the rate, buffer size and device name in the shared kit state. The silent and offline
 * entries have nothing but a description, and kit_output_of finds them.
 */
#include "sound/kit_outputs.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "sound/audio_quiet.h"
#include "sound/kit_mixing.h"
#include "sound/kit_state.h"
#include "sound/music_kit_alsa.h"
#include "sound/music_kit_pulse.h"

namespace {

// At 44100 frames a second, 2048 frames give 46 ms, the fraction dropped. The lower bound of 1
// prevents a division by zero.
int ms(int64_t frames) { return static_cast<int>(frames * 1000 / std::max(1, kit.rate)); }

int32_t setup_rate(const MusicKitSetup& setup) { return setup.mixing_rate > 0 ? setup.mixing_rate : 44100; }

const char* setup_name(const MusicKitSetup& setup) { return setup.device_name[0] ? setup.device_name : "default"; }

// PulseAudio: a stream of the kit's own; the server reports the latency.
bool pulse_allowed(const char* d) { return !*d || !std::strcmp(d, "pulseaudio") || !std::strcmp(d, "pipewire"); }

bool pulse_open(const MusicKitSetup& setup) {
    int32_t rate = setup_rate(setup);
    // The latency asked for is two buffers: a set-up of 1024 frames requests 2048, and half of
    // that is recorded as the device buffer.
    int32_t latency = 2 * std::clamp(setup.buffer_frames, 64, 16384);
    if (!pulse_output_open(setup.device_name, rate, latency, kit_fill)) return false;
    kit.rate = rate;
    kit.device_buffer = latency / 2;
    kit.device_name = setup_name(setup);
    return true;
}

OutputClock pulse_clock() {
    PulseTiming t = pulse_output_timing();
    return {t.known, t.written, t.latency};
}

void pulse_describe(char* text, size_t size, int64_t latency, int64_t offset) {
    // The latency passed in already includes the user's offset, which is taken off again to show
    // the server's own figure.
    std::snprintf(text, size, "Sound latency: %d ms (%d ms as the PulseAudio server reports it, user offset %+d ms)",
                  ms(latency), ms(latency - offset), ms(offset));
}

// ALSA: a PCM of the kit's own, named by device_name (or the default one).
bool alsa_allowed(const char* d) { return !*d || !std::strcmp(d, "alsa"); }

bool alsa_open(const MusicKitSetup& setup) {
    int32_t rate = setup_rate(setup);
    int32_t period = std::clamp(setup.buffer_frames, 64, 16384);
    // The rate goes in by address, and the kit records the value left there rather than the one
    // requested.
    if (!alsa_output_open(setup.device_name, &rate, period, kit_fill)) return false;
    kit.rate = rate;
    kit.device_buffer = period;
    kit.device_name = setup_name(setup);
    return true;
}

OutputClock alsa_clock() {
    AlsaTiming t = alsa_output_timing();
    return {t.known, t.written, t.latency};
}

void alsa_describe(char* text, size_t size, int64_t latency, int64_t offset) {
    std::snprintf(text, size, "Sound latency: %d ms (%d ms as ALSA reports the delay of %s, user offset %+d ms)",
                  ms(latency), ms(latency - offset), kit.device_name.c_str(), ms(offset));
}

// SDL audio: any driver of SDL's; the latency is estimated from the buffer.
bool sdl_allowed(const char*) { return true; }

void sdl_callback(void*, Uint8* stream, int length) {
    // SDL gives the length in bytes. A stereo float frame takes 8, so 4096 bytes are 512 frames.
    kit_fill(reinterpret_cast<float*>(stream), length / static_cast<int>(2 * sizeof(float)));
}

bool sdl_open(const MusicKitSetup& setup) {
    // sdl_audio records that the kit started the subsystem itself, so closing does not shut down
    // audio that was already running for something else.
    if (!SDL_WasInit(SDL_INIT_AUDIO)) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
        kit.sdl_audio = true;
    }
    SDL_AudioSpec want{};
    want.freq = setup_rate(setup);
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = static_cast<Uint16>(std::clamp(setup.buffer_frames, 64, 16384));
    want.callback = sdl_callback;
    SDL_AudioSpec have{};
    const char* name = setup.device_name[0] ? setup.device_name : nullptr;
    // SDL may grant another rate or buffer size, so both are read back from have. Format and
    // channels may not change, because the fill writes float stereo. The device opens paused, so
    // no callback runs until it is unpaused.
    SDL_AudioDeviceID id = SDL_OpenAudioDevice(name, 0, &want, &have,
                                               SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_SAMPLES_CHANGE);
    if (id == 0) {
        if (kit.sdl_audio) SDL_QuitSubSystem(SDL_INIT_AUDIO);
        kit.sdl_audio = false;
        return false;
    }
    kit.device = id;
    kit.rate = have.freq;
    kit.device_buffer = have.samples;
    kit.device_name = name ? name : "default";
    return true;
}

void sdl_close() {
    // Closing waits for a running callback, and that callback takes the kit's lock, so a caller
    // holding the lock could deadlock here.
    if (kit.device) SDL_CloseAudioDevice(kit.device);
    kit.device = 0;
    if (kit.sdl_audio) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    kit.sdl_audio = false;
}

OutputClock sdl_clock() {
    const double since = std::chrono::duration<double>(KitClock::now() - kit.delivered_at).count();
    // Works from counts that the fill writes under the lock, which is why the table lists this as
    // locked_clock and not clock.
    return buffer_estimate_clock(kit.delivered, kit.device_buffer, since, kit.rate);
}

bool sdl_failed(std::string* why) {
    // A paused device reports a different status, so a stop in the music is not taken for a
    // removal.
    if (kit.device == 0 || SDL_GetAudioDeviceStatus(kit.device) != SDL_AUDIO_STOPPED) return false;
    *why = "the device was removed";
    return true;
}

void sdl_run(bool playing) { SDL_PauseAudioDevice(kit.device, playing ? 0 : 1); }

void sdl_freeze(bool frozen) {
    bool playing = false;
    {
        // The device's estimate goes on from its last callback as if no time had passed.
        std::lock_guard<std::mutex> guard(kit.lock);
        playing = kit.playing;
        if (!frozen) kit.delivered_at = KitClock::now();
    }
    // Called after the guard is released: SDL takes the device's lock here, and a callback holds
    // that lock while it waits for the kit's. Going on after a freeze leaves the device paused
    // when no music was playing.
    SDL_PauseAudioDevice(kit.device, frozen || !playing ? 1 : 0);
}

void sdl_describe(char* text, size_t size, int64_t latency, int64_t offset) {
    std::snprintf(text, size,
                  "Sound latency: %d ms (%d ms estimated from a device buffer of %d frames, user offset %+d ms)",
                  ms(latency), ms(latency - offset), kit.device_buffer, ms(offset));
}

// Silent and offline: nothing to open; the stream follows host time.
void quiet_describe(char* text, size_t size, int64_t, int64_t) {
    std::snprintf(text, size, "Sound latency: none (silent output)");
}

// Values go by position, so they must follow the field order of KitOutputEntry. A null marks
// something the output does not provide; only SDL has a run function, so only its device is paused
// between plays.
const KitOutputEntry kit_outputs[] = {
    {"pulse", KitOutput::device, pulse_allowed, pulse_open, pulse_output_close, pulse_clock, nullptr,
     pulse_output_failed, nullptr, pulse_output_cork, pulse_describe},
    {"alsa", KitOutput::device, alsa_allowed, alsa_open, alsa_output_close, alsa_clock, nullptr, alsa_output_failed,
     nullptr, alsa_output_pause, alsa_describe},
    {"sdl", KitOutput::device, sdl_allowed, sdl_open, sdl_close, nullptr, sdl_clock, sdl_failed, sdl_run, sdl_freeze,
     sdl_describe},
    // Silent and offline follow host time, which stands still meanwhile.
    {"silent", KitOutput::silent, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, quiet_describe},
    {"offline", KitOutput::offline, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
     quiet_describe},
};

}  // namespace

const KitOutputEntry* kit_open_device(const MusicKitSetup& setup) {
    audio_backend_messages_off();
    // The counts restart before the open, since an output may begin filling at once and a later
    // reset would lose those frames.
    kit.delivered = 0;
    kit.delivered_at = KitClock::now();
    const char* driver = std::getenv("SDL_AUDIODRIVER");
    // An unset variable lets all three devices be tried. With "alsa", PulseAudio is skipped and
    // ALSA comes first, then SDL, whose entry accepts any name.
    for (const KitOutputEntry& entry : kit_outputs)
        if (entry.kind == KitOutput::device && entry.allowed(driver ? driver : "") && entry.open(setup))
            return &entry;
    return nullptr;
}

// Returns the first entry of the kind, so asking for a device would give the pulse entry,
// whichever one is open.
const KitOutputEntry* kit_output_of(KitOutput kind) {
    for (const KitOutputEntry& entry : kit_outputs)
        if (entry.kind == kind) return &entry;
    return nullptr;
}
