// The music kit: one libopenmpt module mixed into a stream of stereo frames.
// Each mixed chunk is stamped with the order and row it ends in, so that the
// position reported is the one of the frame being heard, not the one being
// mixed. Which frame is heard comes from the output: the sound server's own
// latency on PulseAudio, the PCM's delay on ALSA, an estimate from the buffer
// size on other SDL outputs, host time on the silent and offline outputs; a
// user offset covers what no output can see. The timer is host time since the
// kit was first set up. Here: the kit's calls; the outputs are a table
// (kit_outputs.cpp), the mixing is kit_mixing.cpp, the heard position
// heard_position.cpp, a lost device's recovery output_keeper.cpp.
#include "sound/music_kit.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include <unistd.h>

#include "machine/host_table.h"
#include "machine/pause.h"
#include "sound/kit_mixing.h"
#include "sound/kit_outputs.h"
#include "sound/kit_state.h"
#include "sound/output_keeper.h"

namespace {

void set_epoch() {
    if (!kit.epoch_set) {
        kit.epoch = kit_now();
        kit.epoch_set = true;
    }
}

// The output's clock, read without the lock (the PulseAudio fill takes the
// kit's lock under the output's own); none while the keeper has the device.
OutputClock read_output_clock() {
    keeper_watch();
    if (keeper_has_device()) return OutputClock{};
    return kit.out && kit.out->clock ? kit.out->clock() : OutputClock{};
}

// The latency in use: the device's, plus the user's offset. Lock held.
OutputClock device_clock(const OutputClock& output_clock) {
    OutputClock clock = kit.out && kit.out->locked_clock ? kit.out->locked_clock() : output_clock;
    clock.latency += kit.offset_frames;
    return clock;
}

// The stream frame heard at the moment read for; negative before the first.
// Lock held.
int64_t heard_frame(const OutputClock& output_clock) {
    if (kit.output != KitOutput::device) return kit_timed_frame();
    const OutputClock clock = device_clock(output_clock);
    const int64_t ahead = std::llround((kit_moment() - kit_now()) * kit.rate);
    const int64_t before = kit.newest_heard;
    int64_t heard = 0;
    if (!keeper_heard_frame(clock, ahead, &heard))
        heard = device_heard_frame(clock, kit.stream_base, ahead, &kit.newest_heard);
    if (kit.newest_heard != before) kit.newest_heard_at = kit_now();
    return heard;
}

void close_output() {
    if (kit.out && kit.out->close) kit.out->close();
    kit.out = nullptr;
}

// The machine held still by its host's Pause key, and going on.
void freeze_output(bool frozen) {
    const KitOutputEntry* out = nullptr;
    {
        std::lock_guard<std::mutex> guard(kit.lock);
        out = kit.out;
    }
    if (out && out->freeze) out->freeze(frozen);
}

}  // namespace

