// The music kit of the web build. The replay is libopenmpt, as natively:
// heard through an AudioWorklet that runs it (the page's music.js), or, on a
// silent or offline output (the deterministic mode), run on the page's main
// thread and stepped with host time exactly as the native silent output is:
// the position after the stream has been mixed through the frame heard at
// the moment read for. The position the show polls is the one heard when its
// frame is seen: the worklet stamps every block it mixes with the context
// frame it starts at and the order and row it ends in, and the page looks up
// the stamp of the frame the audio context will output by then.
#include <emscripten.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "machine/host_table.h"
#include "machine/pause.h"
#include "machine/scanout.h"
#include "sound/heard_position.h"
#include "sound/music_kit.h"

// No console dialogue in the page, and no user offset (the kit leaves it
// unused): the browser picks the output device, and its timestamps carry the
// latency.
bool music_kit_dialogue(FILE*, FILE*, bool, MusicKitSetup*) { return true; }

// The page side (music.js), reached through Module.zlMusic.
EM_ASYNC_JS(int, web_music_open, (int heard, int rate), {
    return await Module.zlMusic.open(heard != 0, rate);
});
EM_ASYNC_JS(int, web_music_load, (const void* data, int size), {
    return await Module.zlMusic.load(HEAPU8.slice(data, data + size));
});
EM_JS(void, web_music_release, (), { Module.zlMusic.release(); });
EM_JS(void, web_music_play, (), { Module.zlMusic.play(); });
EM_JS(void, web_music_stop, (), { Module.zlMusic.stop(); });
EM_JS(void, web_music_jump, (int order), { Module.zlMusic.jump(order); });
EM_JS(void, web_music_restart, (), { Module.zlMusic.restart(); });
// The machine held still (the page's Pause key or button): the audio context
// is suspended where it is and resumed from there.
EM_JS(void, web_music_freeze, (int frozen), { Module.zlMusic.freeze(frozen != 0); });
// Position heard the given seconds from now, as order * 65536 + row; -1 when
// nothing has been heard yet.
EM_JS(int, web_music_heard, (double ahead), { return Module.zlMusic.heard(ahead); });
// Main-thread replay: mixes frames (in chunks of 64, as natively) and returns
// the position the stream ends in, order * 65536 + row.
EM_JS(int, web_music_mix, (int frames), { return Module.zlMusic.mix(frames); });

namespace {

constexpr int chunk_frames = 64;

struct WebKit {
    bool initialised = false;
    KitOutput output = KitOutput::silent;
    int32_t rate = 44100;
    bool loaded = false;
    bool uploaded = false;
    bool playing = false;
    double play_started = 0.0;
    int64_t mixed = 0;          // silent output: frames mixed since play
    int32_t mixed_position = 0; // and the position they end in
    uint32_t held_order = 0;
    uint32_t held_row = 0;
};

WebKit kit;
bool epoch_set = false;
double epoch = 0.0;

void set_epoch() {
    if (!epoch_set) {
        epoch = machine_host().time_seconds();
        epoch_set = true;
    }
}

bool heard_on_worklet() { return kit.output == KitOutput::device; }

// The moment the position and the timer are read for: when the picture being
// drawn now will be seen (never before now).
double moment_seconds() { return std::max(machine_host().time_seconds(), monitor_seen_at()); }

// Brings the silent stream up to the moment read for, through the frame
// heard then: the position is that of the mixed end.
void catch_up() {
    if (!kit.playing || heard_on_worklet()) return;
    int64_t target = timed_stream_frame(moment_seconds() - kit.play_started, kit.rate) + 1;
    while (kit.mixed < target) {
        int n = static_cast<int>(std::min<int64_t>(target - kit.mixed, chunk_frames));
        kit.mixed_position = web_music_mix(n);
        kit.mixed += n;
    }
}

void split(int32_t position, uint32_t* order, uint32_t* row) {
    *order = static_cast<uint32_t>(position >> 16);
    *row = static_cast<uint32_t>(position & 0xFFFF);
}

void current(uint32_t* order, uint32_t* row) {
    *order = kit.held_order;
    *row = kit.held_row;
    if (!kit.playing) return;
    catch_up();
    int32_t position = kit.mixed > 0 ? kit.mixed_position : -1;
    if (heard_on_worklet()) position = web_music_heard(moment_seconds() - machine_host().time_seconds());
    if (position < 0) *order = *row = 0;   // nothing heard yet
    else split(position, order, row);
}


void freeze_output(bool frozen) {
    if (kit.initialised && kit.output == KitOutput::device) web_music_freeze(frozen ? 1 : 0);
}

}  // namespace

