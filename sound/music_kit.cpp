// The music kit: one libopenmpt module mixed into a stream of stereo frames.
// Each mixed chunk is stamped with the order and row it ends in, so that the
// position reported is the one of the frame being heard, not the one being
// mixed. Which frame is heard comes from the output: the sound server's own
// latency on PulseAudio, the PCM's delay on ALSA, an estimate from the buffer
// size on other SDL outputs, host time on the silent and offline outputs; a
// user offset covers what no output can see. The timer is host time since the
// kit was first set up.
#include "sound/music_kit.h"

#include <SDL2/SDL.h>
#include <libopenmpt/libopenmpt.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include <unistd.h>

#include "sound/audio_quiet.h"
#include "machine/host_table.h"
#include "sound/music_kit_alsa.h"
#include "sound/music_kit_pulse.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int chunk_frames = 64;        // stamp granularity: about 1.5 ms at 44.1 kHz
constexpr size_t ring_size = 16384;     // stamps kept: several seconds of stream

struct Stamp {
    int64_t frame;    // first stream frame of the chunk
    uint32_t order;   // position at the chunk's end
    uint32_t row;
};

// Where a device output's sound goes.
enum class Path : uint8_t { none, sdl, pulse, alsa };

struct Kit {
    std::mutex lock;                    // the output fills from its own thread
    bool initialised = false;
    bool sdl_audio = false;             // we initialised SDL's audio subsystem
    KitOutput output = KitOutput::silent;
    int32_t rate = 44100;
    Path path = Path::none;
    SDL_AudioDeviceID device = 0;
    std::string device_name;
    int32_t device_buffer = 0;
    int64_t offset_frames = 0;          // the user's extra delay of the sound

    openmpt_module* module = nullptr;
    bool uploaded = false;
    bool playing = false;

    // The stream: frames mixed since play, and their stamps.
    int64_t mixed = 0;
    std::vector<Stamp> ring = std::vector<Stamp>(ring_size);
    size_t ring_first = 0;
    size_t ring_count = 0;
    std::vector<float> scratch = std::vector<float>(chunk_frames * 2);

    // Device output: frames handed to the device since it opened, when the
    // last ones were, and where the stream began (the frame after play).
    int64_t delivered = 0;
    Clock::time_point delivered_at;
    int64_t stream_base = 0;
    int64_t newest_heard = -1;          // the heard frame never steps back within a play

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
};

Kit kit;
bool epoch_set = false;
double epoch = 0.0;

double now_seconds() { return machine_host().time_seconds(); }

void set_epoch() {
    if (!epoch_set) {
        epoch = now_seconds();
        epoch_set = true;
    }
}

void push_stamp(int64_t frame, uint32_t order, uint32_t row) {
    size_t slot = (kit.ring_first + kit.ring_count) % ring_size;
    kit.ring[slot] = {frame, order, row};
    if (kit.ring_count < ring_size) ++kit.ring_count;
    else kit.ring_first = (kit.ring_first + 1) % ring_size;
}

// The stamp in force at a stream frame (the newest one at or before it).
bool stamp_at(int64_t frame, uint32_t* order, uint32_t* row) {
    if (kit.ring_count == 0 || frame < kit.ring[kit.ring_first].frame) return false;
    size_t lo = 0;
    size_t hi = kit.ring_count;   // invariant: stamp lo is at or before frame
    while (hi - lo > 1) {
        size_t mid = (lo + hi) / 2;
        if (kit.ring[(kit.ring_first + mid) % ring_size].frame <= frame) lo = mid;
        else hi = mid;
    }
    const Stamp& s = kit.ring[(kit.ring_first + lo) % ring_size];
    *order = s.order;
    *row = s.row;
    return true;
}

// Mixes frames into out (or into scratch when out is null), stamping chunks.
// Call with the lock held and a module loaded.
void mix(float* out, int64_t frames) {
    while (frames > 0) {
        int n = static_cast<int>(std::min<int64_t>(frames, chunk_frames));
        float* dest = out ? out : kit.scratch.data();
        size_t got = openmpt_module_read_interleaved_float_stereo(kit.module, kit.rate, n, dest);
        if (got < static_cast<size_t>(n))
            std::fill(dest + got * 2, dest + static_cast<size_t>(n) * 2, 0.0f);
        push_stamp(kit.mixed,
                   static_cast<uint32_t>(std::max(0, openmpt_module_get_current_order(kit.module))),
                   static_cast<uint32_t>(std::max(0, openmpt_module_get_current_row(kit.module))));
        kit.mixed += n;
        frames -= n;
        if (out) out += static_cast<size_t>(n) * 2;
    }
}

