// Binding of the program to the music kit: set-up, module load and sample
// upload, playback, the kit's timer and the position being heard. Every
// operation is a no-op unless the configured player is the music kit (1).
#include "framework/music.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "framework/framework.h"
#include "framework/keyboard.h"
#include "framework/music_clock.h"
#include "framework/timer.h"
#include "machine/cpu.h"
#include "sound/music_kit.h"

uint8_t music_loaded = 0;
int32_t manual_sound_setup = 0;

namespace {

bool kit_selected() { return framework_config.player == 1; }

// Ends the program at once with status 1, after one console line.
[[noreturn]] void fail(const char* line) {
    std::fputs(line, stdout);
    std::fflush(stdout);
    music_kit_shutdown();
    std::exit(1);
}

// Reads a whole file into a malloc'd block; null when it cannot.
unsigned char* read_module(const char* path, size_t* size) {
    FILE* file = std::fopen(path, "rb");
    if (!file) return nullptr;
    unsigned char* data = nullptr;
    long length = -1;
    if (std::fseek(file, 0, SEEK_END) == 0) length = std::ftell(file);
    if (length > 0 && std::fseek(file, 0, SEEK_SET) == 0) {
        data = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(length)));
        if (data && std::fread(data, 1, static_cast<size_t>(length), file) != static_cast<size_t>(length)) {
            std::free(data);
            data = nullptr;
        }
    }
    std::fclose(file);
    *size = data ? static_cast<size_t>(length) : 0;
    return data;
}

}  // namespace

void music_start(const char* path) {
    if (!kit_selected()) framework_exit("No music player selected!");
    if (!path) path = "";
    FILE* probe = std::fopen(path, "rb");
    if (!probe) {
        std::string message = "\xFE ";
        message += path;
        message += " not found\n";
        framework_exit(message.c_str());
        return;   // only reached when the report callback returns
    }
    std::fclose(probe);

    if (music_loaded) music_stop();
    timer_remove();
    bool keyboard_was_installed = keyboard_installed != 0;
    keyboard_remove();

    MusicKitSetup setup;
    music_kit_defaults(&setup);
    setup.interactive = manual_sound_setup;
    if (!music_kit_init(&setup)) fail("\xFE Sound Init Failed!!!\r\n");

    size_t size = 0;
    unsigned char* module = read_module(path, &size);
    bool loaded = module && music_kit_load(module, size);
    std::free(module);
    if (!loaded) {
        std::string line = "\xFE Unable to load ";
        line += path;
        line += "\n";
        fail(line.c_str());
    }
    if (!music_kit_upload()) fail("\xFE Unable to upload samples\n");

    music_loaded = 1;
    if (keyboard_was_installed) keyboard_install();
}

void music_play() {
    if (!kit_selected() || !music_loaded) return;
    music_kit_play();
}

void music_stop() {
    if (!kit_selected() || !music_loaded) return;
    music_kit_stop();
    music_kit_release();
    music_kit_shutdown();
    music_loaded = 0;
}

void music_next_order() {
    if (!kit_selected() || !music_loaded) return;
    music_kit_jump(music_order + 1);
}

void music_previous_order() {
    if (!kit_selected() || !music_loaded) return;
    // There is no order before the first: stay at its start.
    music_kit_jump(music_order > 0 ? music_order - 1 : 0);
}

uint32_t music_timer() {
    if (!kit_selected()) return 0;
    service_point(ServicePoint::timer_query);
    return music_kit_timer();
}

void music_position(uint32_t* order, uint32_t* row) {
    uint32_t o = 0;
    uint32_t r = 0;
    if (kit_selected()) music_kit_position(&o, &r);
    if (order) *order = o;
    if (row) *row = r;
}