bool music_kit_init(const MusicKitSetup* given) {
    MusicKitSetup setup;
    if (given) setup = *given;
    else music_kit_defaults(&setup);
    set_epoch();
    machine_add_pause_listener(freeze_output);
    if (kit.initialised) music_kit_shutdown();
    KitOutput wanted = music_kit_output_for(setup.output);
    kit.rate = setup.mixing_rate > 0 ? setup.mixing_rate : 44100;
    int rate = web_music_open(wanted == KitOutput::device, kit.rate);
    if (rate <= 0) {
        if (wanted == KitOutput::device && setup.output == KitOutput::automatic) {
            std::fprintf(stderr, "No sound device opened; playing on the silent device.\n");
            wanted = KitOutput::silent;
            rate = web_music_open(0, kit.rate);
        }
        if (rate <= 0) return false;
    }
    kit.rate = rate;
    kit.output = wanted;
    kit.playing = false;
    kit.held_order = kit.held_row = 0;
    kit.initialised = true;
    return true;
}

void music_kit_shutdown() {
    music_kit_stop();
    music_kit_release();
    kit.initialised = false;
}

void music_kit_reset() {
    music_kit_shutdown();
    kit = WebKit{};
    epoch_set = false;
    epoch = 0.0;
}

bool music_kit_ready() { return kit.initialised; }

bool music_kit_load(const void* data, size_t size) {
    music_kit_release();
    if (!data || size == 0 || size > 0x7FFFFFFF || !kit.initialised) return false;
    kit.loaded = web_music_load(data, static_cast<int>(size)) != 0;
    kit.uploaded = false;
    return kit.loaded;
}

bool music_kit_upload() {
    if (!kit.initialised || !kit.loaded) return false;
    web_music_jump(0);
    kit.uploaded = true;
    return true;
}

void music_kit_release() {
    music_kit_stop();
    if (kit.loaded) web_music_release();
    kit.loaded = false;
    kit.uploaded = false;
}

void music_kit_play() {
    if (!kit.initialised || !kit.uploaded || kit.playing) return;
    kit.playing = true;
    kit.mixed = 0;
    kit.play_started = machine_host().time_seconds();
    web_music_restart();
    if (heard_on_worklet()) web_music_play();
}

void music_kit_stop() {
    if (!kit.playing) return;
    uint32_t order = 0;
    uint32_t row = 0;
    current(&order, &row);
    kit.held_order = order;
    kit.held_row = row;
    kit.playing = false;
    if (heard_on_worklet()) web_music_stop();
}

bool music_kit_playing() { return kit.playing; }

uint32_t music_kit_timer() {
    set_epoch();
    double units = std::floor((moment_seconds() - epoch) * 65536.0);
    return static_cast<uint32_t>(static_cast<uint64_t>(std::max(0.0, units)));
}

void music_kit_position(uint32_t* order, uint32_t* row) {
    uint32_t o = 0;
    uint32_t r = 0;
    current(&o, &r);
    if (order) *order = o;
    if (row) *row = r;
}

void music_kit_jump(uint32_t order) {
    if (!kit.loaded) return;
    catch_up();
    web_music_jump(static_cast<int>(order));
}

// The page records no sound: a capture there takes pictures only.
size_t music_kit_render(float*, size_t) { return 0; }

KitOutput music_kit_output() { return kit.output; }
int32_t music_kit_rate() { return kit.rate; }
const char* music_kit_device() { return heard_on_worklet() ? "AudioWorklet" : ""; }
// The audio context's output timestamps already account for its latency.
int64_t music_kit_latency_frames() { return 0; }

void music_kit_describe_latency(char* text, size_t size) {
    if (text && size > 0)
        std::snprintf(text, size, "%s", heard_on_worklet() ? "Latency: from the audio context's output timestamps"
                                                           : "Latency: none (silent output)");
}
uint64_t music_kit_rendered_frames() { return static_cast<uint64_t>(kit.mixed); }

void music_kit_rendered_position(uint32_t* order, uint32_t* row) {
    uint32_t o = 0;
    uint32_t r = 0;
    if (kit.mixed > 0) split(kit.mixed_position, &o, &r);
    if (order) *order = o;
    if (row) *row = r;
}