void mix_into_backlog(int64_t frames) {
    size_t old = kit.backlog.size();
    kit.backlog.resize(old + static_cast<size_t>(frames) * 2);
    mix(kit.backlog.data() + old, frames);
}

// Stream frame that host time has reached (silent and offline outputs).
int64_t timed_stream_frame() {
    double elapsed = now_seconds() - kit.play_started;
    if (elapsed <= 0.0) return 0;
    return static_cast<int64_t>(std::floor(elapsed * kit.rate));
}

// Brings a silent or offline stream up to host time. Lock held.
void catch_up() {
    if (!kit.playing || kit.output == KitOutput::device) return;
    int64_t target = timed_stream_frame();
    if (target <= kit.mixed) return;
    if (kit.output == KitOutput::offline) mix_into_backlog(target - kit.mixed);
    else mix(nullptr, target - kit.mixed);
}

// A device output's frames written and latency at one instant. The PulseAudio
// and ALSA outputs' clocks are read without the kit's lock (the PulseAudio
// fill takes that lock under the output's own); the SDL estimate is made
// under the lock.
struct DeviceClock {
    bool known = false;
    int64_t written = 0;
    int64_t latency = 0;
};

DeviceClock read_output_clock() {
    DeviceClock clock;
    if (kit.path == Path::pulse) {
        PulseTiming t = pulse_output_timing();
        clock = {t.known, t.written, t.latency};
    } else if (kit.path == Path::alsa) {
        AlsaTiming t = alsa_output_timing();
        clock = {t.known, t.written, t.latency};
    }
    return clock;
}

// The SDL estimate: the buffer just handed over plays after the one now
// playing, so at a callback the newest frame is two buffers from being heard,
// and one buffer just before the next callback. Lock held.
DeviceClock sdl_clock() {
    DeviceClock clock;
    clock.known = true;
    clock.written = kit.delivered;
    const int64_t buffer = kit.device_buffer;
    double since = std::chrono::duration<double>(Clock::now() - kit.delivered_at).count();
    int64_t moved = static_cast<int64_t>(since * kit.rate);
    clock.latency = 2 * buffer - std::clamp<int64_t>(moved, 0, buffer);
    return clock;
}

// The latency in use: the device's, plus the user's offset. Lock held.
DeviceClock device_clock(const DeviceClock& output_clock) {
    DeviceClock clock = kit.path == Path::sdl ? sdl_clock() : output_clock;
    clock.latency += kit.offset_frames;
    return clock;
}

// The stream frame being heard now; negative before the first. A server's
// timing report may move the estimate back by a little: the position holds
// instead. Lock held.
int64_t heard_frame(const DeviceClock& output_clock) {
    if (kit.output != KitOutput::device) return timed_stream_frame();
    DeviceClock clock = device_clock(output_clock);
    if (!clock.known) return kit.newest_heard;
    kit.newest_heard = std::max(kit.newest_heard, clock.written - clock.latency - kit.stream_base);
    return kit.newest_heard;
}

// Fills an output buffer: the stream while playing, silence otherwise.
void fill_output(float* stereo, int64_t frames) {
    std::lock_guard<std::mutex> guard(kit.lock);
    if (kit.playing && kit.module) mix(stereo, frames);
    else std::fill(stereo, stereo + frames * 2, 0.0f);
    kit.delivered += frames;
    kit.delivered_at = Clock::now();
}

void device_callback(void*, Uint8* stream, int length) {
    fill_output(reinterpret_cast<float*>(stream), length / static_cast<int>(2 * sizeof(float)));
}

// The PulseAudio stream of the kit's own.
bool open_pulse(const MusicKitSetup& setup) {
    int32_t rate = setup.mixing_rate > 0 ? setup.mixing_rate : 44100;
    int32_t latency = 2 * std::clamp(setup.buffer_frames, 64, 16384);
    if (!pulse_output_open(setup.device_name, rate, latency, fill_output)) return false;
    kit.path = Path::pulse;
    kit.rate = rate;
    kit.device_buffer = latency / 2;
    kit.device_name = setup.device_name[0] ? setup.device_name : "default";
    return true;
}

