// The console dialogue of the music kit's set-up: it picks an output and a
// mixing rate.
#include <SDL2/SDL.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "sound/audio_quiet.h"
#include "sound/music_kit.h"

namespace {

constexpr int32_t mixing_rates[] = {11025, 22050, 32000, 44100, 48000};

// One whole line of input without its line end, however long; false when
// the input ends before anything was read.
bool read_line(FILE* in, std::string* line) {
    line->clear();
    int c;
    while ((c = std::fgetc(in)) != EOF && c != '\n') line->push_back(static_cast<char>(c));
    return c != EOF || !line->empty();
}

// Reads one choice from 1 to count; an empty answer keeps the default. -1
// when input ends.
int ask(FILE* in, FILE* out, const char* question, int count, int default_choice) {
    std::string line;
    for (;;) {
        std::fprintf(out, "%s [%d]: ", question, default_choice);
        std::fflush(out);
        if (!read_line(in, &line)) {
            std::fputc('\n', out);
            return -1;
        }
        const char* p = line.c_str();
        const char* const line_end = p + line.size();   // a zero byte inside is no line end
        while (*p == ' ' || *p == '\t') ++p;
        if (*p == '\r' || p == line_end) return default_choice;
        char* end = nullptr;
        long choice = std::strtol(p, &end, 10);
        while (end && (*end == ' ' || *end == '\t' || *end == '\r')) ++end;
        if (end == line_end && choice >= 1 && choice <= count) return static_cast<int>(choice);
        std::fprintf(out, "Please answer with a number from 1 to %d.\n", count);
    }
}

}  // namespace

bool music_kit_dialogue(FILE* in, FILE* out, bool in_is_terminal, MusicKitSetup* setup) {
    if (!setup) return false;
    bool audio_up = SDL_WasInit(SDL_INIT_AUDIO) != 0;
    bool we_started = false;
    if (!audio_up) {
        audio_backend_messages_off();
        we_started = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
        audio_up = we_started;
    }
    std::vector<std::string> devices;
    if (audio_up) {
        int n = SDL_GetNumAudioDevices(0);
        for (int i = 0; i < n; ++i) {
            const char* name = SDL_GetAudioDeviceName(i, 0);
            if (name && std::strlen(name) < sizeof setup->device_name) devices.emplace_back(name);
        }
    }
    if (we_started) SDL_QuitSubSystem(SDL_INIT_AUDIO);

    if (!in || !out || !in_is_terminal) return audio_up;

    // Choices: 1 silent, 2 the system's default device, then each device by name.
    std::fprintf(out, "\nSound set-up\n\n");
    std::fprintf(out, "  1. Silent (no sound; the show keeps its time)\n");
    std::fprintf(out, "  2. Default output device\n");
    for (size_t i = 0; i < devices.size(); ++i)
        std::fprintf(out, "  %zu. %s\n", i + 3, devices[i].c_str());
    int count = static_cast<int>(devices.size()) + 2;
    int default_device = setup->output == KitOutput::silent ? 1 : 2;
    int device = ask(in, out, "Output", count, default_device);
    if (device < 0) return audio_up;
    if (device == 1) {
        setup->output = KitOutput::silent;
        setup->device_name[0] = '\0';
    } else {
        setup->output = KitOutput::device;
        if (device == 2) setup->device_name[0] = '\0';
        else std::strcpy(setup->device_name, devices[static_cast<size_t>(device - 3)].c_str());
    }

    std::fprintf(out, "\nMixing rate\n\n");
    int count_rates = static_cast<int>(sizeof mixing_rates / sizeof mixing_rates[0]);
    int default_rate = 4;
    for (int i = 0; i < count_rates; ++i) {
        std::fprintf(out, "  %d. %d Hz\n", i + 1, mixing_rates[i]);
        if (mixing_rates[i] == setup->mixing_rate) default_rate = i + 1;
    }
    int rate = ask(in, out, "Rate", count_rates, default_rate);
    if (rate > 0) setup->mixing_rate = mixing_rates[rate - 1];
    std::fputc('\n', out);
    return audio_up;
}
