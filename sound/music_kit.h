// The music kit of the stand-in PC: sound set-up, XM loading, sample upload,
// playback, position and timer. Rendering is done by libopenmpt; output goes
// to a PulseAudio stream of the kit's own where a server answers, else to an
// SDL audio device, to nothing (silent, keeps time) or to a buffer that a
// capture tool drains (offline).
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

enum class KitOutput : uint8_t {
    automatic,   // the default device; silent when none opens (always silent when headless)
    device,      // a PulseAudio sink or SDL audio device (device_name, or the default when empty)
    silent,      // no sound; the stream advances with host time
    offline,     // no sound; the stream advances with host time and is kept for music_kit_render
};

struct MusicKitSetup {
    int32_t interactive;      // ask on the console which output and mixing rate to use
    KitOutput output;
    char device_name[128];
    int32_t mixing_rate;      // frames per second
    int32_t buffer_frames;    // device buffer size; the output latency asked for is twice this
    int32_t offset_ms;        // the sound's delay beyond what the output reports (device outputs)
};

// The user offset's limits and the environment variable that sets it (the
// console set-up does not ask for it, and nothing remembers it between runs).
constexpr int32_t music_kit_offset_limit_ms = 1000;
constexpr const char* music_kit_offset_variable = "ZL_AUDIO_OFFSET_MS";

// The defaults music_kit_defaults hands out; a tool may change them before
// the program sets the kit up (the capture tool picks the offline output).
// music_kit_defaults adds the user offset from ZL_AUDIO_OFFSET_MS.
extern MusicKitSetup music_kit_preset;
void music_kit_defaults(MusicKitSetup* setup);
// A user offset in milliseconds from text: a whole number within the limits,
// with an optional sign. False for anything else.
bool music_kit_parse_offset(const char* text, int32_t* offset_ms);
// The output asked for, with automatic resolved: silent on the headless
// host, the default device elsewhere.
KitOutput music_kit_output_for(KitOutput asked);

// The console set-up: lists the outputs and mixing rates on out, reads the
// choices from in. A closed input, or one that is not a terminal, keeps the
// defaults already in setup. Returns false only when the SDL audio system
// cannot be asked for its devices (the silent output is offered regardless).
bool music_kit_dialogue(FILE* in, FILE* out, bool in_is_terminal, MusicKitSetup* setup);

// Sets up the sound system (running the dialogue first when setup->interactive
// is set, and printing the latency line after it). False when the chosen
// output cannot be opened.
bool music_kit_init(const MusicKitSetup* setup);
void music_kit_shutdown();
// Power-on: shut down, the timer's start forgotten (the next set-up starts
// it again), nothing held. The preset stays: it is the tool's choice.
void music_kit_reset();
bool music_kit_ready();

// Loads an XM module from bytes (copied). False for anything that is not an
// XM module the player accepts; the previous module, if any, is released.
bool music_kit_load(const void* data, size_t size);
// Prepares the loaded module for the output ("uploads" its samples). False
// without a module or an initialised sound system.
bool music_kit_upload();
void music_kit_release();

// Playback repeats the module forever. Stop silences the output; the timer
// runs on.
void music_kit_play();
void music_kit_stop();
bool music_kit_playing();

// Both are read for the moment the picture being drawn now will be seen
// (monitor_seen_at: the monitor's next refresh and the host's way to the
// screen), so that each frame shows what is heard while it is on the screen.
// Time since the kit was first set up, in 1/65536 s. Never stops.
uint32_t music_kit_timer();
// The order and row heard then: the output's latency (as the sound server
// reports it, or estimated from the device buffer) and the user offset
// compensated.
void music_kit_position(uint32_t* order, uint32_t* row);
// Jumps to row 0 of an order.
void music_kit_jump(uint32_t order);

// Offline output: the next frames of the stream as interleaved stereo floats.
// Frames that playback has not reached yet are rendered on demand; before
// play and after stop they are silence. Returns the frames written (frames,
// or 0 when the output is not offline).
size_t music_kit_render(float* stereo, size_t frames);

// Inspection (tools, tests).
KitOutput music_kit_output();
int32_t music_kit_rate();
const char* music_kit_device();          // name of the open device ("default" for the default one), "" otherwise
int64_t music_kit_latency_frames();      // the latency in use now, offset included; 0 when not a device
// One line naming the latency in use and where it comes from.
void music_kit_describe_latency(char* text, size_t size);
uint64_t music_kit_rendered_frames();    // frames mixed since play
void music_kit_rendered_position(uint32_t* order, uint32_t* row);   // at the newest mixed frame