// The ALSA PCM of the kit's own (named by device_name, or the default one).
bool open_alsa(const MusicKitSetup& setup) {
    int32_t rate = setup.mixing_rate > 0 ? setup.mixing_rate : 44100;
    int32_t period = std::clamp(setup.buffer_frames, 64, 16384);
    if (!alsa_output_open(setup.device_name, &rate, period, fill_output)) return false;
    kit.path = Path::alsa;
    kit.rate = rate;
    kit.device_buffer = period;
    kit.device_name = setup.device_name[0] ? setup.device_name : "default";
    return true;
}

bool open_sdl(const MusicKitSetup& setup) {
    if (!SDL_WasInit(SDL_INIT_AUDIO)) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
        kit.sdl_audio = true;
    }
    SDL_AudioSpec want{};
    want.freq = setup.mixing_rate > 0 ? setup.mixing_rate : 44100;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = static_cast<Uint16>(std::clamp(setup.buffer_frames, 64, 16384));
    want.callback = device_callback;
    SDL_AudioSpec have{};
    const char* name = setup.device_name[0] ? setup.device_name : nullptr;
    SDL_AudioDeviceID id = SDL_OpenAudioDevice(name, 0, &want, &have,
                                               SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_SAMPLES_CHANGE);
    if (id == 0) {
        if (kit.sdl_audio) SDL_QuitSubSystem(SDL_INIT_AUDIO);
        kit.sdl_audio = false;
        return false;
    }
    kit.path = Path::sdl;
    kit.device = id;
    kit.rate = have.freq;
    kit.device_buffer = have.samples;
    kit.device_name = name ? name : "default";
    return true;
}

// Opens a device output: PulseAudio where a server answers, else ALSA, else
// SDL; SDL_AUDIODRIVER, when set, names the one sound system to use (SDL
// alone for a driver of SDL's other than these). Called without the lock
// (the outputs fill through it).
bool open_device(const MusicKitSetup& setup) {
    audio_backend_messages_off();
    kit.delivered = 0;
    kit.delivered_at = Clock::now();
    const char* driver = std::getenv("SDL_AUDIODRIVER");
    const std::string chosen = driver ? driver : "";
    const bool pulse = chosen.empty() || chosen == "pulseaudio" || chosen == "pipewire";
    const bool alsa = chosen.empty() || chosen == "alsa";
    return (pulse && open_pulse(setup)) || (alsa && open_alsa(setup)) || open_sdl(setup);
}

void close_device() {
    if (kit.path == Path::pulse) pulse_output_close();
    if (kit.path == Path::alsa) alsa_output_close();
    if (kit.device) SDL_CloseAudioDevice(kit.device);
    kit.device = 0;
    if (kit.sdl_audio) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    kit.sdl_audio = false;
    kit.path = Path::none;
}

void reset_stream() {
    kit.mixed = 0;
    kit.ring_first = kit.ring_count = 0;
    kit.backlog.clear();
    kit.backlog_read = 0;
    kit.backlog_first = 0;
}

}  // namespace

bool music_kit_init(const MusicKitSetup* given) {
    MusicKitSetup setup;
    if (given) setup = *given;
    else music_kit_defaults(&setup);
    set_epoch();
    if (kit.initialised) music_kit_shutdown();
    if (setup.interactive) {
        // The dialogue needs a line-reading terminal, not the raw key mode.
        machine_host().console_lines(true);
        music_kit_dialogue(stdin, stdout, isatty(fileno(stdin)) != 0, &setup);
        machine_host().console_lines(false);
    }

    kit.device = 0;
    kit.device_name.clear();
    kit.device_buffer = 0;
    kit.rate = setup.mixing_rate > 0 ? setup.mixing_rate : 44100;
    kit.offset_frames = 0;   // the silent and offline outputs stay exact
    KitOutput wanted = music_kit_output_for(setup.output);
    if (wanted == KitOutput::device) {
        if (!open_device(setup)) {
            if (setup.output != KitOutput::automatic) return false;
            // No sound, but the show keeps its time; one line says why.
            const char* why = SDL_GetError();
            if (why != nullptr && *why != '\0')
                std::fprintf(stderr, "No sound device opened (%s); playing on the silent device.\n", why);
            else
                std::fprintf(stderr, "No sound device opened; playing on the silent device.\n");
            wanted = KitOutput::silent;
        }
        kit.offset_frames = static_cast<int64_t>(setup.offset_ms) * kit.rate / 1000;
    }

    std::unique_lock<std::mutex> guard(kit.lock);
    kit.output = wanted;
    kit.init_time = now_seconds();
    kit.out_pos = 0;
    kit.play_start_out = -1;
    kit.stop_out = -1;
    kit.playing = false;
    kit.held_order = kit.held_row = 0;
    reset_stream();
    kit.initialised = true;
    guard.unlock();
    if (setup.interactive) {
        char line[160];
        music_kit_describe_latency(line, sizeof line);
        std::printf("%s\n", line);
        std::fflush(stdout);
    }
    return true;
}

