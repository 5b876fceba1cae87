#include "driver/intro_options.h"

#include <cstdio>
#include <cstdlib>

#include "driver/intro_state.h"
#include "driver/music.h"
#include "video/display_modes.h"

void intro_print_help() {
    static const char* const lines[] = {
        "        <-c>  : Sound card manual configuration",
        "        <-m#> : Video mode",
        "                   3 - Vesa 2.0 320x400x16 TV Mode (default)",
        "                   0 - Vesa 2.0 320x200x16",
        "                   5 - Vesa 2.0 320x400x16 Cinamascope",
        "                   1 - X-Mode Interlaced Fake 320x400x8",
        "                   2 - X-Mode Non-Interlaced Fake 320x400x8",
        "        <-r>  : RGB invert",
    };
    std::printf("\n");
    for (const char* line : lines) std::printf("%-67s\n", line);
    std::printf("\n");
    std::fflush(stdout);
}

IntroOptions intro_read_options(int argc, char** argv) {
    IntroOptions options;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (arg[0] != '-' && arg[0] != '/') break;   // also ends at an empty argument
        char letter = arg[1];
        if (letter >= 'A' && letter <= 'Z') letter = static_cast<char>(letter - 'A' + 'a');
        switch (letter) {
        case 'c':
            options.manual_sound_setup = 1;
            break;
        case 'r':
            options.invert_colours = 1;
            break;
        case 'm': {
            // atoi-style: white space, one sign, digits; low 8 bits kept.
            uint8_t mode = static_cast<uint8_t>(std::strtol(arg + 2, nullptr, 10));
            options.display_mode = mode;
            options.mode_given = true;
            if (mode != 0 && mode != 1 && mode != 2 && mode != 3 && mode != 5) options.good = false;
            break;
        }
        default:
            options.good = false;
            break;
        }
    }
    return options;
}

bool intro_parse_options(int argc, char** argv) {
    const IntroOptions options = intro_read_options(argc, argv);
    if (options.manual_sound_setup) manual_sound_setup = 1;
    if (options.invert_colours) invert_colours = 1;
    if (options.mode_given) video.display_mode = options.display_mode;
    if (!options.good) intro_print_help();
    return options.good;
}