bool music_kit_init(const MusicKitSetup* given) {
    MusicKitSetup setup;
    if (given) setup = *given;
    else music_kit_defaults(&setup);
    set_epoch();
    machine_add_pause_listener(freeze_output);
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
    const KitOutputEntry* out = nullptr;
    if (wanted == KitOutput::device) {
        out = kit_open_device(setup);
        if (!out) {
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
    if (!out) out = kit_output_of(wanted);

    if (out->kind == KitOutput::device) keeper_begin(setup);
    std::unique_lock<std::mutex> guard(kit.lock);
    kit.output = wanted;
    kit.out = out;
    kit.init_time = kit_now();
    kit.out_pos = 0;
    kit.play_start_out = -1;
    kit.stop_out = -1;
    kit.playing = false;
    kit.held_order = kit.held_row = 0;
    kit_reset_stream();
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
    // Closing waits for a running fill, which takes the lock. A lost output
    // is closed already.
    if (keeper_end()) kit.out = nullptr;
    close_output();
    std::lock_guard<std::mutex> guard(kit.lock);
    kit.device_name.clear();
    kit.initialised = false;
}

void music_kit_reset() {
    music_kit_shutdown();
    std::lock_guard<std::mutex> guard(kit.lock);
    kit.output = KitOutput::silent;
    kit.rate = 44100;
    kit.device_buffer = 0;
    kit.offset_frames = 0;
    kit_reset_stream();
    kit.delivered = 0;
    kit.delivered_at = KitClock::time_point{};
    kit.stream_base = 0;
    kit.newest_heard = -1;
    kit.play_started = 0.0;
    kit.init_time = 0.0;
    kit.out_pos = 0;
    kit.play_start_out = -1;
    kit.stop_out = -1;
    kit.held_order = kit.held_row = 0;
    kit.epoch_set = false;
    kit.epoch = 0.0;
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
    kit_reset_stream();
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
    kit_reset_stream();
    kit.playing = true;
    kit.stream_base = kit.delivered;
    kit.newest_heard = -1;
    kit.play_started = kit_now();
    keeper_play();
    kit.play_start_out = static_cast<int64_t>(std::floor((kit.play_started - kit.init_time) * kit.rate));
    kit.stop_out = -1;
    if (void (*run)(bool) = kit.out && !keeper_has_device() ? kit.out->run : nullptr) {
        guard.unlock();
        run(true);
    }
}

void music_kit_stop() {
    OutputClock output_clock = read_output_clock();
    std::unique_lock<std::mutex> guard(kit.lock);
    if (!kit.playing) return;
    kit_catch_up();
    uint32_t order = 0;
    uint32_t row = 0;
    if (stamp_at(kit.ring, heard_frame(output_clock), &order, &row)) {
        kit.held_order = order;
        kit.held_row = row;
    }
    kit.playing = false;
    kit.stop_out = static_cast<int64_t>(std::floor((kit_now() - kit.init_time) * kit.rate));
    if (void (*run)(bool) = kit.out && !keeper_has_device() ? kit.out->run : nullptr) {
        guard.unlock();
        run(false);
    }
}

bool music_kit_playing() {
    std::lock_guard<std::mutex> guard(kit.lock);
    return kit.playing;
}

uint32_t music_kit_timer() {
    set_epoch();
    double units = std::floor((kit_moment() - kit.epoch) * 65536.0);
    return static_cast<uint32_t>(static_cast<uint64_t>(std::max(0.0, units)));
}

void music_kit_position(uint32_t* order, uint32_t* row) {
    OutputClock output_clock = read_output_clock();
    std::lock_guard<std::mutex> guard(kit.lock);
    uint32_t o = kit.held_order;
    uint32_t r = kit.held_row;
    if (kit.playing) {
        kit_catch_up();
        if (!stamp_at(kit.ring, heard_frame(output_clock), &o, &r)) o = r = 0;   // nothing heard yet
    }
    if (order) *order = o;
    if (row) *row = r;
}

void music_kit_jump(uint32_t order) {
    std::lock_guard<std::mutex> guard(kit.lock);
    if (!kit.module) return;
    kit_catch_up();
    openmpt_module_set_position_order_row(kit.module, static_cast<int32_t>(order), 0);
}

KitOutput music_kit_output() { return kit.output; }
int32_t music_kit_rate() { return kit.rate; }
const char* music_kit_device() {
    return kit.out && kit.out->kind == KitOutput::device && !keeper_has_device() ? kit.device_name.c_str() : "";
}

int64_t music_kit_latency_frames() {
    OutputClock output_clock = read_output_clock();
    std::lock_guard<std::mutex> guard(kit.lock);
    if (kit.output != KitOutput::device) return 0;
    return device_clock(output_clock).latency;
}

void music_kit_describe_latency(char* text, size_t size) {
    if (!text || size == 0) return;
    int64_t latency = music_kit_latency_frames();
    std::lock_guard<std::mutex> guard(kit.lock);
    if (kit.output != KitOutput::device || !kit.out) kit_output_of(KitOutput::silent)->describe(text, size, 0, 0);
    else kit.out->describe(text, size, latency, kit.offset_frames);
}

uint64_t music_kit_rendered_frames() {
    std::lock_guard<std::mutex> guard(kit.lock);
    return static_cast<uint64_t>(kit.mixed);
}

void music_kit_rendered_position(uint32_t* order, uint32_t* row) {
    std::lock_guard<std::mutex> guard(kit.lock);
    uint32_t o = 0;
    uint32_t r = 0;
    stamp_newest(kit.ring, &o, &r);
    if (order) *order = o;
    if (row) *row = r;
}