void music_kit_shutdown() {
    music_kit_stop();
    music_kit_release();
    // Closing waits for a running fill, which takes the lock.
    close_device();
    std::lock_guard<std::mutex> guard(kit.lock);
    kit.device_name.clear();
    kit.initialised = false;
}

bool music_kit_ready() { return kit.initialised; }

bool music_kit_load(const void* data, size_t size) {
    music_kit_release();
    if (!data || size == 0) return false;
    int error = 0;
    const char* message = nullptr;
    openmpt_module* module = openmpt_module_create_from_memory2(
        data, size, openmpt_log_func_silent, nullptr, openmpt_error_func_ignore, nullptr,
        &error, &message, nullptr);
    if (message) openmpt_free_string(message);
    if (!module) return false;
    const char* type = openmpt_module_get_metadata(module, "type");
    bool is_xm = type && std::strcmp(type, "xm") == 0;
    if (type) openmpt_free_string(type);
    if (!is_xm || openmpt_module_get_num_orders(module) <= 0) {
        openmpt_module_destroy(module);
        return false;
    }
    openmpt_module_set_repeat_count(module, -1);
    std::lock_guard<std::mutex> guard(kit.lock);
    kit.module = module;
    kit.uploaded = false;
    return true;
}

bool music_kit_upload() {
    std::lock_guard<std::mutex> guard(kit.lock);
    if (!kit.initialised || !kit.module) return false;
    openmpt_module_set_position_order_row(kit.module, 0, 0);
    reset_stream();
    kit.uploaded = true;
    return true;
}

void music_kit_release() {
    music_kit_stop();
    std::lock_guard<std::mutex> guard(kit.lock);
    if (kit.module) openmpt_module_destroy(kit.module);
    kit.module = nullptr;
    kit.uploaded = false;
}

void music_kit_play() {
    std::unique_lock<std::mutex> guard(kit.lock);
    if (!kit.initialised || !kit.uploaded || kit.playing) return;
    reset_stream();
    kit.playing = true;
    kit.stream_base = kit.delivered;
    kit.newest_heard = -1;
    kit.play_started = now_seconds();
    kit.play_start_out = static_cast<int64_t>(std::floor((kit.play_started - kit.init_time) * kit.rate));
    kit.stop_out = -1;
    if (kit.path == Path::sdl) {
        SDL_AudioDeviceID id = kit.device;
        guard.unlock();
        SDL_PauseAudioDevice(id, 0);
    }
}

void music_kit_stop() {
    DeviceClock output_clock = read_output_clock();
    std::unique_lock<std::mutex> guard(kit.lock);
    if (!kit.playing) return;
    catch_up();
    uint32_t order = 0;
    uint32_t row = 0;
    if (stamp_at(heard_frame(output_clock), &order, &row)) {
        kit.held_order = order;
        kit.held_row = row;
    }
    kit.playing = false;
    kit.stop_out = static_cast<int64_t>(std::floor((now_seconds() - kit.init_time) * kit.rate));
    if (kit.path == Path::sdl) {
        SDL_AudioDeviceID id = kit.device;
        guard.unlock();
        SDL_PauseAudioDevice(id, 1);
    }
}

bool music_kit_playing() {
    std::lock_guard<std::mutex> guard(kit.lock);
    return kit.playing;
}

uint32_t music_kit_timer() {
    set_epoch();
    double units = std::floor((now_seconds() - epoch) * 65536.0);
    return static_cast<uint32_t>(static_cast<uint64_t>(std::max(0.0, units)));
}

void music_kit_position(uint32_t* order, uint32_t* row) {
    DeviceClock output_clock = read_output_clock();
    std::lock_guard<std::mutex> guard(kit.lock);
    uint32_t o = kit.held_order;
    uint32_t r = kit.held_row;
    if (kit.playing) {
        catch_up();
        if (!stamp_at(heard_frame(output_clock), &o, &r)) o = r = 0;   // nothing heard yet
    }
    if (order) *order = o;
    if (row) *row = r;
}

void music_kit_jump(uint32_t order) {
    std::lock_guard<std::mutex> guard(kit.lock);
    if (!kit.module) return;
    catch_up();
    openmpt_module_set_position_order_row(kit.module, static_cast<int32_t>(order), 0);
}

size_t music_kit_render(float* stereo, size_t frames) {
    std::lock_guard<std::mutex> guard(kit.lock);
    if (!kit.initialised || kit.output != KitOutput::offline || !stereo) return 0;
    for (size_t i = 0; i < frames; ++i, ++kit.out_pos) {
        float* dest = stereo + i * 2;
        bool streaming = kit.play_start_out >= 0 && kit.out_pos >= kit.play_start_out &&
                         (kit.stop_out < 0 || kit.out_pos < kit.stop_out) && kit.module;
        if (!streaming) {
            dest[0] = dest[1] = 0.0f;
            continue;
        }
        int64_t stream_frame = kit.out_pos - kit.play_start_out;
        if (stream_frame < kit.backlog_first) {   // dropped at a restart
            dest[0] = dest[1] = 0.0f;
            continue;
        }
        int64_t available = kit.mixed - kit.backlog_first;
        if (stream_frame - kit.backlog_first >= available) {
            if (!kit.playing) {
                dest[0] = dest[1] = 0.0f;
                continue;
            }
            mix_into_backlog(std::max<int64_t>(chunk_frames, static_cast<int64_t>(frames - i)));
        }
        size_t at = kit.backlog_read + static_cast<size_t>(stream_frame - kit.backlog_first) * 2;
        dest[0] = kit.backlog[at];
        dest[1] = kit.backlog[at + 1];
    }
    // Drop what has been handed out.
    int64_t taken = kit.out_pos - std::max<int64_t>(kit.play_start_out, 0) - kit.backlog_first;
    if (kit.play_start_out >= 0 && taken > 0) {
        taken = std::min<int64_t>(taken, kit.mixed - kit.backlog_first);
        kit.backlog_read += static_cast<size_t>(taken) * 2;
        kit.backlog_first += taken;
        if (kit.backlog_read > (1u << 20)) {
            kit.backlog.erase(kit.backlog.begin(), kit.backlog.begin() + static_cast<ptrdiff_t>(kit.backlog_read));
            kit.backlog_read = 0;
        }
    }
    return frames;
}

KitOutput music_kit_output() { return kit.output; }
int32_t music_kit_rate() { return kit.rate; }
const char* music_kit_device() { return kit.path != Path::none ? kit.device_name.c_str() : ""; }

int64_t music_kit_latency_frames() {
    DeviceClock output_clock = read_output_clock();
    std::lock_guard<std::mutex> guard(kit.lock);
    if (kit.output != KitOutput::device) return 0;
    return device_clock(output_clock).latency;
}

void music_kit_describe_latency(char* text, size_t size) {
    if (!text || size == 0) return;
    int64_t latency = music_kit_latency_frames();
    std::lock_guard<std::mutex> guard(kit.lock);
    auto ms = [](int64_t frames) { return static_cast<int>(frames * 1000 / std::max(1, kit.rate)); };
    if (kit.output != KitOutput::device)
        std::snprintf(text, size, "Sound latency: none (silent output)");
    else if (kit.path == Path::pulse)
        std::snprintf(text, size, "Sound latency: %d ms (%d ms as the PulseAudio server reports it, user offset %+d ms)",
                      ms(latency), ms(latency - kit.offset_frames), ms(kit.offset_frames));
    else if (kit.path == Path::alsa)
        std::snprintf(text, size, "Sound latency: %d ms (%d ms as ALSA reports the delay of %s, user offset %+d ms)",
                      ms(latency), ms(latency - kit.offset_frames), kit.device_name.c_str(), ms(kit.offset_frames));
    else
        std::snprintf(text, size,
                      "Sound latency: %d ms (%d ms estimated from a device buffer of %d frames, user offset %+d ms)",
                      ms(latency), ms(latency - kit.offset_frames), kit.device_buffer, ms(kit.offset_frames));
}

uint64_t music_kit_rendered_frames() {
    std::lock_guard<std::mutex> guard(kit.lock);
    return static_cast<uint64_t>(kit.mixed);
}

void music_kit_rendered_position(uint32_t* order, uint32_t* row) {
    std::lock_guard<std::mutex> guard(kit.lock);
    uint32_t o = 0;
    uint32_t r = 0;
    if (kit.ring_count > 0) {
        const Stamp& s = kit.ring[(kit.ring_first + kit.ring_count - 1) % ring_size];
        o = s.order;
        r = s.row;
    }
    if (order) *order = o;
    if (row) *row = r;
}
